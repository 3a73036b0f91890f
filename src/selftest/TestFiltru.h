#pragma once
// "--test-filtry" in out: the cleaning's per-track filter chain alone. Reads the input whole as 48 kHz mono
// float samples, runs one chain over all of them in one call and writes them as 32-bit float samples to
// the output (the container follows its extension). Prints nothing and returns 0; a file that cannot be
// read or written prints one "CHYBA: " line with the reason and returns 1.

#include <string>
#include <vector>

namespace tyrka::samotest {

int testFiltru(const std::vector<std::string>& argumenty);

}  // namespace tyrka::samotest
