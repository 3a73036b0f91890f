#pragma once
// Host-clock times of captured blocks. A block's last frame cannot have been captured after the
// block arrived, so (arrival − block length − the source's own buffering) is a time its first
// frame was captured at or before; delivery only ever adds delay. The times therefore follow the
// sample count from an anchor that is pulled quickly towards readings that come earlier than it
// (never so fast that times stop increasing), follows later readings only slowly (the clocks of
// the sound card and of the host drift apart by a few ppm; scheduling delays come and go), and
// jumps forward when readings stay later than a limit allows, without shrinking, for a limit's
// worth of sound: the source stalled (suspended, unplugged, data dropped) and the consumer sees
// the hole.
// Pure: the caller passes the clock readings.

#include <chrono>
#include <cstdint>
#include <optional>

namespace tyrka::audio {

class CasovaniBloku final {
 public:
  // `limitSkoku`: lateness beyond this, lasting this long in sound, is a stall.
  explicit CasovaniBloku(int frekvence_hz, std::chrono::nanoseconds limitSkoku = std::chrono::milliseconds(100));

  // Time (steady clock since its epoch) of the first frame of a block of `snimku` frames that
  // arrived at `prijato`, when its first frame was captured `stari` before arrival; without a
  // reading the block counts as just captured (its age is its own length). Owner thread only.
  std::chrono::nanoseconds oznac(std::chrono::nanoseconds prijato, std::optional<std::chrono::nanoseconds> stari,
                                 int64_t snimku);

  // Forget the anchor (a new stream).
  void vynuluj();

 private:
  std::chrono::nanoseconds delka(int64_t snimku) const;

  int frekvence_hz_;
  std::chrono::nanoseconds limitSkoku_;
  std::optional<std::chrono::nanoseconds> kotva_;  // time of frame 0 of the current run
  int64_t snimkuOdKotvy_ = 0;
  int64_t pozdeSnimku_ = 0;                       // frames of the current run of late readings
  std::chrono::nanoseconds prvniZpozdeni_{0};     // lateness of its first block
  std::chrono::nanoseconds nejmensiZpozdeni_{0};  // smallest lateness in that run
};

}  // namespace tyrka::audio
