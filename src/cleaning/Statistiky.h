#pragma once
// Measurements of a track that set up the later cleaning steps:
//   statistika     reads a track once: energy of every 0.1 s frame, total energy, peak, an 8 kHz copy
//   predzesileni   the gain that puts the loudest 30 % of the frames at −26 dBFS RMS (at most +40 dB)
//   zpozdeni       how far one 8 kHz signal lags the other (0 … just under 1 s) and how strongly they match
//   meritkoDF      the scale for the noise-suppression input: −26 dBFS on the loud frames, at most +40 dB,
//                  never pushing the 99.5th-percentile frame peak over full scale
//
//   auto s = CisteniZvuku::statistika(mic, hlidac);
//   float g = CisteniZvuku::predzesileni(s, s.delka);
//   auto [d, c] = CisteniZvuku::zpozdeni(s.decim, sys.decim, n8k);   // d in 48 kHz samples
//
// Pure functions apart from reading files; any thread, several at once on different tracks.

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace tyrka::CisteniZvuku {

class Hlidac;

struct Statistika {
  int64_t delka = 0;             // samples at 48 kHz
  std::vector<double> ramce;     // sum of squares of each 4,800-sample frame (the last may be shorter)
  double suma = 0;               // all of them together
  float spicka = 0;              // largest magnitude
  std::vector<float> decim;      // every 6th sample (8 kHz, no low-pass), at most 4,800,000 (600 s)
};

struct Zpozdeni {
  int64_t d = 0;  // lag in 48 kHz samples by which a lags b: a multiple of 6 from 0 to 47,994
  float c = 0;    // normalised correlation at that lag, 0 … 1
};

inline constexpr int64_t kRamec = 4800;           // 0.1 s
inline constexpr size_t kDecimMax = 4'800'000;    // 600 s at 8 kHz

// Throws what opening the file throws, and Preruseno when the watchdog stops the scan (asked every 20 s
// of audio).
Statistika statistika(const std::filesystem::path& soubor, Hlidac& h);

float predzesileni(const Statistika& s, int64_t n);

Zpozdeni zpozdeni(std::span<const float> a, std::span<const float> b, int64_t n);

// Reads the first n samples; throws what opening the file throws.
float meritkoDF(const std::filesystem::path& soubor, int64_t n);

}  // namespace tyrka::CisteniZvuku
