/*
 * Builds audio blocks and video frames in memory from the numbers given, with no device involved.
 * Requests outside the accepted ranges give nothing, and the caller sets the time stamp of each
 * sample.
 */
#include "selftest/SyntetickeVzorky.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace tyrka::samotest {

std::optional<media::ZvukovyBlok> testZvuk(std::chrono::nanoseconds zacatek, double frekvence, int kanaly,
                                           double sekundy) {
  // The negated comparisons also reject NaN, which a plain "less than" test would let through.
  if (!(frekvence >= 1.0) || frekvence > 1e6 || kanaly < 1 || kanaly > 64 || !(sekundy > 0)) return std::nullopt;
  // Rounded down to whole frames: 0.5 s at 44100 Hz gives 22050, while a length under one frame
  // gives 0 and is refused.
  const auto snimku = static_cast<int64_t>(sekundy * frekvence);
  if (snimku < 1) return std::nullopt;
  media::ZvukovyBlok b;
  b.format = media::FormatVzorku::float32;
  b.prokladany = true;
  b.frekvence_hz = static_cast<int>(frekvence);
  b.kanaly = kanaly;
  b.snimku = snimku;
  b.cas = zacatek;
  b.roviny.emplace_back(static_cast<size_t>(snimku * kanaly) * sizeof(float));
  float* v = b.floaty();
  // The phase of the start kept apart from the frame index, so a large host time loses no precision.
  const double cyklus0 = std::fmod(440.0 * (static_cast<double>(zacatek.count()) / 1e9), 1.0);
  for (int64_t i = 0; i < snimku; ++i) {
    // Counted in cycles: at 48000 Hz, frame 480 lies 4.4 cycles after the start.
    const double cyklus = cyklus0 + 440.0 * static_cast<double>(i) / frekvence;
    const auto x = static_cast<float>(0.2 * std::sin(2.0 * std::numbers::pi * cyklus));
    for (int k = 0; k < kanaly; ++k) v[i * kanaly + k] = x;
  }
  return b;
}

std::optional<media::SnimekVidea> testSnimek(int sirka, int vyska, std::chrono::nanoseconds cas, uint8_t jas) {
  if (sirka < 1 || vyska < 1 || sirka > 16384 || vyska > 16384) return std::nullopt;
  media::SnimekVidea s;
  s.sirka = sirka;
  s.vyska = vyska;
  s.radek_bajtu = sirka * 4;
  // Four bytes a pixel without row padding, matching `radek_bajtu`; alpha gets `jas` too.
  s.pixely = std::make_shared<const std::vector<uint8_t>>(static_cast<size_t>(sirka) * 4 * vyska, jas);
  s.cas = cas;
  return s;
}

}  // namespace tyrka::samotest
