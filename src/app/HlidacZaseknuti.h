#pragma once
// The hang watchdog, armed around a call that may block the main thread (the dictation's opening of the
// microphone). When the call has not returned within the limit and no recording is at stake, it starts a
// fresh instance of the program and ends this one; the fresh one waits for this one's single-instance lock.
// The check runs on a thread of its own, which keeps the watchdog's state alive until it has run.
//
//   HlidacZaseknuti hlidac(nahrava, 4.0);
//   otevriMikrofon();      // may hang
//   hlidac.hotovo();       // returned in time

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tyrka {

class HlidacZaseknuti final {
 public:
  struct Akce {
    // Waits the limit on the watchdog's thread.
    std::function<void(std::chrono::duration<double>)> spi;
    // Starts the fresh instance without waiting for it; true when it started.
    std::function<bool()> spustNovou;
    // Ends this process with status 0.
    std::function<void()> ukonci;
    // Test seam: called on the watchdog's thread once the check is over (whatever it did).
    std::function<void()> poKontrole;
  };
  // The real ones: a sleep, this program's executable (/proc/self/exe) in a session of its own, _exit(0).
  static Akce vychozi();

  // Arms at once. `nahrava`: a recording runs or is still being saved (then it never acts).
  HlidacZaseknuti(bool nahrava, double limit_s, Akce akce = vychozi());
  // The guarded call returned; any thread.
  void hotovo();

  // The environment variable that tells the fresh instance whose lock to wait for (the old process's id).
  static constexpr const char* kPromenna = "ZRM_PO_ZASEKNUTI";
  // In the fresh instance: the old process's id when this start is such a relaunch; the variable is removed,
  // so nothing started from here inherits it.
  static std::optional<long> poZaseknuti();

 private:
  struct Stav;
  std::shared_ptr<Stav> stav_;
};

}  // namespace tyrka
