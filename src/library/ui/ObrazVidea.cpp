/*
 * Turns the frames of a player's video sink into a painted widget. nastavPrehravac() connects the
 * sink, snimekPrisel() keeps the newest valid frame and asks for a repaint, and paintEvent() gets
 * the image through snimek(). Conversion waits for that call, so a frame replaced before then is
 * never converted.
 */
#include "library/ui/ObrazVidea.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVideoFrame>
#include <QVideoSink>

#include "library/ZvukPrehravac.h"
#include "library/ui/MotorQt.h"

namespace tyrka {

ObrazVidea::ObrazVidea(std::shared_ptr<ZvukPrehravac> prehravac, QWidget* rodic) : QWidget(rodic) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  nastavPrehravac(std::move(prehravac));
}

void ObrazVidea::nastavPrehravac(std::shared_ptr<ZvukPrehravac> prehravac) {
  if (prehravac == prehravac_) return;
  disconnect(spojeni_);
  prehravac_ = std::move(prehravac);
  // Drops the old player's picture, which would otherwise stay until the new one delivers a frame.
  snimek_ = {};
  snimekVidea_ = {};
  zastaraly_ = false;
  auto* motor = prehravac_ ? dynamic_cast<MotorQt*>(&prehravac_->motor()) : nullptr;
  sink_ = motor ? motor->obraz() : nullptr;
  if (sink_) {
    spojeni_ = connect(sink_, &QVideoSink::videoFrameChanged, this, &ObrazVidea::snimekPrisel);
    // Takes the frame the sink already holds, since a paused player may not send another.
    snimekPrisel(sink_->videoFrame());
  }
  update();
}

void ObrazVidea::snimekPrisel(const QVideoFrame& snimek) {
  if (!snimek.isValid()) return;
  snimekVidea_ = snimek;
  zastaraly_ = true;
  update();
}

QImage ObrazVidea::snimek() {
  if (zastaraly_) {
    snimek_ = snimekVidea_.toImage();
    zastaraly_ = false;
  }
  return snimek_;
}

void ObrazVidea::nastavZaobleni(double polomer) {
  zaobleni_ = polomer;
  // Rounded corners leave pixels unpainted, so the widget may call itself opaque only while
  // square.
  setAttribute(Qt::WA_OpaquePaintEvent, polomer <= 0);
  update();
}

void ObrazVidea::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit klik();
}

void ObrazVidea::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (zaobleni_ > 0) {
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath tvar;
    tvar.addRoundedRect(QRectF(rect()), zaobleni_, zaobleni_);
    p.setClipPath(tvar);
  }
  p.fillRect(rect(), Qt::black);
  snimek();
  if (snimek_.isNull()) return;
  QSizeF velikost = snimek_.size();
  // A 1920×1080 frame in an 800×600 widget becomes 800×450, with 75 of black above and below.
  velikost.scale(size(), Qt::KeepAspectRatio);
  const QRectF kam((width() - velikost.width()) / 2, (height() - velikost.height()) / 2, velikost.width(),
                   velikost.height());
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(kam, snimek_);
}

}  // namespace tyrka
