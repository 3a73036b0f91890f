#pragma once
// Streaming conversion of any ZvukovyBlok (float32/int16, interleaved/planar, any rate and channel count)
// to interleaved float32 at a target rate and channel count (libswresample).
//
//   media::Prevzorkovac p({.frekvence_hz = 48000, .kanaly = 1});
//   std::vector<float> ven;
//   p.preved(blok, ven);     // appends what is ready; filter state and held-back frames stay for the next block
//   p.dokonci(ven);          // at the end: flushes the held-back frames
//
// Channel mixing: same count = copied; to mono from 2 channels = average; 3+ channels are mixed by their
// standard layout (centre and surrounds folded in, LFE left out), normalised so nothing clips.
// When the source format changes between blocks the converter is rebuilt (what the old one held is flushed
// into the output first). One owner thread ("owner thread only"); no locking.

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/media/ZvukovyBlok.h"

namespace tyrka::media {

struct VolbyPrevzorkovani {
  int frekvence_hz = 48000;
  int kanaly = 1;
};

class Prevzorkovac final {
 public:
  explicit Prevzorkovac(const VolbyPrevzorkovani& volby = {});
  ~Prevzorkovac();
  Prevzorkovac(Prevzorkovac&&) noexcept;
  Prevzorkovac& operator=(Prevzorkovac&&) noexcept;
  Prevzorkovac(const Prevzorkovac&) = delete;
  Prevzorkovac& operator=(const Prevzorkovac&) = delete;

  // Converts one block, appending frames × kanaly floats to `vystup`; returns the frames appended
  // (for a rate change at most truncate(n × cil ÷ zdroj) on the first block; the rest is held back).
  // Throws ChybaMedia for a block that does not describe itself (no planes, rate ≤ 0, too few bytes).
  int64_t preved(const ZvukovyBlok& vstup, std::vector<float>& vystup);

  // The same, as a block in the target format (float32 interleaved); `cas` = the input's time shifted back
  // by what the converter held before this block, so times stay continuous.
  ZvukovyBlok prevedBlok(const ZvukovyBlok& vstup);

  // Flushes what the resampler holds; the converter is then fresh again. Returns the frames appended.
  int64_t dokonci(std::vector<float>& vystup);

  // Frames (at the target rate) held inside, not yet given out.
  int64_t zadrzenoSnimku() const;

  int frekvence_hz() const;
  int kanaly() const;

 private:
  struct Stav;
  std::unique_ptr<Stav> s_;
};

}  // namespace tyrka::media
