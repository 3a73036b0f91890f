#pragma once
// A capture whose blocks all have the same number of frames: the blocks of the source it wraps, whatever
// their length, are gathered and handed on in pieces of exactly `snimku` frames (float32, interleaved, the
// source's rate and channels), each stamped with the time of its first frame. What is left under a whole
// block when the capture stops is not handed on. Used where a consumer works per fixed buffer (the dictation
// level falls per buffer of 2048 frames).
//
//   audio::PevneBloky mic(std::make_unique<audio::PulseMikrofon>(...), 2048);
//   mic.spust([](media::ZvukovyBlok b) { /* b.snimku == 2048 */ }, naChybu);
//
// The members pass to the wrapped source; the thread rules are its own.

#include "platform/audio/ZdrojZvuku.h"

#include <cstdint>
#include <memory>

namespace tyrka::audio {

class PevneBloky final : public ZdrojZvuku {
 public:
  PevneBloky(std::unique_ptr<ZdrojZvuku> zdroj, int64_t snimku);
  ~PevneBloky() override;
  PevneBloky(const PevneBloky&) = delete;
  PevneBloky& operator=(const PevneBloky&) = delete;

  // Starts the wrapped source with an empty gathering.
  void spust(NaBlok naBlok, NaChybu naChybu) override;
  void zastav() override;
  void dokonci() override;
  bool bezi() const override;
  void presunNa(const std::string& zdroj) override;
  FormatZaznamu format() const override;
  std::optional<std::chrono::steady_clock::time_point> posledniBlok() const override;

 private:
  struct Sber;
  std::unique_ptr<ZdrojZvuku> zdroj_;
  const int64_t snimku_;
};

}  // namespace tyrka::audio
