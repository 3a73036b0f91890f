#pragma once
// Self-test modes of the recorder's audio tools. Each takes the words that follow its option on the command
// line, prints its report on standard output, and returns the process's exit status (the caller ends the
// process). The option chain calls a mode only when its required words are present.
//
//   "--test-prevod-zvuku"                 testPrevoduZvuku   no words; the launch runs it and exits
//   "--test-vyrovnani" mic sys outMic outSys  testVyrovnani  4 words; writes the report file; always 0
//   "--test-mov-schuzky" folder           testMovSchuzky     1 word; no report file; 0 / 1
//   "--test-zvuk-videa" movie             testZvukuVidea     1 word; writes the report file; 0 / 1
//   "--test-diry-zvuku" [folder]          testDirZvuku       optional folder (default: the temporary folder)
//   "--test-slaby-mikrofon" folder        testSlabehoMikrofonu  1 word; writes the report file; always 0

#include <filesystem>
#include <string>
#include <vector>

namespace tyrka::samotest {

// Seven synthetic input formats through the sample-format converter: length 2 s and a 440 Hz tone each.
int testPrevoduZvuku(const std::vector<std::string>& argumenty);

// Levels a microphone file and a computer-sound file; prints "zesileni mikrofon %.1f system %.1f".
int testVyrovnani(const std::vector<std::string>& argumenty);

// A 25 s meeting movie written faster than real time with a 1 s microphone hole: the copy taken at 20 s
// reads ≥ 10 s, finishing gives the whole movie with 2 sound tracks and 25 ± 0.6 s.
int testMovSchuzky(const std::vector<std::string>& argumenty);

// Makes a movie's levelled audio side file and reports the loudness and gain of each track.
int testZvukuVidea(const std::vector<std::string>& argumenty);

// Holes and overlaps through the converter and the silence filler, written as short movies into `slozka`;
// true when every scenario passed.
bool samotestDirZvuku(const std::filesystem::path& slozka);
int testDirZvuku(const std::vector<std::string>& argumenty);

// Replays a meeting folder's "mic.m4a" and "system.m4a" through the weak-microphone, far-side and computer-sound
// reconnect watches and writes when each would have fired as one line in the report file.
int testSlabehoMikrofonu(const std::vector<std::string>& argumenty);

}  // namespace tyrka::samotest
