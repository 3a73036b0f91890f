#pragma once
// The pause bookkeeping of a recording's sample timeline, on the host clock (steady_clock since its epoch,
// the clock that stamps every captured block). While paused every sample is dropped; after a resume every
// later sample moves back by the total paused time, and a sample taken before the last resume is dropped,
// so no file written from the capture has a gap for a pause.
//
// The sample side of a recording's timeline (CasovaOsa), which keeps one value on the recorder's capture
// queue "cz.zubrovnik.tyrka.audio"; every change and every read happens there (owner queue only). The video
// writer reads the same value to shift its samples.

#include <chrono>
#include <optional>

namespace tyrka {

struct PauzyVzorku {
  bool zahazovat = false;                      // paused: the sample path drops samples
  std::chrono::nanoseconds posun{0};           // total length of the finished pauses
  std::chrono::nanoseconds pauzaHost{0};       // host time at which the running pause began
  std::chrono::nanoseconds pokracovanoOd{0};   // host time of the last resume

  // A new recording: no pause yet.
  void vynuluj() { *this = PauzyVzorku{}; }

  // A pause begins at host time `ted`.
  void pozastav(std::chrono::nanoseconds ted) {
    zahazovat = true;
    pauzaHost = ted;
  }

  // The pause ends at host time `ted`: its length joins the shift and samples flow again.
  void pokracuj(std::chrono::nanoseconds ted) {
    posun += ted - pauzaHost;
    pokracovanoOd = ted;
    zahazovat = false;
  }

  // Where a sample captured at `cas` belongs on the recording's timeline: itself with no shift yet,
  // moved back by the shift after a pause, nothing when taken before the last resume. (Dropping while
  // paused is the caller's first check: `zahazovat`.)
  std::optional<std::chrono::nanoseconds> bezPauzy(std::chrono::nanoseconds cas) const {
    if (posun <= std::chrono::nanoseconds::zero()) return cas;
    if (cas < pokracovanoOd) return std::nullopt;
    return cas - posun;
  }
};

}  // namespace tyrka
