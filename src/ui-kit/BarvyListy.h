#pragma once
// The fixed colours of the bar's widgets (the bar looks the same on a dark and a light desktop).

#include "ui-kit/Styl.h"

#include <QColor>

namespace tyrka::barvy {

// A grey of the given white level and opacity.
inline QColor seda(double bila, double alfa = 1.0) {
  return QColor::fromRgbF(static_cast<float>(bila), static_cast<float>(bila), static_cast<float>(bila),
                          static_cast<float>(alfa));
}
inline QColor srgb(double r, double g, double b, double alfa = 1.0) {
  return QColor::fromRgbF(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), static_cast<float>(alfa));
}
// The cream of the spectrum bars and the stop button.
inline QColor krem() { return srgb(0.96, 0.95, 0.92); }
// The red of running buttons, a video's level bars and a recording's collapsed outline.
inline QColor cervena() { return QColor(255, 69, 58); }
// The green outline of a recording bar in colour.
inline QColor zelena() { return srgb(0.42, 0.80, 0.62); }
// The colour `c` laid over the opaque `pod`: what a translucent colour looks like where nothing shows through
// (a panel drawn opaque without a compositing manager).
inline QColor nad(const QColor& c, const QColor& pod) {
  const float a = c.alphaF();
  return QColor::fromRgbF(c.redF() * a + pod.redF() * (1 - a), c.greenF() * a + pod.greenF() * (1 - a),
                          c.blueF() * a + pod.blueF() * (1 - a));
}
// A style colour in an appearance.
inline QColor barva(DvojiBarva b, Vzhled v) { return QColor::fromRgb(b.pro(v)); }

}  // namespace tyrka::barvy
