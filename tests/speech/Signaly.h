#pragma once
// Signals for the speech tests: tones, silences and a meeting of two speakers taking turns.

#include <cmath>
#include <cstdint>
#include <vector>

namespace tyrka::test {

// Appends `sekund` of a sine at `hz` with peak `a` at `frekvence` samples per second.
inline void pridejTon(std::vector<float>& v, double sekund, double hz, float a, int frekvence = 16000) {
  const auto n = static_cast<int64_t>(std::llround(sekund * frekvence));
  const std::size_t z = v.size();
  for (int64_t i = 0; i < n; ++i)
    v.push_back(a * static_cast<float>(std::sin(2 * M_PI * hz * static_cast<double>(z + i) / frekvence)));
}

inline void pridejTicho(std::vector<float>& v, double sekund, int frekvence = 16000) {
  v.insert(v.end(), static_cast<std::size_t>(std::llround(sekund * frekvence)), 0.0f);
}

// One track of a meeting at 48 kHz: in every 6 s period, a 1.5 s burst of `hz` starting at `posun` s, else
// silence. The microphone speaks at 0 s (440 Hz), the computer's sound at 3 s (880 Hz): 1.5 s pauses
// between turns, so every turn is a phrase of its own.
inline std::vector<float> stopaSchuzky(double sekund, double hz, double posun, float a = 0.3f) {
  std::vector<float> v(static_cast<std::size_t>(std::llround(sekund * 48000)), 0.0f);
  for (std::size_t i = 0; i < v.size(); ++i) {
    const double t = static_cast<double>(i) / 48000.0;
    const double f = std::fmod(t, 6.0);
    if (f >= posun && f < posun + 1.5) v[i] = a * static_cast<float>(std::sin(2 * M_PI * hz * t));
  }
  return v;
}

}  // namespace tyrka::test
