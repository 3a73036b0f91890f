#include "ui-kit/IkonyOkna.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace tyrka {

namespace {

constexpr std::array kSymbolyOkna = {"video.fill", "gearshape",  "lock.fill",           "pencil",
                                     "trash",      "link",       "safari",              "square.and.arrow.up",
                                     "doc.on.doc", "icloud",     "exclamationmark.triangle", "chevron.left",
                                     "chevron.down", "person.badge.plus", "person.2.fill", "checkmark.square.fill",
                                     "square"};

QPointF naKruhu(QPointF c, double r, double uhel) { return {c.x() + r * std::cos(uhel), c.y() + r * std::sin(uhel)}; }

}  // namespace

bool znamySymbolOkna(const QString& nazev) {
  for (const char* s : kSymbolyOkna)
    if (nazev == QLatin1String(s)) return true;
  return false;
}

void kresliSymbolOkna(QPainter& p, const QString& nazev, const QRectF& kam, double s, double t, const QColor& barva) {
  if (!znamySymbolOkna(nazev) || s <= 0) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF c = kam.center();
  QPen pero(barva, t, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  auto tah = [&] {
    p.setPen(pero);
    p.setBrush(Qt::NoBrush);
  };
  auto vypln = [&] {
    p.setPen(Qt::NoPen);
    p.setBrush(barva);
  };

  if (nazev == QLatin1String("video.fill")) {
    // A camera body and its lens wedge to the right.
    vypln();
    const QRectF telo(c.x() - s * 0.6, c.y() - s * 0.36, s * 0.82, s * 0.72);
    p.drawRoundedRect(telo, s * 0.16, s * 0.16);
    QPainterPath klin;
    klin.moveTo(telo.right() + s * 0.06, c.y() - s * 0.1);
    klin.lineTo(c.x() + s * 0.62, c.y() - s * 0.32);
    klin.lineTo(c.x() + s * 0.62, c.y() + s * 0.32);
    klin.lineTo(telo.right() + s * 0.06, c.y() + s * 0.1);
    klin.closeSubpath();
    p.drawPath(klin);
  } else if (nazev == QLatin1String("gearshape")) {
    // Eight teeth around a ring with a hole.
    const int zubu = 8;
    const double vnejsi = s * 0.5, vnitrni = s * 0.38;
    QPainterPath kolo;
    for (int i = 0; i < zubu * 4; ++i) {
      const double uhel = 2 * std::numbers::pi * i / (zubu * 4) - std::numbers::pi / (zubu * 4);
      const double r = (i % 4 == 0 || i % 4 == 1) ? vnejsi : vnitrni;
      if (i == 0)
        kolo.moveTo(naKruhu(c, r, uhel));
      else
        kolo.lineTo(naKruhu(c, r, uhel));
    }
    kolo.closeSubpath();
    QPainterPath dira;
    dira.addEllipse(c, s * 0.16, s * 0.16);
    tah();
    p.drawPath(kolo);
    p.drawPath(dira);
  } else if (nazev == QLatin1String("lock.fill")) {
    tah();
    const double w = s * 0.42;
    p.drawArc(QRectF(c.x() - w / 2, c.y() - s * 0.52, w, w * 1.1), 0, 180 * 16);
    p.drawLine(QPointF(c.x() - w / 2, c.y() - s * 0.52 + w * 0.55), QPointF(c.x() - w / 2, c.y() - s * 0.05));
    p.drawLine(QPointF(c.x() + w / 2, c.y() - s * 0.52 + w * 0.55), QPointF(c.x() + w / 2, c.y() - s * 0.05));
    vypln();
    p.drawRoundedRect(QRectF(c.x() - s * 0.36, c.y() - s * 0.08, s * 0.72, s * 0.58), s * 0.1, s * 0.1);
  } else if (nazev == QLatin1String("pencil")) {
    // A slanted pencil: its body, the tip at the lower left.
    p.translate(c);
    p.rotate(-45);
    tah();
    const double d = s * 0.62, w = s * 0.2;
    QPainterPath tuzka;
    tuzka.moveTo(-d, 0);
    tuzka.lineTo(-d + w * 1.2, -w / 2);
    tuzka.lineTo(d, -w / 2);
    tuzka.lineTo(d, w / 2);
    tuzka.lineTo(-d + w * 1.2, w / 2);
    tuzka.closeSubpath();
    p.drawPath(tuzka);
    p.drawLine(QPointF(d - w * 1.1, -w / 2), QPointF(d - w * 1.1, w / 2));
  } else if (nazev == QLatin1String("trash")) {
    tah();
    const double horni = c.y() - s * 0.32;
    p.drawLine(QPointF(c.x() - s * 0.44, horni), QPointF(c.x() + s * 0.44, horni));
    p.drawLine(QPointF(c.x() - s * 0.14, horni), QPointF(c.x() - s * 0.1, horni - s * 0.14));
    p.drawLine(QPointF(c.x() - s * 0.1, horni - s * 0.14), QPointF(c.x() + s * 0.1, horni - s * 0.14));
    p.drawLine(QPointF(c.x() + s * 0.1, horni - s * 0.14), QPointF(c.x() + s * 0.14, horni));
    QPainterPath kos;
    kos.moveTo(c.x() - s * 0.34, horni);
    kos.lineTo(c.x() - s * 0.28, c.y() + s * 0.5);
    kos.lineTo(c.x() + s * 0.28, c.y() + s * 0.5);
    kos.lineTo(c.x() + s * 0.34, horni);
    p.drawPath(kos);
    for (const double x : {-0.12, 0.12})
      p.drawLine(QPointF(c.x() + s * x, horni + s * 0.16), QPointF(c.x() + s * x, c.y() + s * 0.36));
  } else if (nazev == QLatin1String("link")) {
    // Two chain links across each other at 45°.
    p.translate(c);
    p.rotate(-45);
    tah();
    const double w = s * 0.62, h = s * 0.34;
    p.drawRoundedRect(QRectF(-w + s * 0.12, -h / 2, w, h), h / 2, h / 2);
    p.drawRoundedRect(QRectF(-s * 0.12, -h / 2, w, h), h / 2, h / 2);
  } else if (nazev == QLatin1String("safari")) {
    // A compass: its ring and the needle.
    tah();
    p.drawEllipse(c, s * 0.5 - t / 2, s * 0.5 - t / 2);
    vypln();
    QPainterPath jehla;
    jehla.moveTo(naKruhu(c, s * 0.32, -std::numbers::pi / 4));
    jehla.lineTo(naKruhu(c, s * 0.09, std::numbers::pi / 4));
    jehla.lineTo(naKruhu(c, s * 0.32, 3 * std::numbers::pi / 4));
    jehla.lineTo(naKruhu(c, s * 0.09, -3 * std::numbers::pi / 4));
    jehla.closeSubpath();
    p.drawPath(jehla);
  } else if (nazev == QLatin1String("square.and.arrow.up")) {
    tah();
    QPainterPath krabice;
    krabice.moveTo(c.x() - s * 0.14, c.y() - s * 0.12);
    krabice.lineTo(c.x() - s * 0.38, c.y() - s * 0.12);
    krabice.lineTo(c.x() - s * 0.38, c.y() + s * 0.52);
    krabice.lineTo(c.x() + s * 0.38, c.y() + s * 0.52);
    krabice.lineTo(c.x() + s * 0.38, c.y() - s * 0.12);
    krabice.lineTo(c.x() + s * 0.14, c.y() - s * 0.12);
    p.drawPath(krabice);
    p.drawLine(QPointF(c.x(), c.y() + s * 0.22), QPointF(c.x(), c.y() - s * 0.55));
    p.drawLine(QPointF(c.x() - s * 0.18, c.y() - s * 0.37), QPointF(c.x(), c.y() - s * 0.55));
    p.drawLine(QPointF(c.x() + s * 0.18, c.y() - s * 0.37), QPointF(c.x(), c.y() - s * 0.55));
  } else if (nazev == QLatin1String("doc.on.doc")) {
    tah();
    const double w = s * 0.56, h = s * 0.7;
    const QRectF predni(c.x() - s * 0.42, c.y() - s * 0.26, w, h);
    p.drawRoundedRect(predni, s * 0.1, s * 0.1);
    QPainterPath zadni;
    zadni.moveTo(c.x() - s * 0.24, c.y() - s * 0.34);
    zadni.lineTo(c.x() - s * 0.24, c.y() - s * 0.44);
    zadni.quadTo(c.x() - s * 0.24, c.y() - s * 0.54, c.x() - s * 0.14, c.y() - s * 0.54);
    zadni.lineTo(c.x() + s * 0.32, c.y() - s * 0.54);
    zadni.quadTo(c.x() + s * 0.42, c.y() - s * 0.54, c.x() + s * 0.42, c.y() - s * 0.44);
    zadni.lineTo(c.x() + s * 0.42, c.y() + s * 0.06);
    zadni.quadTo(c.x() + s * 0.42, c.y() + s * 0.16, c.x() + s * 0.32, c.y() + s * 0.16);
    zadni.lineTo(c.x() + s * 0.22, c.y() + s * 0.16);
    p.drawPath(zadni);
  } else if (nazev == QLatin1String("icloud")) {
    tah();
    QPainterPath mrak;
    const double dno = c.y() + s * 0.26;
    mrak.moveTo(c.x() - s * 0.3, dno);
    mrak.arcTo(QRectF(c.x() - s * 0.56, dno - s * 0.44, s * 0.44, s * 0.44), 270, -180);
    mrak.arcTo(QRectF(c.x() - s * 0.3, c.y() - s * 0.42, s * 0.56, s * 0.56), 160, -150);
    mrak.arcTo(QRectF(c.x() + s * 0.1, dno - s * 0.4, s * 0.4, s * 0.4), 100, -190);
    mrak.closeSubpath();
    p.drawPath(mrak);
  } else if (nazev == QLatin1String("exclamationmark.triangle")) {
    tah();
    QPainterPath troj;
    troj.moveTo(c.x(), c.y() - s * 0.5);
    troj.lineTo(c.x() + s * 0.56, c.y() + s * 0.44);
    troj.lineTo(c.x() - s * 0.56, c.y() + s * 0.44);
    troj.closeSubpath();
    p.drawPath(troj);
    p.drawLine(QPointF(c.x(), c.y() - s * 0.18), QPointF(c.x(), c.y() + s * 0.12));
    vypln();
    p.drawEllipse(QPointF(c.x(), c.y() + s * 0.28), t * 0.7, t * 0.7);
  } else if (nazev == QLatin1String("chevron.left")) {
    tah();
    p.drawLine(QPointF(c.x() + s * 0.14, c.y() - s * 0.4), QPointF(c.x() - s * 0.2, c.y()));
    p.drawLine(QPointF(c.x() - s * 0.2, c.y()), QPointF(c.x() + s * 0.14, c.y() + s * 0.4));
  } else if (nazev == QLatin1String("chevron.down")) {
    tah();
    p.drawLine(QPointF(c.x() - s * 0.4, c.y() - s * 0.17), QPointF(c.x(), c.y() + s * 0.2));
    p.drawLine(QPointF(c.x(), c.y() + s * 0.2), QPointF(c.x() + s * 0.4, c.y() - s * 0.17));
  } else if (nazev == QLatin1String("person.badge.plus") || nazev == QLatin1String("person.2.fill")) {
    // A head over shoulders; a second person behind, or a plus beside.
    const bool dva = nazev == QLatin1String("person.2.fill");
    auto osoba = [&](double x, double meritko) {
      const double r = s * 0.17 * meritko;
      p.drawEllipse(QPointF(x, c.y() - s * 0.16 * meritko), r, r);
      QPainterPath ramena;
      const double sirka = s * 0.32 * meritko, spodek = c.y() + s * 0.42 * meritko;
      ramena.moveTo(x - sirka, spodek);
      ramena.cubicTo(x - sirka, c.y() + s * 0.05, x + sirka, c.y() + s * 0.05, x + sirka, spodek);
      ramena.closeSubpath();
      p.drawPath(ramena);
    };
    if (dva) {
      vypln();
      osoba(c.x() + s * 0.2, 0.85);
      p.setBrush(barva.darker(125));
      osoba(c.x() - s * 0.12, 1.0);
    } else {
      tah();
      osoba(c.x() - s * 0.12, 1.0);
      p.drawLine(QPointF(c.x() + s * 0.3, c.y() - s * 0.22), QPointF(c.x() + s * 0.3, c.y() + s * 0.14));
      p.drawLine(QPointF(c.x() + s * 0.12, c.y() - s * 0.04), QPointF(c.x() + s * 0.48, c.y() - s * 0.04));
    }
  } else if (nazev == QLatin1String("square") || nazev == QLatin1String("checkmark.square.fill")) {
    const QRectF ctverec(c.x() - s * 0.42, c.y() - s * 0.42, s * 0.84, s * 0.84);
    if (nazev == QLatin1String("square")) {
      tah();
      p.drawRoundedRect(ctverec, s * 0.16, s * 0.16);
    } else {
      // The filled box with the tick cut out of it.
      QPainterPath box;
      box.addRoundedRect(ctverec, s * 0.16, s * 0.16);
      QPainterPath fajfka;
      fajfka.moveTo(c.x() - s * 0.22, c.y() + s * 0.01);
      fajfka.lineTo(c.x() - s * 0.06, c.y() + s * 0.18);
      fajfka.lineTo(c.x() + s * 0.24, c.y() - s * 0.18);
      QPainterPathStroker tahFajfky;
      tahFajfky.setWidth(std::max(t, s * 0.12));
      tahFajfky.setCapStyle(Qt::RoundCap);
      tahFajfky.setJoinStyle(Qt::RoundJoin);
      vypln();
      p.drawPath(box.subtracted(tahFajfky.createStroke(fajfka)));
    }
  }
  p.restore();
}

}  // namespace tyrka
