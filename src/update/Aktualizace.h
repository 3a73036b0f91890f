#pragma once
// The running program's updater: at fixed moments it asks the service for a newer build, lets the download
// verify it (StazeniAktualizace), keeps the verified bundle ready and installs it at the first moment when
// nothing is recorded or dictated: it starts the swap helper, which waits for the program to end, and quits
// the program. The user can ask for a check from the bar's menu or the web library and gets one Czech
// sentence back.
//
// State lives on the main thread; the network work runs on the updater's own worker thread, which it stops
// and joins when it goes. Its neighbours (timers, the hop to the main thread, the service, the helper, the
// application's quit) come in through Zavislosti, so that a test drives the schedule on a fake clock.

#include "base/Sluzba.h"
#include "platform/sys/Vlakna.h"
#include "platform/sys/Zivotnost.h"
#include "update/StazeniAktualizace.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <thread>

namespace tyrka {

class Aktualizace final : public sys::VlastnikVlaken {
 public:
  using Cesta = std::filesystem::path;
  using Prace = std::function<void()>;

  struct Zavislosti {
    // Timers on the main thread: once after a while / every interval.
    std::function<void(std::chrono::milliseconds, Prace)> jednou;
    std::function<void(std::chrono::milliseconds, Prace)> opakovane;
    // Registers work to run (on the main thread) each time the computer wakes from sleep.
    std::function<void(Prace)> priProbuzeni;
    // Runs work later on the main thread.
    std::function<void(Prace)> naHlavnim;
    std::function<std::optional<std::string>()> token;
    std::function<std::chrono::system_clock::time_point()> ted;
    // Blocking, on the worker: the service's build; the whole download with its checks.
    std::function<std::optional<std::int64_t>(const std::string& token, std::stop_token)> verzeNaSluzbe;
    std::function<VysledekStazeni(const std::string& token, std::stop_token)> stahni;
    // Whether this build has a key to check updates against; without one nothing is ever installed, and the
    // user's check says so instead of a failed download. Empty: it has one.
    std::function<bool()> maKlic;
    // Blocking, on the worker: starts the swap of the ready bundle after this process ends; the cancel
    // action when it runs, an empty function when it could not start.
    std::function<std::function<void()>(const Cesta& nova)> spustVymenu;
    // Quits the application (main thread); the swap helper takes over once the process has ended.
    Prace ukonci;
    std::int64_t vlastniVerze = 0;
  };

  // The real neighbours for the running program: Qt-free parts only; the application adds timers, the main
  // thread hop, the wake notice and the quit.
  static Zavislosti skutecne(const Cesta& balicek, const SluzbaTyrky& sluzba);

  explicit Aktualizace(Zavislosti z);
  ~Aktualizace() override;  // main thread; stops and joins the worker
  Aktualizace(const Aktualizace&) = delete;
  Aktualizace& operator=(const Aktualizace&) = delete;

  // Gate: whether installing may start now. The application sets it before spust(); always true by default.
  std::function<bool()> muzeTed = [] { return true; };

  // Main thread. Installs the schedule: a check 120 s from now, every 1800 s and 60 s after each wake; a
  // 30-s tick that checks every 300 s while the own build is below the service's minimum and no bundle is
  // ready, and that tries to install a ready bundle.
  void spust();
  // Main thread. The silent check; nothing is shown.
  void zkontroluj();
  // Main thread. The user's check; `odpoved` gets exactly one sentence, on the main thread.
  void zkontrolujTed(std::function<void(const std::string&)> odpoved);
  // Main thread. Installs the ready bundle when the gate allows.
  void zkusVymenit();

  bool bezi() const { return bezi_; }
  // A check or the start of a swap is under way on the worker (its result not yet handed over).
  bool zaneprazdnena() const { return bezi_ || vymenaBezi_; }
  const std::optional<Cesta>& pripravena() const { return pripravena_; }

  // ---- the owner's steps of the worker (sys::VlastnikVlaken); any thread ----
  std::string nazevVlastnika() const override { return "aktualizace"; }
  // No check or swap starts on the worker any more.
  void zastavPrijem() override { prace_.zastavPrijem(); }
  // The running download is asked to stop (its requests are cancelled).
  void pozadejZastaveni() override { prace_.pozadejZastaveni(); }
  bool pockej(Hodiny::time_point termin) override { return prace_.pockej(termin); }
  std::int64_t minimalni() const { return minimalni_; }

 private:
  void naPozadi(std::function<void(std::stop_token)> prace);
  void tik();

  Zavislosti z_;
  bool bezi_ = false;
  bool vymenaBezi_ = false;
  bool konci_ = false;
  std::optional<Cesta> pripravena_;
  std::int64_t minimalni_ = 0;
  std::int64_t tiky_ = 0;
  std::optional<std::chrono::system_clock::time_point> odlozenoDo_;
  std::shared_ptr<bool> zije_ = std::make_shared<bool>(true);
  sys::Vlakna prace_{"aktualizace"};  // last: stopped and joined before the rest goes
};

}  // namespace tyrka
