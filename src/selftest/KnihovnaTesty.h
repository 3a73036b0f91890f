#pragma once
// Self-test mode of the recordings library. Takes the words that follow its option on the command line, prints
// its lines on standard output and returns the process's exit status (the caller ends the process).
//
//   "--test-vlna"   samotestVlny   the path of a meeting's audio file or a screen video's movie

#include <string>

namespace tyrka::samotest {

// The waveform of one recording as text: a loudness line and a speaker line of 120 columns, a line for each
// quarter, and the length with the computation time. Computes from the tracks without the cache; with
// "ZRM_VLNA_ULOZIT" set it first says whether the cache is valid and then goes through the cache as the
// library does; with "ZRM_VLNA_BEZ_MIXU" (and no "ZRM_VLNA_ULOZIT") it leaves the mix out. No report file.
// 1 with "CHYBA: vlna nejde spočítat" when there is no waveform, else 0.
int samotestVlny(const std::string& cesta);

}  // namespace tyrka::samotest
