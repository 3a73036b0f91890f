#pragma once
// Converts captured audio in whatever format a source delivers to the working format (48,000 Hz, one
// channel, 32-bit float) on one continuous timeline: jitter is absorbed, holes are filled with silence,
// overlaps are trimmed, and a jump too long to fill (or a step back) restarts the timeline.
// One instance per stream of buffers; a fresh one (fresh timeline) whenever a recording or part starts.
// No lock: each instance is used by one serial queue only ("owner queue only").

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/media/ZvukovyBlok.h"
#include "platform/media/VyberKanalu.h"

namespace tyrka::media {
class Prevzorkovac;
}

namespace tyrka {

class PrevodZvuku final {
 public:
  // The working format of recording, live transcript and cleaning.
  struct Format {
    int frekvence_hz;
    int kanaly;
    media::FormatVzorku format;
    bool prokladany;
  };
  static constexpr Format cil{48000, 1, media::FormatVzorku::float32, false};
  // Silence never leaves a converter in one block longer than this (a 30-minute hole would otherwise be
  // one buffer of 346 MB).
  static constexpr int64_t kMaxTicha = 48000;

  // Receives the output blocks in timeline order. Each block starts exactly where the previous one ended.
  using Prijemce = std::function<void(media::ZvukovyBlok blok)>;

  explicit PrevodZvuku(std::string nazev);
  ~PrevodZvuku();
  PrevodZvuku(const PrevodZvuku&) = delete;
  PrevodZvuku& operator=(const PrevodZvuku&) = delete;

  // Converts one captured block and hands the result to `kam`: first the silence that closes a hole (in
  // blocks of at most kMaxTicha frames), then the converted audio, all in the working format. Returns the
  // frames handed over; 0 when the block was unusable or contributed nothing (the timeline then stays, so
  // the next block's hole is filled). Never throws. Owner queue only.
  int64_t preved(const media::ZvukovyBlok& blok, const Prijemce& kam);

  // Silence in the format of `pred` covering the time from `od` (where the previous written block ended) to
  // `pred.cas`, handed to `kam` in blocks of at most kMaxTicha frames, the first starting at `od`. Only a gap
  // of 0.05 s to 1800 s is filled. Returns the frames handed over (0 = nothing to fill). Any thread.
  static int64_t tichoDoDiry(const media::ZvukovyBlok& pred, std::chrono::nanoseconds od, const Prijemce& kam);

  // "44100 Hz, 2 kan., int16 prokl." — the source format as the log shows it.
  static std::string popisFormatu(const media::ZvukovyBlok& blok);

  const std::string& nazev() const { return nazev_; }
  // Where the next output frame belongs on the host clock; absent before the first accepted block.
  std::optional<std::chrono::nanoseconds> dalsiPts() const;

 private:
  std::string nazev_;
  int zdrojRate_ = 0;
  std::unique_ptr<media::Prevzorkovac> prevodnik_;
  std::string posledniFormat_;
  // The timeline: its origin and the frames given out since, so times never drift by rounding.
  std::optional<std::chrono::nanoseconds> zacatek_;
  int64_t vydanoSnimku_ = 0;
  VyberKanalu vyberKanalu_;
};

}  // namespace tyrka
