#pragma once
// Self-test mode of the recordings library. Takes the words that follow its option on the command line, prints
// its lines on standard output and returns the process's exit status (the caller ends the process).
//
//   "--test-vlna"               samotestVlny               the path of a meeting's audio file or a screen video's movie
//   "--test-knihovna-nahled"    samotestNahleduKnihovny    the base path of the pictures

#include <string>

namespace tyrka::samotest {

// The waveform of one recording as text: a loudness line and a speaker line of 120 columns, a line for each
// quarter, and the length with the computation time. Computes from the tracks without the cache; with
// "ZRM_VLNA_ULOZIT" set it first says whether the cache is valid and then goes through the cache as the
// library does; with "ZRM_VLNA_BEZ_MIXU" (and no "ZRM_VLNA_ULOZIT") it leaves the mix out. No report file.
// 1 with "CHYBA: vlna nejde spočítat" when there is no waveform, else 0.
int samotestVlny(const std::string& cesta);

// The main window with the native library over a sample recordings root (made in the temporary folder: seven
// meetings, the featured one with sound and a long summary, three screen videos, one with a movie), and the
// screens beside it, drawn in the dark and the light appearance into PNG pictures named after the base path
// (its extension removed), plus the player's speed menu. One line per picture, "OK " or "CHYBA " and its path,
// " (vlna nedopočítaná)" when a waveform did not come in time; the lines also go to the report file.
// "ZRM_NAHLED_SCHUZKA": a folder whose "mic.m4a", "system.m4a" and "smichano.m4a" replace the sample sound;
// "ZRM_NAHLED_ZIVY": a Markdown file shown as the live transcript of a meeting still being recorded (two more
// pictures). 0 when every line is "OK", else 1.
int samotestNahleduKnihovny(const std::string& zakladniCesta);

}  // namespace tyrka::samotest
