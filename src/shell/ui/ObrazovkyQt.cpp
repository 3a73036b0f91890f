/*
 * Turns Qt's top-down screen coordinates into the bottom-up ones of the bar's geometry and back.
 * Both directions go through a PrevodOsy built from the primary screen's bottom edge, so a value
 * has to come back through the same conversion that produced it, or an equal one.
 */
#include "shell/ui/ObrazovkyQt.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace tyrka {

PrevodOsy prevodObrazovky() {
  const QScreen* hlavni = QGuiApplication::primaryScreen();
  if (!hlavni) return {};
  const QRect g = hlavni->geometry();
  // The sum is used because QRect::bottom() is one less: a screen at y 0 with height 1080 gives
  // 1080.
  return {static_cast<double>(g.y() + g.height())};
}

Obdelnik zQt(const QRect& r, const PrevodOsy& prevod) {
  return prevod.prevod(Obdelnik{static_cast<double>(r.x()), static_cast<double>(r.y()), static_cast<double>(r.width()),
                                static_cast<double>(r.height())});
}

QRect doQt(const Obdelnik& r, const PrevodOsy& prevod) {
  const Obdelnik q = prevod.prevod(r);
  // Rounded to the nearest pixel; a plain cast would cut 99.6 down to 99.
  return QRect(static_cast<int>(std::lround(q.x)), static_cast<int>(std::lround(q.y)),
               static_cast<int>(std::lround(q.sirka)), static_cast<int>(std::lround(q.vyska)));
}

Bod zQt(const QPointF& b, const PrevodOsy& prevod) { return prevod.prevod(Bod{b.x(), b.y()}); }

ObrazovkyListy obrazovkyListy() {
  ObrazovkyListy v;
  const PrevodOsy prevod = prevodObrazovky();
  const auto seznam = QGuiApplication::screens();
  for (int i = 0; i < seznam.size(); ++i) {
    const QScreen* s = seznam[i];
    v.obrazovky.push_back({zQt(s->geometry(), prevod), zQt(s->availableGeometry(), prevod)});
    if (s == QGuiApplication::primaryScreen()) v.hlavni = static_cast<std::size_t>(i);
  }
  return v;
}

}  // namespace tyrka
