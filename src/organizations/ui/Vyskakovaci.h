#pragma once
// A frame laid over the window's content below an anchor (the organisation list, the share list): it stays
// inside the window, so pictures of the window show it, and it closes like a popup: Esc, or a press anywhere
// outside it (a press on the anchor itself is left to the anchor, which toggles it). Main thread only.

#include <QPointer>
#include <QWidget>

#include <functional>

namespace tyrka {

class Vyskakovaci final : public QWidget {
  Q_OBJECT

 public:
  // `obsah` becomes the frame's only child; `kotva` is the control that opened it.
  Vyskakovaci(QWidget* kotva, QWidget* obsah);
  ~Vyskakovaci() override;

  // Places the frame under the anchor (its left edge, or its right edge when `vpravo`), kept inside the window.
  void umisti(bool vpravo = false);
  // Called once when the frame closes by Esc or an outside press (not when its owner destroys it).
  std::function<void()> zavreno;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void zavri();

  QPointer<QWidget> kotva_;
  QWidget* obsah_;
};

}  // namespace tyrka
