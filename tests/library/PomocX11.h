#pragma once
// What the library's tests on the display share: the pictures' folder, mouse events, a background to picture a
// widget on.

#include <QApplication>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWidget>

#include <filesystem>

#include "ui-kit/Styl.h"

namespace tyrka::test {

inline std::filesystem::path obrazky() {
  const std::filesystem::path s = TYRKA_OBRAZKY_KNIHOVNA;
  std::filesystem::create_directories(s);
  return s;
}

// A mouse event of the left button at a point of the widget, as the window system delivers it.
inline void mys(QWidget* w, QEvent::Type typ, QPoint bod) {
  const bool tlacitko = typ != QEvent::MouseMove;
  const Qt::MouseButtons drzena = typ == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
  QMouseEvent e(typ, QPointF(bod), QPointF(w->mapToGlobal(bod)), tlacitko ? Qt::LeftButton : Qt::NoButton, drzena,
                Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

inline const char* nazevVzhledu(Vzhled v) { return v == Vzhled::tmavy ? "tmavy" : "svetly"; }

// A widget on a background of the window's colour, as the detail pane shows it.
class Pozadi final : public QWidget {
 public:
  Pozadi(QWidget* obsah, Vzhled v, QMargins okraje = {16, 16, 16, 16}) {
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor::fromRgb(Styl::pozadi.pro(v)));
    setPalette(p);
    setAutoFillBackground(true);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(okraje);
    l->addWidget(obsah);
  }
};

}  // namespace tyrka::test
