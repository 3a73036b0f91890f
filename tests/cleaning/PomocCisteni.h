#pragma once
// Helpers of the cleaning tests: a temporary folder, float files in the working format, a whole-file read.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/media/PomocMedia.h"  // tests/platform/media

namespace tyrka::test {

// The temporary folder of the media tests (removed with the object).
using SlozkaCisteni = DocasnaSlozka;

// Writes 48 kHz mono float samples as a CAF file with the cleaning's writer.
std::filesystem::path zapisCaf(const std::filesystem::path& cesta, const std::vector<float>& v);

// The whole working-format stream of a file (its `delka` samples), read with the cleaning's reader.
std::vector<float> nactiCele(const std::filesystem::path& cesta);

// Gaussian noise under a 3 Hz envelope: broadband, with loud and quiet stretches and sharp edges, like
// speech as far as the filters and the echo canceller care. The same seed gives the same samples.
std::vector<float> rec(size_t n, unsigned semeno);

// 10·log10 of the mean square (−180 for silence).
double dbMs(const std::vector<float>& v, size_t od = 0, size_t pocet = SIZE_MAX);

}  // namespace tyrka::test
