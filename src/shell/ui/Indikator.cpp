#include "shell/ui/Indikator.h"

#include "ui-kit/BarvyListy.h"

#include <QPainter>

#include <cmath>

namespace tyrka {

Indikator::Indikator(QWidget* rodic) : QWidget(rodic) {
  resize(24, 30);
  casovac_.setTimerType(Qt::PreciseTimer);
  connect(&casovac_, &QTimer::timeout, this, &Indikator::tik);
}

void Indikator::nastavCernobilou(bool cernobila) {
  if (model_.nastavCernobilou(cernobila)) zastav();
  update();
}

void Indikator::spust() {
  model_.spust();
  casovac_.start(static_cast<int>(std::lround(model_.interval_s() * 1000)));
}

void Indikator::zastav() { casovac_.stop(); }

void Indikator::tik() {
  if (model_.tik()) update();
}

void Indikator::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const auto kresba = model_.kresba({static_cast<double>(width()), static_cast<double>(height())});
  QColor barva = kresba.barva == ModelIndikatoru::Barva::krem      ? barvy::krem()
                 : kresba.barva == ModelIndikatoru::Barva::cervena ? barvy::cervena()
                                                                   : QColor(Qt::white);
  const PrevodOsy pohled{static_cast<double>(height())};
  for (const auto& t : kresba.tvary) {
    const Obdelnik r = pohled.prevod(t.ramec);
    QColor c = barva;
    c.setAlphaF(static_cast<float>(t.alfa));
    p.setBrush(c);
    p.drawRoundedRect(QRectF(r.x, r.y, r.sirka, r.vyska), t.polomer, t.polomer);
  }
}

}  // namespace tyrka
