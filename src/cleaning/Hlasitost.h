#pragma once
// The cleaning's loudness measure after ITU-R BS.1770 for one channel: K-weighting with the standard's
// published 48 kHz coefficients, energies of 100 ms (4,800 samples), 400 ms windows every 100 ms, the
// absolute gate at −70 LUFS and the relative gate 10 LU below the absolutely gated loudness.
//
//   std::vector<double> e;              // one sum of squares of the K-weighted signal per 4,800 samples
//   double L = CisteniZvuku::lufs(e);   // integrated loudness, −70 when nothing passes the gates
//   double F = CisteniZvuku::lufs(std::filesystem::path("mix.m4a"));   // a whole file (throws when unreadable)
//
// Pure functions; any thread.

#include <cstdint>
#include <filesystem>
#include <span>

#include "cleaning/Bikvad.h"

namespace tyrka::CisteniZvuku {

// The two K-weighting sections (high-shelf pre-filter, then the RLB high-pass); state kept across blocks.
struct KVazeni {
  Bikvad predfiltr;
  Bikvad hornipropust;

  KVazeni();
  // n samples in place.
  void proved(float* p, int64_t n);
};

// Integrated loudness of a list of 100 ms energies, in LUFS.
double lufs(std::span<const double> energie);

// Integrated loudness of a file read as the working stream: whole 4,800-sample blocks up to its length
// (a shorter remainder is not measured). Throws what opening the file throws.
double lufs(const std::filesystem::path& soubor);

}  // namespace tyrka::CisteniZvuku
