#pragma once
// A small dark panel beside the bar (hover bubble, meeting offer, message panel): a floating window that never
// takes the focus, painted as a rounded rectangle with a border, placed by the side-panel rule. Main thread only.

#include "base/Hrana.h"

#include <QColor>
#include <QPainterPath>
#include <QWidget>

namespace tyrka {

class PanelBokem : public QWidget {
  Q_OBJECT

 public:
  struct Vzhled {
    QColor pozadi;
    double polomer = 22;
    QColor okraj;
    double tloustkaOkraje = 1;
    bool pruchozi = false;  // lets every mouse event through
  };
  PanelBokem(Vzhled vzhled, QSize velikost);

  // Moves the panel beside the bar's frame `lista` (global Qt coordinates) on the side away from `hrana`, centred
  // on `kotva` across the bar, and shows it without activating it.
  void ukazVedle(const QRect& lista, const QRect& kotva, Hrana hrana);

  // Drawn opaque inside its rounded shape (the window cut to it), for a screen without a compositing manager;
  // translucent otherwise. ukazVedle() asks the screen each time.
  bool nepruhledny() const { return nepruhledny_; }
  void nastavNepruhledny(bool ano);

 protected:
  void paintEvent(QPaintEvent* udalost) override;
  void resizeEvent(QResizeEvent* udalost) override;

 private:
  QPainterPath tvar() const;

  Vzhled vzhled_;
  bool nepruhledny_ = false;
};

}  // namespace tyrka
