#pragma once
// The hang watchdog, armed around a call that may block the main thread (the dictation's opening of the
// microphone). When the call has not returned within the limit and no recording is at stake, it starts a
// fresh instance of the program and ends this one; the fresh one waits for this one's single-instance lock.
// The check runs as a job of the core's owner of background work, which keeps the watchdog's state alive
// until it has run; a shutdown stops its wait and then it does nothing.
//
//   HlidacZaseknuti hlidac(nahrava, 4.0, jadro.ulohy());
//   otevriMikrofon();      // may hang
//   hlidac.hotovo();       // returned in time

#include <chrono>
#include <functional>
#include <string_view>
#include <stop_token>
#include <memory>
#include <optional>
#include <string>

namespace tyrka {

namespace sys {
class Vlakna;
}

class HlidacZaseknuti final {
 public:
  struct Akce {
    // Waits the limit on the watchdog's thread; returns early when `stop` is requested.
    std::function<void(std::chrono::duration<double>, std::stop_token stop)> spi;
    // Starts the fresh instance without waiting for it; true when it started.
    std::function<bool()> spustNovou;
    // Ends this process with status 0.
    std::function<void()> ukonci;
    // Test seam: called on the watchdog's thread once the check is over (whatever it did).
    std::function<void()> poKontrole;
  };
  // The real ones: a sleep, this program's executable (/proc/self/exe) in a session of its own, _exit(0).
  static Akce vychozi();

  // Arms at once: the check is a job of `ulohy`. `nahrava`: a recording runs or is still being saved (then
  // it never acts). When the owner no longer takes jobs (the program ends) nothing is armed.
  HlidacZaseknuti(bool nahrava, double limit_s, sys::Vlakna& ulohy, Akce akce = vychozi());
  // The guarded call returned; any thread.
  void hotovo();

  // The environment variable that tells the fresh instance whose lock to wait for (the old process's id).
  static constexpr const char* kPromenna = "ZRM_PO_ZASEKNUTI";
  // In the fresh instance: the old process's id when this start is such a relaunch; the variable is removed,
  // so nothing started from here inherits it.
  static std::optional<long> poZaseknuti();
  // Starts a fresh instance of this program (its current executable) in a session of its own, told to wait
  // for this process's lock; false (logged) when it did not start. This process must end soon after. Any
  // thread. `proc` begins its log lines.
  static bool spustNovouInstanci(std::string_view proc);

 private:
  struct Stav;
  std::shared_ptr<Stav> stav_;
};

}  // namespace tyrka
