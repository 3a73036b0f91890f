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
#include <memory>
#include <thread>
#include <vector>

#include "cleaning/Ctecka.h"
#include "cleaning/Soubezne.h"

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

// The same stream read ahead on a thread of its own, in blocks of kBlok samples, at most kBloku blocks ahead:
// the decoding of a compressed track runs beside the work that takes the samples, which are those Proud gives.
// The file is opened on the caller's thread (throws what Ctecka throws); the destructor stops and joins the
// reading thread. Owner thread only.
class ProudNapred final {
 public:
  static constexpr int64_t kBlok = 65'536;
  static constexpr std::size_t kBloku = 4;

  ProudNapred(const std::filesystem::path& soubor, float g, int64_t predstih, int64_t zbyva);
  ~ProudNapred();
  ProudNapred(const ProudNapred&) = delete;
  ProudNapred& operator=(const ProudNapred&) = delete;

  // Writes the next n samples to `cil`; throws what reading the file threw.
  void dalsi(int64_t n, float* cil);

 private:
  std::unique_ptr<Proud> proud_;
  RouraBloku<std::vector<float>> roura_{kBloku};
  std::vector<float> blok_;
  std::size_t pozice_ = 0;
  bool konec_ = false;
  std::jthread vlakno_;  // last: joined before the rest goes
};

}  // namespace tyrka::CisteniZvuku
