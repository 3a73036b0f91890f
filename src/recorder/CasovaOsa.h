#pragma once
// The timeline of one recording: where its time goes and where it does not. It owns
//   - the pauses on the wall clock (what the user sees: the recorded length with pauses left out, when the
//     running pause began, how long the finished ones took);
//   - the pauses on the host clock of the samples (PauzyVzorku: dropped while paused, shifted back by the
//     finished pauses after a resume);
//   - the rules every writer of a track consults instead of its own arithmetic: where a sample lies on the
//     recording's time (naOse, bezPauzy), the silence that closes a hole between two blocks (dira) and how
//     much silence keeps a clock-aligned track on the clock (doplnek).
//
// Threads: the wall side is any thread (its own lock); the sample side (vzorky(), the *Vzorky calls and
// naOse) is the capture queue only, so pauses reach the samples in the queue's order; the rules are pure.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>

#include "platform/media/PrevodZvuku.h"
#include "recorder/PauzyVzorku.h"

namespace tyrka {

class CasovaOsa final {
 public:
  using Datum = std::chrono::system_clock::time_point;

  // ---- the wall side (any thread) ----
  // A new recording starting at `start`: no pause yet.
  void zacni(Datum start);
  // The start moved (a folder name taken in the same second waited for the next one).
  void posunStart(Datum start);
  // A pause begins at `ted`; false when one runs already.
  bool pozastav(Datum ted);
  // The running pause ends at `ted` and joins the total; false when none runs.
  bool pokracuj(Datum ted);
  // The recording stops at `ted`: a running pause ends there.
  void ukonci(Datum ted);
  Datum start() const;
  std::optional<Datum> pauzaOd() const;
  double pauzaCelkem() const;  // seconds
  // Recorded whole seconds at `ted`, pauses left out (the running one up to `ted`).
  int delka(Datum ted) const;

  // ---- the sample side (capture queue only) ----
  const PauzyVzorku& vzorky() const { return vzorky_; }
  void vynulujVzorky() { vzorky_.vynuluj(); }
  void pozastavVzorky(std::chrono::nanoseconds host) { vzorky_.pozastav(host); }
  void pokracujVzorky(std::chrono::nanoseconds host) { vzorky_.pokracuj(host); }
  // The stop lets the last samples through.
  void pustVzorky() { vzorky_.zahazovat = false; }
  // Where a sample captured at host time `cas` lies on the recording's time; nothing while paused or for a
  // sample taken before the last resume.
  std::optional<std::chrono::nanoseconds> naOse(std::chrono::nanoseconds cas) const {
    if (vzorky_.zahazovat) return std::nullopt;
    return vzorky_.bezPauzy(cas);
  }

  // ---- the rules (pure) ----
  // The pause shift of one sample: `cas` itself while no pause finished, `cas − posun` after, nothing for a
  // sample taken before the last resume `pokracovanoOd`.
  static std::optional<std::chrono::nanoseconds> bezPauzy(std::chrono::nanoseconds cas, std::chrono::nanoseconds posun,
                                                          std::chrono::nanoseconds pokracovanoOd) {
    return PauzyVzorku{.posun = posun, .pokracovanoOd = pokracovanoOd}.bezPauzy(cas);
  }
  // The silence that closes the hole between the end of what a track holds (`od`) and the block `dalsi`, in
  // its format, handed to `kam` in blocks from `od` on; the frames handed over. Only a gap of 50 ms to 30
  // minutes is a hole: less is jitter, more a clock that jumped. Any thread.
  static int64_t dira(const media::ZvukovyBlok& dalsi, std::chrono::nanoseconds od, const PrevodZvuku::Prijemce& kam) {
    return PrevodZvuku::tichoDoDiry(dalsi, od, kam);
  }
  // Frames a clock-aligned track lacks after `uplynulo` of recording (pauses left out) when it holds
  // `zapsano` frames at `frekvence_hz`; zero or less when it is on the clock or ahead of it.
  static int64_t doplnek(std::chrono::nanoseconds uplynulo, int64_t zapsano, int frekvence_hz);

 private:
  mutable std::mutex zamek_;
  Datum start_{};
  std::optional<Datum> pauzaOd_;
  double pauzaCelkem_ = 0;

  PauzyVzorku vzorky_;  // capture queue only
};

}  // namespace tyrka
