#include "organizations/ui/Vyskakovaci.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace tyrka {

Vyskakovaci::Vyskakovaci(QWidget* kotva, QWidget* obsah) : QWidget(kotva->window()), kotva_(kotva), obsah_(obsah) {
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(obsah_);
  qApp->installEventFilter(this);
}

Vyskakovaci::~Vyskakovaci() { qApp->removeEventFilter(this); }

void Vyskakovaci::umisti(bool vpravo) {
  adjustSize();
  QWidget* okno = parentWidget();
  if (!kotva_ || !okno) return;
  const QPoint dole = kotva_->mapTo(okno, QPoint(vpravo ? kotva_->width() : 0, kotva_->height() + 6));
  int x = vpravo ? dole.x() - width() : dole.x();
  x = std::clamp(x, 4, std::max(4, okno->width() - width() - 4));
  int y = std::min(dole.y(), std::max(4, okno->height() - height() - 4));
  move(x, y);
  raise();
  show();
}

void Vyskakovaci::zavri() {
  if (!isVisible()) return;
  hide();
  if (zavreno) zavreno();
}

bool Vyskakovaci::eventFilter(QObject* o, QEvent* e) {
  if (!isVisible()) return false;
  if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
    zavri();
    return true;
  }
  if (e->type() == QEvent::MouseButtonPress) {
    if (!o->isWidgetType()) return false;
    const QPoint kde = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
    const bool uvnitr = rect().contains(mapFromGlobal(kde));
    const bool naKotve = kotva_ && kotva_->rect().contains(kotva_->mapFromGlobal(kde));
    if (!uvnitr && !naKotve) zavri();
  }
  return false;
}

}  // namespace tyrka
