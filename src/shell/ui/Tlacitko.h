#pragma once
// One round button of the bar, drawn by hand: a plain button with a symbol (red while its function runs), or
// the stop, cancel, confirm or pause button. A press also starts a drag of the bar; the click fires on release
// only when the pointer moved at most 4 pt and the release lies inside the button. Main thread only.

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "shell/GeometrieListy.h"

namespace tyrka {

class Tyrka;

class Tlacitko final : public QWidget {
  Q_OBJECT

 public:
  explicit Tlacitko(QString symbol, QWidget* rodic = nullptr);  // 44 × 44 until laid out

  QString symbol;
  bool aktivni = false;   // plain button drawn red
  bool stop = false;
  bool zrusit = false;
  bool potvrdit = false;
  bool pauza = false;     // wins over every other flag, then stop
  bool prehrat = false;   // the pause button shows the play triangle
  std::function<void()> akce;
  std::function<void(bool)> najeti;

  bool mysNad() const { return mys_; }
  // The pointer came over the button or left it: redraws and tells `najeti`, once per change.
  void nastavMys(bool nad);

 protected:
  void paintEvent(QPaintEvent* udalost) override;
  void enterEvent(QEnterEvent* udalost) override;
  void leaveEvent(QEvent* udalost) override;
  void mousePressEvent(QMouseEvent* udalost) override;
  void mouseMoveEvent(QMouseEvent* udalost) override;
  void mouseReleaseEvent(QMouseEvent* udalost) override;

 private:
  Tyrka* lista() const;

  bool mys_ = false;
  std::optional<Bod> stisk_;
};

}  // namespace tyrka
