#pragma once
// One kind of sound capture: a source recorded as timed blocks. Backends: PulseMikrofon (a
// microphone), PulseZvukPocitace (the computer's sound); tests may put a generated source in
// their place.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "platform/media/ZvukovyBlok.h"

namespace tyrka::audio {

// How to record. Blocks are always float32, interleaved.
struct ParametryZaznamu {
  int frekvence_hz = 48000;
  // 0: the source's own channel count (a multi-channel microphone keeps its channels, the
  // computer sound the channels of the output). 1 or 2: the server mixes to that.
  int kanaly = 0;
  // Length of the blocks the server hands over, and so their delay.
  std::chrono::milliseconds fragment_ms{20};
  // How long a start or a move may wait for the server.
  std::chrono::milliseconds limit_ms{3000};
};

// What a running capture records.
struct FormatZaznamu {
  int frekvence_hz = 0;
  int kanaly = 0;
  std::string zdroj;  // the server's name of the source recorded now
};

class ZdrojZvuku {
 public:
  // Receives every block; `cas` of the block is the host-clock time of its first frame,
  // corrected for the source's latency. Runs on the capture's own thread: hand the block over
  // and return quickly; never call spust/zastav/presunNa of the same capture from it.
  using NaBlok = std::function<void(media::ZvukovyBlok blok)>;
  // Receives the reason once when a running capture ends without zastav(): the server went away,
  // the source was removed. Same thread as NaBlok.
  using NaChybu = std::function<void(const std::string& text)>;

  virtual ~ZdrojZvuku() = default;

  // Starts recording; returns when the server has started the stream. A running capture is
  // stopped first. Throws ChybaZvuku (no server, no such source, time-out). Any thread but the
  // capture's own; blocks up to the limit of the parameters.
  virtual void spust(NaBlok naBlok, NaChybu naChybu) = 0;

  // Stops; no callback runs after it returns. Does not wait for the server. Any thread but the
  // capture's own.
  virtual void zastav() = 0;

  // Stops at the end of a recording: first hands over the sound captured up to this call that is still
  // on its way from the server (it comes with the next block, at most a block's length later), then as
  // zastav(). A capture that delivers nothing in that time is stopped all the same. Any thread but the
  // capture's own; blocks for up to about two block lengths. Without a server in between: zastav().
  virtual void dokonci() { zastav(); }

  // Recording now (started and not failed). Any thread.
  virtual bool bezi() const = 0;

  // Moves the running capture to another source by its server name; blocks keep coming in the
  // same format. Throws ChybaZvuku when not running or the server refuses. Any thread but the
  // capture's own; blocks up to the limit.
  virtual void presunNa(const std::string& zdroj) = 0;

  // Format and source of the running (or last) capture. Any thread.
  virtual FormatZaznamu format() const = 0;

  // Host-clock time at which the last block arrived; nothing before the first. A source that
  // stalls (suspended, unplugged) delivers no blocks, and this stops moving. Any thread.
  virtual std::optional<std::chrono::steady_clock::time_point> posledniBlok() const = 0;
};

}  // namespace tyrka::audio
