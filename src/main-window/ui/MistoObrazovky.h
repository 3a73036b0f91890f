#pragma once
// The plain panel an empty slot of the main window shows: the screen's name in the middle and, for a screen with a
// way back, the top bar with its working back button. Main thread only.

#include <functional>

#include <QWidget>

#include "ui-kit/Styl.h"

class QLabel;

namespace tyrka {

class MistoObrazovky final : public QWidget {
  Q_OBJECT

 public:
  // `zpet` empty: no top bar.
  MistoObrazovky(const QString& nazev, std::function<void()> zpet, Vzhled v, QWidget* rodic = nullptr);
  QString nazev() const;

 protected:
  void paintEvent(QPaintEvent* udalost) override;

 private:
  Vzhled vzhled_;
  QLabel* nazev_;
};

}  // namespace tyrka
