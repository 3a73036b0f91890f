#pragma once
// The audio-only meeting movie "schuzka.mov": a QuickTime movie written in 10-second fragments while the
// meeting runs, with two AAC tracks (48 kHz, mono, 64 kbit/s): first the computer's sound, then the
// microphone. A copy taken at any moment reads up to its last complete fragment, so the live upload can
// send finished pieces. The writer never throws: every failure ends in `selhal`, and dokonci() then
// reports false so the meeting travels the old way (the mixed audio file).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include <nlohmann/json.hpp>

#include "platform/media/ZapisFilmu.h"
#include "platform/media/ZvukovyBlok.h"
#include "base/MovSchuzky.h"
#include "platform/media/PrevodZvuku.h"

namespace tyrka::sys {
class Fronta;
}

namespace tyrka {

class ZapisSchuzky final {
 public:
  // Prepares the movie at `url` (an earlier file there is removed) and starts writing; `t0` is the host
  // time (steady_clock) of the start of the recording, which becomes movie time 0. A write that finds the
  // disk full asks `dosloMisto` for room (media::VolbyZapisuFilmu::dosloMisto). Never throws.
  ZapisSchuzky(std::filesystem::path url, std::chrono::nanoseconds t0, std::function<bool()> dosloMisto = {});
  // Finishes nothing: a writer dropped without dokonci() leaves the fragments written so far.
  ~ZapisSchuzky();
  ZapisSchuzky(const ZapisSchuzky&) = delete;
  ZapisSchuzky& operator=(const ZapisSchuzky&) = delete;

  // One captured block of the computer's sound (any format, host-clock time): converted to the working
  // format here and queued for track 1. Capture queue only (the converter's one queue).
  void system(const media::ZvukovyBlok& blok);

  // Microphone samples (48 kHz mono float) whose first sample lies `cas` seconds after the start of the
  // recording on the microphone recorder's timeline; copied and queued for track 2. Where that timeline
  // runs ahead of the track by more than 0.05 s, silence fills the difference. Microphone queue only.
  void mikrofon(double cas, const float* vzorky, int64_t pocet);

  // Finishes the movie. True only when it is complete and never failed. Blocks; any thread but the
  // writer's own queue.
  bool dokonci();

  // Cancels writing and deletes the movie. Blocks; any thread but the writer's own queue.
  void zrus();

  const std::filesystem::path& url() const { return url_; }
  // Buffers dropped because an input was not ready. Any thread.
  int zahozeno() const { return zahozeno_.load(); }
  // Everything handed in so far has reached the tracks' inputs and both have room for more sound now (a
  // source faster than real time waits for this; sound still on this writer's own queue would otherwise
  // overrun the inputs behind its back). Any thread.
  bool pripraven() const {
    return sys_ && mik_ && naCeste_.load() == 0 && sys_->pripravenNaData() && mik_->pripravenNaData();
  }
  // The movie has failed; everything is ignored from then on. Any thread.
  bool selhal() const { return selhal_.load(); }

  // Refused buffers in a row that make the movie fail.
  static constexpr int kMaxZahozeno = 600;

 private:
  void pripoj(const media::ZvukovyBlok& blok, media::ZapisFilmu::VstupZvuku* vstup);  // writer queue only
  void oznacSelhani(const std::string& radekLogu);              // writer queue only

  std::filesystem::path url_;
  std::chrono::nanoseconds t0_;
  std::unique_ptr<media::ZapisFilmu> w_;
  media::ZapisFilmu::VstupZvuku* sys_ = nullptr;  // owned by w_
  media::ZapisFilmu::VstupZvuku* mik_ = nullptr;
  PrevodZvuku prevod_{"zvuk počítače (schuzka.mov)"};  // capture queue only
  bool konec_ = false;                                   // writer queue only
  int64_t mikVzorku_ = 0;                                // writer queue only
  std::atomic<int> zahozeno_{0};
  std::atomic<int> naCeste_{0};  // blocks queued for pripoj() and not yet through it
  std::atomic<bool> selhal_{false};
  // Last member: destroyed first, so queued work never outlives the writer it uses.
  std::unique_ptr<sys::Fronta> fronta_;
};

}  // namespace tyrka
