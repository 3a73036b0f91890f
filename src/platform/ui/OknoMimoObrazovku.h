#pragma once
// A window for pictures: it can be shown (so that its layouts, polish and show events run like a visible
// window's) and placed anywhere, even wholly outside every screen, yet it never appears on the display and
// nothing moves it back onto a screen. Self-tests fill it, lay it out and render it with ulozPohled().

#include <QWidget>

namespace tyrka::ui {

class OknoMimoObrazovku final : public QWidget {
  Q_OBJECT

 public:
  // The window's content rectangle in screen coordinates (for example (-5000, -5000) and any size).
  explicit OknoMimoObrazovku(const QRect& obdelnik = QRect(-5000, -5000, 100, 100));
};

}  // namespace tyrka::ui
