#pragma once
// The meeting's computer-sound track "system.m4a": AAC in fragments, on the meeting's clock (a stall or a
// reconnection becomes silence). Encoded and written on a queue of its own, so neither the encoder nor a
// slow disk ever holds up the capture queue that hands the blocks over.
//
// The queue is bounded like the microphone's (`maxVeFronte` blocks, about half a minute of sound): a block
// handed over while it is full is dropped (counted in zahozeno()), and the writer fills the hole it leaves
// with silence, so the capture queue never waits and memory never grows while the disk stalls.
//
// The writer is made once, with the first block's format; a track that got no block at all (the computer
// sound never came, or the meeting stopped before it did) is silence in 48 kHz mono up to the stop, so every
// meeting keeps both tracks. The first failure (the file cannot be made, a
// block cannot be written) is logged once with its reason, marks the track failed and is reported through
// `selhal`; later blocks are dropped, and what was written stays readable.
//
// The queue's thread is this writer's to stop (sys::VlastnikVlaken): its owner closes it after the track's
// dokonci().

#include "platform/media/ZvukovyBlok.h"
#include "platform/sys/Zivotnost.h"
#include "recorder/SelhaniStopy.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tyrka::media {
class ZapisZvuku;
}
namespace tyrka::sys {
class Fronta;
}

namespace tyrka {

class ZapisSystemu final : public sys::VlastnikVlaken {
 public:
  // Called once, on the track's queue, when the track failed.
  using Selhal = std::function<void(const SelhaniStopy& selhani)>;

  static constexpr std::size_t kMaxVeFronte = 400;

  explicit ZapisSystemu(Selhal selhal = {}, std::size_t maxVeFronte = kMaxVeFronte);
  ~ZapisSystemu() override;  // drops what is still queued, finishes the file best effort
  ZapisSystemu(const ZapisSystemu&) = delete;
  ZapisSystemu& operator=(const ZapisSystemu&) = delete;

  // ---- the owner's steps of the queue's thread (sys::VlastnikVlaken); any thread but the queue ----
  // For after dokonci(): once the queue is closed, pridej() drops every block and zacni() and dokonci()
  // throw sys::FrontaZavrena; what was queued before is still written.
  std::string nazevVlastnika() const override { return "zvuk počítače schůzky"; }
  void zastavPrijem() override;
  void pozadejZastaveni() override;
  bool pockej(Hodiny::time_point termin) override;

  // A new track at `soubor` whose time 0 is the host time `t0`; nothing is created before the first block (or
  // the stop).
  // A write that finds the disk full asks `dosloMisto` for room (media::VolbyZapisuZvuku::dosloMisto).
  // Any thread but the track's queue; blocks briefly.
  void zacni(const std::filesystem::path& soubor, std::chrono::nanoseconds t0,
             std::function<bool()> dosloMisto = {});
  // Hands one block over (copied); returns at once, false when the block was dropped (not recording, the
  // track failed, or the queue full). Any thread (the capture queue).
  bool pridej(const media::ZvukovyBlok& blok);
  // Writes what is queued, closes the file and returns how the track failed, if it did. With `konec` (the
  // stop's host time) a track that got no block is written as silence from its time 0 to `konec`. Any thread
  // but the track's queue; blocks.
  std::optional<SelhaniStopy> dokonci(std::optional<std::chrono::nanoseconds> konec = std::nullopt);
  // True once the track failed. Any thread.
  bool selhalo() const { return selhalo_.load(); }
  // Blocks dropped because the queue was full. Any thread.
  int64_t zahozeno() const { return zahozeno_.load(); }

 private:
  void zapis(const media::ZvukovyBlok& blok);  // queue only
  void selhani(const std::exception& e);       // queue only
  void zapisTicho(std::chrono::nanoseconds konec);  // queue only: the whole track as silence

  Selhal selhal_;
  std::atomic<bool> selhalo_{false};
  std::atomic<bool> bezi_{false};
  std::atomic<int64_t> zahozeno_{0};
  // Owned by the queue.
  std::filesystem::path soubor_;
  std::chrono::nanoseconds t0_{0};
  std::function<bool()> dosloMisto_;
  std::unique_ptr<media::ZapisZvuku> zapisovac_;
  std::optional<std::chrono::nanoseconds> dalsi_;  // end of the last block written
  std::optional<SelhaniStopy> selhani_;
  // Last: destroyed first, so queued work never outlives what it uses.
  std::unique_ptr<sys::Fronta> fronta_;
};

}  // namespace tyrka
