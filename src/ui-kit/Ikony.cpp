#include "ui-kit/Ikony.h"

#include "ui-kit/IkonyOkna.h"

#include <QPainter>
#include <QPainterPath>

#include <array>
#include <cmath>

namespace tyrka {

namespace {

constexpr std::array kSymboly = {"mic.fill",
                                 "record.circle",
                                 "rectangle.dashed.badge.record",
                                 "checkmark",
                                 "xmark",
                                 "pause.fill",
                                 "stop.fill",
                                 "play.fill",
                                 "arrow.right",
                                 "checkmark.seal.fill",
                                 "waveform",
                                 "arrow.up.left.and.arrow.down.right",
                                 "arrow.down.right.and.arrow.up.left"};

// A stroke from `od` to `k` with an open arrowhead at `k`, its arms `ramena` long.
void sipka(QPainter& p, QPointF od, QPointF k, double ramena) {
  p.drawLine(od, k);
  const QPointF smer = (k - od) / std::hypot(k.x() - od.x(), k.y() - od.y());
  const QPointF kolmo(-smer.y(), smer.x());
  QPainterPath hrot;
  hrot.moveTo(k - smer * ramena + kolmo * ramena);
  hrot.lineTo(k);
  hrot.lineTo(k - smer * ramena - kolmo * ramena);
  p.drawPath(hrot);
}

double tloustka(double s, VahaSymbolu v) {
  switch (v) {
    case VahaSymbolu::stredni: return s * 0.09;
    case VahaSymbolu::polotucna: return s * 0.11;
    case VahaSymbolu::tucna: return s * 0.14;
  }
  return s * 0.1;
}

}  // namespace

bool znamySymbol(const QString& nazev) {
  if (znamySymbolOkna(nazev)) return true;
  for (const char* s : kSymboly)
    if (nazev == QLatin1String(s)) return true;
  return false;
}

void kresliSymbol(QPainter& p, const QString& nazev, const QRectF& kam, double s, VahaSymbolu vaha,
                  const QColor& barva) {
  if (!znamySymbol(nazev) || s <= 0) return;
  if (znamySymbolOkna(nazev)) return kresliSymbolOkna(p, nazev, kam, s, tloustka(s, vaha), barva);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF c = kam.center();
  const double t = tloustka(s, vaha);
  QPen pero(barva, t, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  auto tah = [&] {
    p.setPen(pero);
    p.setBrush(Qt::NoBrush);
  };
  auto vypln = [&] {
    p.setPen(Qt::NoPen);
    p.setBrush(barva);
  };

  if (nazev == QLatin1String("mic.fill")) {
    // A filled capsule, the holder's arc around its lower half, the stem and its foot.
    const double w = s * 0.42, h = s * 0.66;
    const QRectF kapsle(c.x() - w / 2, c.y() - s * 0.58, w, h);
    vypln();
    p.drawRoundedRect(kapsle, w / 2, w / 2);
    tah();
    const double ow = s * 0.7;
    const QRectF oblouk(c.x() - ow / 2, kapsle.top() + h * 0.28, ow, h * 0.92);
    p.drawArc(oblouk, 180 * 16, 180 * 16);
    const double dno = oblouk.bottom();
    p.drawLine(QPointF(c.x(), dno), QPointF(c.x(), dno + s * 0.14));
    p.drawLine(QPointF(c.x() - s * 0.2, dno + s * 0.14), QPointF(c.x() + s * 0.2, dno + s * 0.14));
  } else if (nazev == QLatin1String("record.circle")) {
    tah();
    const double r = s * 0.55 - t / 2;
    p.drawEllipse(c, r, r);
    vypln();
    p.drawEllipse(c, s * 0.26, s * 0.26);
  } else if (nazev == QLatin1String("rectangle.dashed.badge.record")) {
    // A dashed frame with a filled recording dot on its lower right corner, the frame cut away around the dot.
    const QRectF ramec(c.x() - s * 0.62, c.y() - s * 0.42, s * 1.12, s * 0.8);
    const QPointF tecka(ramec.right() - s * 0.04, ramec.bottom() - s * 0.06);
    QPainterPath mimoTecku;
    mimoTecku.addRect(kam.adjusted(-s, -s, s, s));
    QPainterPath okoli;
    okoli.addEllipse(tecka, s * 0.36, s * 0.36);
    p.setClipPath(mimoTecku.subtracted(okoli), Qt::IntersectClip);
    QPen carkovane = pero;
    carkovane.setCapStyle(Qt::FlatCap);
    carkovane.setDashPattern({2.2, 1.6});
    p.setPen(carkovane);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(ramec, s * 0.12, s * 0.12);
    p.setClipping(false);
    vypln();
    p.drawEllipse(tecka, s * 0.25, s * 0.25);
  } else if (nazev == QLatin1String("checkmark")) {
    tah();
    QPainterPath cara;
    cara.moveTo(c.x() - s * 0.42, c.y() + s * 0.02);
    cara.lineTo(c.x() - s * 0.12, c.y() + s * 0.34);
    cara.lineTo(c.x() + s * 0.44, c.y() - s * 0.38);
    p.drawPath(cara);
  } else if (nazev == QLatin1String("xmark")) {
    tah();
    const double d = s * 0.34;
    p.drawLine(QPointF(c.x() - d, c.y() - d), QPointF(c.x() + d, c.y() + d));
    p.drawLine(QPointF(c.x() - d, c.y() + d), QPointF(c.x() + d, c.y() - d));
  } else if (nazev == QLatin1String("pause.fill")) {
    vypln();
    const double w = s * 0.26, h = s * 0.8;
    p.drawRoundedRect(QRectF(c.x() - s * 0.34, c.y() - h / 2, w, h), w * 0.25, w * 0.25);
    p.drawRoundedRect(QRectF(c.x() + s * 0.08, c.y() - h / 2, w, h), w * 0.25, w * 0.25);
  } else if (nazev == QLatin1String("stop.fill")) {
    vypln();
    const double w = s * 0.78;
    p.drawRoundedRect(QRectF(c.x() - w / 2, c.y() - w / 2, w, w), w * 0.15, w * 0.15);
  } else if (nazev == QLatin1String("play.fill")) {
    vypln();
    QPainterPath trojuhelnik;
    trojuhelnik.moveTo(c.x() - s * 0.3, c.y() - s * 0.42);
    trojuhelnik.lineTo(c.x() - s * 0.3, c.y() + s * 0.42);
    trojuhelnik.lineTo(c.x() + s * 0.42, c.y());
    trojuhelnik.closeSubpath();
    p.drawPath(trojuhelnik);
  } else if (nazev == QLatin1String("arrow.right")) {
    tah();
    sipka(p, QPointF(c.x() - s * 0.42, c.y()), QPointF(c.x() + s * 0.42, c.y()), s * 0.34);
  } else if (nazev == QLatin1String("checkmark.seal.fill")) {
    // A seal with a wavy edge, the check mark cut out of it.
    QPainterPath pecet;
    const int vlny = 12;
    for (int i = 0; i <= vlny * 8; ++i) {
      const double uhel = 2 * M_PI * i / (vlny * 8);
      const double r = s * (0.5 + 0.045 * std::cos(uhel * vlny));
      const QPointF bod(c.x() + r * std::cos(uhel), c.y() + r * std::sin(uhel));
      if (i == 0)
        pecet.moveTo(bod);
      else
        pecet.lineTo(bod);
    }
    pecet.closeSubpath();
    QPainterPath cara;
    cara.moveTo(c.x() - s * 0.2, c.y() + s * 0.01);
    cara.lineTo(c.x() - s * 0.05, c.y() + s * 0.17);
    cara.lineTo(c.x() + s * 0.22, c.y() - s * 0.15);
    QPainterPathStroker obrys;
    obrys.setWidth(s * 0.11);
    obrys.setCapStyle(Qt::RoundCap);
    obrys.setJoinStyle(Qt::RoundJoin);
    vypln();
    p.drawPath(pecet.subtracted(obrys.createStroke(cara)));
  } else if (nazev == QLatin1String("waveform")) {
    // Seven vertical strokes of a sound's outline.
    tah();
    const double vysky[] = {0.3, 0.6, 0.95, 0.7, 0.45, 0.8, 0.35};
    for (int i = 0; i < 7; ++i) {
      const double x = c.x() + (i - 3) * s * 0.16;
      const double h = vysky[i] * s * 0.5;
      p.drawLine(QPointF(x, c.y() - h), QPointF(x, c.y() + h));
    }
  } else if (nazev == QLatin1String("arrow.up.left.and.arrow.down.right")) {
    tah();
    const double d = s * 0.42, m = s * 0.08;
    sipka(p, QPointF(c.x() - m, c.y() - m), QPointF(c.x() - d, c.y() - d), s * 0.22);
    sipka(p, QPointF(c.x() + m, c.y() + m), QPointF(c.x() + d, c.y() + d), s * 0.22);
  } else if (nazev == QLatin1String("arrow.down.right.and.arrow.up.left")) {
    tah();
    const double d = s * 0.46, m = s * 0.06;
    sipka(p, QPointF(c.x() - d, c.y() - d), QPointF(c.x() - m, c.y() - m), s * 0.22);
    sipka(p, QPointF(c.x() + d, c.y() + d), QPointF(c.x() + m, c.y() + m), s * 0.22);
  }
  p.restore();
}

}  // namespace tyrka
