#pragma once
// Stand-ins for the noise-suppression command in tests: our real build from the bundle, or a small shell
// script that misbehaves in a chosen way.

#include <filesystem>
#include <string>

namespace tyrka::test {

// The real command built into the test bundle ("$TYRKA_BUNDLE/Contents/Helpers/deep-filter").
std::filesystem::path skutecnyDeepFilter();

// Writes an executable script "#!/bin/sh\n" + telo at slozka/jmeno (mode 0755) and returns its path. The
// script gets the tool's arguments: $1 "-a", $2 the attenuation, $3 "-D", $4 "-o", $5 the output folder,
// $6 the input WAV.
std::filesystem::path falesnyNastroj(const std::filesystem::path& slozka, const std::string& jmeno,
                                     const std::string& telo);

// A script that copies its input unchanged to the result (a tool that does no harm, fast).
std::filesystem::path kopirujiciNastroj(const std::filesystem::path& slozka);

}  // namespace tyrka::test
