/*
 * Steps each stored band towards its new value; bands missing from `nove` fall towards zero.
 */
#include "base/VlnaPlynule.h"

#include <algorithm>
#include <cmath>

namespace tyrka {

namespace {

float zaokrouhliNa128(float x) { return static_cast<float>(std::round(static_cast<double>(x) * 128.0) / 128.0); }

}  // namespace

bool VlnaPlynule::krok(std::span<const float> nove) {
  bool zmena = false;
  for (size_t i = 0; i < hodnoty.size(); ++i) {
    const float b = i < nove.size() ? nove[i] : 0.0f;
    const float s = hodnoty[i];
    // From 0.5 towards 1: 0.85, stored as 109/128; towards 0: 0.39, stored as 50/128.
    float h = b > s ? s + 0.7f * (b - s) : std::max(b, 0.8f * s - 0.01f);
    h = zaokrouhliNa128(h);
    // 1/128 is below this limit, so the smallest level kept is 2/128.
    if (h < 0.01f) h = 0.0f;
    if (h != s) {
      hodnoty[i] = h;
      zmena = true;
    }
  }
  return zmena;
}

}  // namespace tyrka
