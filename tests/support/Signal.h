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
