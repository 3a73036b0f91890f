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
  // reading the block counts as just captured (its age is its own length). `stariPodleServeru` is the
  // age by the server's account of the stream (stariPodleServeru()): when it puts a late block where
  // the times expect it, the lateness is a held-up delivery of sound the stream still had, not a
  // stall, and the times keep to the count. Owner thread only.
  std::chrono::nanoseconds oznac(std::chrono::nanoseconds prijato, std::optional<std::chrono::nanoseconds> stari,
                                 int64_t snimku,
                                 std::optional<std::chrono::nanoseconds> stariPodleServeru = std::nullopt);

  // Forget the anchor (a new stream).
  void vynuluj();

  // The server's own account of a record stream: at the wall-clock time `cas` it had put `zapsano` bytes
  // into the stream, the newest of them captured `zdrojova` before (the source's own buffering).
  struct UcetServeru {
    std::chrono::system_clock::time_point cas;
    int64_t zapsano = 0;
    std::chrono::nanoseconds zdrojova{0};
  };
  // How long before the wall-clock time `ted` the frame at byte `pozice` of the stream was captured, by
  // that account. A consumer that was held up reads old sound: its age comes from where it lies in the
  // stream, whatever the delivery did. Only a stream that itself lost time (the source stalled, the
  // server dropped what it could not hold) shows a later time in the next account. Nothing before the
  // stream had produced anything (an account of 0 bytes says nothing about when its first byte came).
  // Used to tell a stall from a late delivery only: a source that the server fills ahead of time (a
  // virtual device) makes the account's ages a little too old to place sound by.
  static std::optional<std::chrono::nanoseconds> stariPodleServeru(const UcetServeru& ucet, int64_t pozice,
                                                                   std::chrono::system_clock::time_point ted,
                                                                   int64_t bajtuZaSekundu);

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
