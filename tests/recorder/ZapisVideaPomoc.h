#pragma once
// Synthetic capture for the video writer's tests: tones and moving pictures stamped on the host clock.

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

#include "platform/media/SnimekVidea.h"
#include "platform/media/ZvukovyBlok.h"

namespace tyrka::test {

inline std::chrono::nanoseconds hostTed() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

inline std::chrono::nanoseconds sekundy(double s) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(s));
}

// A sine of `hz` at amplitude 0.3 in every channel, interleaved float, continuous over host time.
inline media::ZvukovyBlok tonovyBlok(std::chrono::nanoseconds cas, double hz, int frekvence, int kanaly,
                                     double delka_s) {
  media::ZvukovyBlok b;
  b.frekvence_hz = frekvence;
  b.kanaly = kanaly;
  b.snimku = static_cast<int64_t>(delka_s * frekvence);
  b.cas = cas;
  b.roviny.emplace_back(static_cast<size_t>(b.snimku * kanaly) * sizeof(float));
  const double cyklus0 = std::fmod(hz * static_cast<double>(cas.count()) / 1e9, 1.0);
  float* v = b.floaty();
  for (int64_t i = 0; i < b.snimku; ++i) {
    const auto x = static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * (cyklus0 + hz * i / frekvence)));
    for (int k = 0; k < kanaly; ++k) v[i * kanaly + k] = x;
  }
  return b;
}

// A picture with a white bar that moves with `index` over a dark background.
inline media::SnimekVidea pohyblivySnimek(int sirka, int vyska, std::chrono::nanoseconds cas, int index) {
  auto pixely = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(sirka) * 4 * vyska, 30);
  const int x0 = (index * 8) % sirka;
  for (int y = 0; y < vyska; ++y)
    for (int x = x0; x < std::min(sirka, x0 + 16); ++x)
      for (int c = 0; c < 4; ++c) (*pixely)[(static_cast<size_t>(y) * sirka + x) * 4 + c] = 240;
  media::SnimekVidea s;
  s.sirka = sirka;
  s.vyska = vyska;
  s.radek_bajtu = sirka * 4;
  s.pixely = std::move(pixely);
  s.cas = cas;
  return s;
}

// Positive-going zero crossings per second: the frequency of a clean tone.
inline double frekvenceTonu(const std::vector<float>& v, int frekvence) {
  if (v.size() < 2) return 0;
  int pruchodu = 0;
  for (size_t i = 1; i < v.size(); ++i) pruchodu += (v[i - 1] < 0 && v[i] >= 0);
  return pruchodu * static_cast<double>(frekvence) / static_cast<double>(v.size());
}

}  // namespace tyrka::test
