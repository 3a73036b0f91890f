#pragma once
// The dictation key, heard system-wide: raw key events (XInput2) selected on the root window, so every
// application still receives the key as usual. A thread of its own ("fn klávesa") reads them and passes on
// only what the dictation needs: presses and releases of the chosen key and, while that key is held, the
// bare fact that another key went down (never which one). Nothing else is queued or logged.

#include "platform/sys/Zivotnost.h"

#include <functional>
#include <memory>
#include <optional>

namespace tyrka::input {

enum class Modifikator { levyAlt };

struct UdalostKlavesy {
  enum class Druh { stisk, pusteni, jina };
  Druh druh = Druh::stisk;
  double cas_s = 0;  // when the event was read, on the host clock (steady_clock) in seconds
};

class PoslechKlavesy final : public sys::VlastnikVlaken {
 public:
  // Asked at every event on the listener's thread: the key to pass on, or nothing (all events dropped).
  using Volba = std::function<std::optional<Modifikator>()>;
  // Receives the events on the listener's thread: hand them over and return.
  using NaUdalost = std::function<void(UdalostKlavesy)>;

  PoslechKlavesy(Volba volba, NaUdalost naUdalost);
  // Stops the thread and closes its display connection.
  ~PoslechKlavesy() override;
  PoslechKlavesy(const PoslechKlavesy&) = delete;
  PoslechKlavesy& operator=(const PoslechKlavesy&) = delete;

  // Opens its own display connection and starts the thread. False (nothing runs) without a display or
  // without XInput 2. Call once; any thread.
  bool spust();

  // ---- the owner's steps of the listener's thread (sys::VlastnikVlaken); any thread ----
  std::string nazevVlastnika() const override { return "poslech klávesy"; }
  // No event is passed on any more and spust() starts nothing.
  void zastavPrijem() override;
  // Wakes the thread to leave.
  void pozadejZastaveni() override;
  // True once the thread has left (and is joined), or when it never ran.
  bool pockej(Hodiny::time_point termin) override;

 private:
  struct Stav;
  std::unique_ptr<Stav> s_;
};

}  // namespace tyrka::input
