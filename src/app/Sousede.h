#pragma once
// Entry points of the components the application's core calls at launch and while it runs that live in
// subsystems still to come (the main window, the updater, the logout). Each default records its call in the log
// (once per entry point, so the periodic ones do not flood it) and through `zaznam`, so the launch can be
// traced. A subsystem that lands becomes an owned service of the core (or a screen of Zobrazeni) and its
// entries leave this struct (see app/Jadro.h). Main thread only.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tyrka {


struct Sousede {
  using Cesta = std::filesystem::path;

  // Every call of a default entry point, with its name ("Prejmenovani.zkus", …).
  std::function<void(std::string_view)> zaznam;

  std::function<bool()> prejmenuj;                     // bundle rename; true: the application quits
  std::function<void()> spustAktualizace;              // the update schedule
  std::function<void()> nainstalujHlidace;             // the update watcher's login service
  // The update check now; the answer (one sentence) comes back on the main thread.
  std::function<void(std::function<void(const std::string&)>)> aktualizujTed;

  // Every entry point set to its recording default.
  static Sousede vychozi(std::function<void(std::string_view)> zaznam = {});
};

}  // namespace tyrka
