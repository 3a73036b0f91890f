#pragma once
// Self-test modes of the dictation engines. Each prints its report on standard output and returns the
// process's exit status (the caller ends the process).
//
//   "--test-motor"                        testMotoru   one line: architecture, local engine, mode; always 0
//   "--test-diktat" audio [engine] [runs] testDiktatu  load and transcription times of one engine on a
//                                                      16 kHz file; writes the report file; always 0

#include <string>

namespace tyrka::samotest {

// "arch <architecture>, v Macu: <local engine>, přepis diktování: <mode>, teď: parakeet"
std::string radekMotoru();
int testMotoru();

// Engine word: "sherpa", "fluid", "server" or "auto" (any other word runs as "auto" with nothing loaded
// first); runs: at least 1. The report lines:
//   "<engine>: načtení <s> s, zvuk <s> s", then per run "OK <s> s (<ratio>× délky, <engine name>): <text>",
//   or "CHYBA: <description>" as the last line.
int testDiktatu(const std::string& soubor, const std::string& motor, long long opakovani);

}  // namespace tyrka::samotest
