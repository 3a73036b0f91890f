#pragma once
// The screens as the bar's geometry sees them: bottom-up rectangles, converted from Qt's screen coordinates by
// the one PrevodOsy about the primary screen. Main thread only.

#include "shell/GeometrieListy.h"

#include <QRect>

#include <optional>
#include <vector>

namespace tyrka {

// The conversion between Qt's screen coordinates and the bar's (an empty one without screens).
PrevodOsy prevodObrazovky();

struct ObrazovkyListy {
  std::vector<Obrazovka> obrazovky;
  std::optional<std::size_t> hlavni;
};
ObrazovkyListy obrazovkyListy();

// A Qt rectangle (top-down screen or view coordinates) and back, through `prevod`.
Obdelnik zQt(const QRect& r, const PrevodOsy& prevod);
QRect doQt(const Obdelnik& r, const PrevodOsy& prevod);
Bod zQt(const QPointF& b, const PrevodOsy& prevod);

}  // namespace tyrka
