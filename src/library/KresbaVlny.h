#pragma once
// The waveform as the player's strip draws it, as plain geometry: how many rounded bars fit a width, where each
// one stands, how high it is, whether it counts as played and who was heard there; and the pointer's time bubble.
// The widget only fills these rectangles in their colours.

#include <cstdint>
#include <vector>

#include "library/Vlna.h"

namespace tyrka {

struct BarVlny {
  double x = 0, y = 0, sirka = 0, vyska = 0;  // points, from the waveform's top left corner
  bool prehrano = false;                      // its centre is at or left of the played position
  bool druhy = false;                         // the other side of a call (speaker 1); else the user or nobody
};

namespace kresbaVlny {

// Columns for a width: ⌊(w + 2) ÷ 4.5⌋, at least 24, at most 200 (w taken as at least 1).
int pocet(double w);

// The bars of a waveform `w` × `h` points at position `cas` of `delka` seconds; without a waveform every bar
// has the minimum height of 3 points. Nothing counts as played while `delka` is 0.
std::vector<BarVlny> bary(const Vlna* vlna, double w, double h, double cas, double delka);

// The fraction of the length a pointer at `x` stands for (limited to 0 … 1).
double zlomek(double x, double w);

// The centre of the time bubble over the pointer at `x`: kept 22 points from either end.
double stredBubliny(double x, double w);

}  // namespace kresbaVlny
}  // namespace tyrka
