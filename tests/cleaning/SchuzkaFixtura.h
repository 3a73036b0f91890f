#pragma once
// A two-track meeting made at test time with espeak-ng: the computer's sound speaks A (the far side), the
// microphone speaks B plus a copy of A 30 ms late and 20 dB down (the loudspeakers heard by the microphone)
// over a little noise. Turns alternate every 6 s: A in [12k + 0.5, 12k + 5.5) s, B in [12k + 6.5, 12k + 11.5).

#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace tyrka::test {

struct Schuzka {
  std::filesystem::path slozka;                  // "mic.m4a", "system.m4a", "smichano.m4a", "metadata.json"
  std::vector<std::pair<double, double>> mluviA;  // seconds
  std::vector<std::pair<double, double>> mluviB;
};

// Writes the meeting into `slozka` (created); with `delka_s` of 1,800 it is a half-hour meeting (the
// tracks are written in 12 s pieces, never held whole). "metadata.json" says {"status": "completed"}.
Schuzka udelejSchuzku(const std::filesystem::path& slozka, double delka_s = 36);

// Level in dB (10·log10 of the mean square) of a file's 48 kHz mono samples over the given intervals,
// each shrunk by 0.2 s at both ends.
double urovenUseku(const std::filesystem::path& soubor, const std::vector<std::pair<double, double>>& useky);

// A file's bytes (empty when it cannot be read).
std::string obsah(const std::filesystem::path& soubor);

// Integrated loudness in LUFS as ffmpeg's ebur128 filter measures it.
double ebur128(const std::filesystem::path& soubor);

// The report of a cleaning of two audible tracks: pre-gains, delay, echo cancelling, optional safeguards,
// headphones or the leak report, loudness.
const std::regex& popisDvouStop();

}  // namespace tyrka::test
