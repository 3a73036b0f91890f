#pragma once
// The level indicator's smoothed band levels: a fast rise towards louder values and a slow fall,
// quantised to steps of 1/128 so that a steady or silent bar reports no change and costs no drawing.
// Shared by the spectrum that produces band levels and the bar that draws them. Main thread only.

#include <span>
#include <vector>

namespace tyrka {

struct VlnaPlynule {
  std::vector<float> hodnoty;

  // One step towards `nove`; true when any stored value changed.
  bool krok(std::span<const float> nove);
};

}  // namespace tyrka
