#pragma once
// Measurements on decoded samples for the media tests.

#include <cmath>
#include <cstdint>
#include <vector>

namespace tyrka::test {

// RMS of x[od·rate, do·rate).
inline double rmsUseku(const std::vector<float>& x, double od_s, double do_s, int rate = 48000) {
  const auto a = static_cast<size_t>(std::max(0.0, od_s * rate));
  const auto b = std::min(x.size(), static_cast<size_t>(do_s * rate));
  if (b <= a) return 0.0;
  double s = 0;
  for (size_t i = a; i < b; ++i) s += static_cast<double>(x[i]) * x[i];
  return std::sqrt(s / static_cast<double>(b - a));
}

// Frequency from sign changes over x[od·rate, do·rate).
inline double frekvenceUseku(const std::vector<float>& x, double od_s, double do_s, int rate = 48000) {
  const auto a = static_cast<size_t>(od_s * rate);
  const auto b = std::min(x.size(), static_cast<size_t>(do_s * rate));
  if (b <= a + 1) return 0.0;
  int64_t zmen = 0;
  for (size_t i = a + 1; i < b; ++i) zmen += (x[i] < 0) != (x[i - 1] < 0);
  return static_cast<double>(zmen) * 0.5 / (static_cast<double>(b - a) / rate);
}

// The parts of x[od·rate, do·rate) that have sound (10 ms windows whose RMS exceeds `prah`): how much of the
// stretch they cover, their RMS and their frequency from sign changes between neighbouring samples that both
// have sound. A capture with holes (silence where a starved sound server delivered nothing) still shows
// what it recorded around them.
struct ZvucneUseky {
  double podil = 0;      // of the stretch
  double rms = 0;
  double frekvence = 0;  // Hz
};
inline ZvucneUseky zvucneUseky(const std::vector<float>& x, double od_s, double do_s, double prah = 0.05,
                               int rate = 48000) {
  const size_t okno = static_cast<size_t>(rate / 100);
  const auto a = static_cast<size_t>(std::max(0.0, od_s * rate));
  const auto b = std::min(x.size(), static_cast<size_t>(do_s * rate));
  std::vector<bool> zvuk(x.size(), false);
  size_t vzorku = 0;
  double energie = 0;
  for (size_t o = a; o + okno <= b; o += okno) {
    double e = 0;
    for (size_t i = o; i < o + okno; ++i) e += static_cast<double>(x[i]) * x[i];
    if (std::sqrt(e / static_cast<double>(okno)) <= prah) continue;
    for (size_t i = o; i < o + okno; ++i) zvuk[i] = true;
    vzorku += okno;
    energie += e;
  }
  ZvucneUseky u;
  if (b <= a || vzorku == 0) return u;
  u.podil = static_cast<double>(vzorku) / static_cast<double>(b - a);
  u.rms = std::sqrt(energie / static_cast<double>(vzorku));
  int64_t paru = 0, zmen = 0;
  for (size_t i = a + 1; i < b; ++i) {
    if (!zvuk[i] || !zvuk[i - 1]) continue;
    ++paru;
    zmen += (x[i] < 0) != (x[i - 1] < 0);
  }
  if (paru > 0) u.frekvence = static_cast<double>(zmen) * 0.5 / (static_cast<double>(paru) / rate);
  return u;
}

inline float spicka(const std::vector<float>& x) {
  float p = 0;
  for (float v : x) p = std::max(p, std::fabs(v));
  return p;
}

}  // namespace tyrka::test

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace tyrka::test {

// Overwrites `delka` bytes in the middle of a file with a fixed pseudo-random pattern (damaged media data).
inline void poskodStred(const std::filesystem::path& soubor, size_t delka = 3000) {
  std::string d;
  {
    std::ifstream f(soubor, std::ios::binary);
    d.assign(std::istreambuf_iterator<char>(f), {});
  }
  uint32_t x = 12345;
  for (size_t i = d.size() / 2; i < d.size() / 2 + delka && i < d.size(); ++i) {
    x = x * 1103515245u + 12345u;
    d[i] = static_cast<char>(x >> 16);
  }
  std::ofstream(soubor, std::ios::binary | std::ios::trunc) << d;
}

}  // namespace tyrka::test
