#pragma once
// Running a command-line tool from a test: argument list, no shell, output captured.

#include <chrono>
#include <string>
#include <vector>

namespace tyrka::test {

struct VystupPrikazu {
  int kod = 0;          // exit status (128 + signal number when killed by a signal)
  std::string vystup;   // standard output
  std::string chyby;    // standard error
  long maxRss_kib = 0;  // the child's peak resident memory
};

// Runs argumenty[0] (looked up on PATH) with the rest as arguments, standard input from /dev/null,
// and waits at most `limit` (then kills it). Throws std::runtime_error carrying the tool's standard
// error when it cannot start, runs over time, or exits with a status other than 0.
VystupPrikazu spustPrikaz(const std::vector<std::string>& argumenty,
                          std::chrono::milliseconds limit = std::chrono::seconds(120));

// The same, but any exit status is returned rather than thrown (a tool's failure is what the test checks).
VystupPrikazu spustPrikazSKodem(const std::vector<std::string>& argumenty,
                                std::chrono::milliseconds limit = std::chrono::seconds(120));

// The built program (the environment variable TYRKA_EXE that CTest sets), or "" outside CTest.
std::string programTyrky();

// A tool's output split at line feeds (no empty last line for a final line feed).
std::vector<std::string> radkyVystupu(const std::string& text);

}  // namespace tyrka::test
