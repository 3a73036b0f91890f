#pragma once
// Which rows of the table of every self-test option (RezimyProgramu.cpp) a test program runs: the table is
// compiled once and linked into three programs, each naming its choice in RezimyVyber.cpp.

namespace tyrka::rezimy {

enum class Vyber {
  chybejici,      // the modes still to come, and the chain's order among them (quick: unit)
  predSpustenim,  // the entry point's other options, headless
  poSpusteni,     // the options of the started application, in a place of scripts/test-env
};

// Set by the program's own RezimyVyber.cpp (constant-initialised, so it is there before any test registers).
extern const Vyber kVyber;

}  // namespace tyrka::rezimy
