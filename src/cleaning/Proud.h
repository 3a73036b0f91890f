#pragma once
// A reader turned into a stream of fixed length: `predstih` samples of silence, then the file's samples
// multiplied by `g` (zeros past the file's end), `zbyva` samples in all, zeros for ever after that.
//
//   CisteniZvuku::Proud p(soubor, 0.5f, 2048, n);   // delayed by 2,048 samples, n samples long
//   p.dalsi(512, blok);
//
// A negative `predstih` counts as no delay. Owner thread only.

#include <cstdint>
#include <filesystem>

#include "cleaning/Ctecka.h"

namespace tyrka::CisteniZvuku {

class Proud final {
 public:
  // Opens the file (throws what Ctecka throws).
  Proud(const std::filesystem::path& soubor, float g, int64_t predstih, int64_t zbyva);

  // Writes the next n samples to `cil`.
  void dalsi(int64_t n, float* cil);

 private:
  Ctecka c_;
  float g_;
  int64_t predstih_;
  int64_t zbyva_;
};

}  // namespace tyrka::CisteniZvuku
