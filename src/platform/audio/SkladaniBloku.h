#pragma once
// Sound blocks of the length a capture asked for. The sound server hands a record stream whatever pieces
// its source produced (a null sink's or a sound card's periods, cut where the players' buffers end):
// asked for 85 ms, a stream gets pieces of 5 to 85 ms, some 20 to 45 a second. Every piece handed on costs
// a wake-up and a pass of each consumer (levels, encoder); and the level display's fall and update rate
// follow the block length. So the pieces are laid back to back into blocks of the asked length, each
// handed over the moment its last piece arrives: the newest sound is no later than before.
//
// A block's time is where its last piece puts the block's end, less the block's length: the newest piece
// carries the capture's best reading of time, and the block's last frame is never placed after that piece
// arrived. A piece that does not continue the block being gathered (the capture's timing jumped over a
// stall, or moved its times by more than a correction) ends that block early, so a time always says
// where its block lies. Pure; owner thread only.

#include <chrono>
#include <cstdint>
#include <functional>

#include "platform/media/ZvukovyBlok.h"

namespace tyrka::audio {

class SkladaniBloku final {
 public:
  using Ven = std::function<void(media::ZvukovyBlok blok)>;

  // How far a piece may lie from the end of the block being gathered and still continue it. The capture's
  // timing corrects itself by fractions of a millisecond per piece, by a few milliseconds while a stream
  // starts; a stall it jumps over is 100 ms or more. Nothing downstream tells apart times 10 ms apart.
  static constexpr std::chrono::milliseconds kTolerance{10};

  // Blocks of `snimku` frames; 0 or less hands every piece on as it comes.
  explicit SkladaniBloku(int64_t snimku = 0) : snimku_(snimku) {}

  // Takes a piece (interleaved float32, one format for the whole stream) and hands on every block it
  // completes, in order.
  void pridej(media::ZvukovyBlok kus, const Ven& ven);
  // Hands on what has been gathered as a shorter block, if anything: the end of a recording.
  void vyprazdni(const Ven& ven);
  // Forgets what has been gathered: the stream stopped.
  void zahod();

  int64_t snimkuBloku() const { return snimku_; }
  // Frames gathered and not yet handed on.
  int64_t ceka() const { return sbirany_.snimku; }

 private:
  bool navazuje(const media::ZvukovyBlok& kus) const;

  int64_t snimku_;
  media::ZvukovyBlok sbirany_;  // snimku == 0: nothing gathered
  std::chrono::nanoseconds konec_{0};  // time just after the last frame gathered, by the piece it came in
};

}  // namespace tyrka::audio
