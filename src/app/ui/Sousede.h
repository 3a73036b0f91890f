#pragma once
// Entry points of the components the application calls at launch and while it runs that live in
// subsystems still to come (the main window, the updater, the cleaning catch-up, the cleanup, the menus, organisations). Each
// default records its call in the log (once per entry point, so the periodic ones do not flood it) and
// through `zaznam`, so the launch can be traced; the application replaces an entry point as soon as its
// component exists. Main thread only.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QMenu;

namespace tyrka {

struct Sousede {
  using Cesta = std::filesystem::path;

  // Every call of a default entry point, with its name ("Prejmenovani.zkus", …).
  std::function<void(std::string_view)> zaznam;

  std::function<bool()> prejmenuj;                     // bundle rename; true: the application quits
  std::function<void()> nabidniPrihlaseni;             // main window with the login
  std::function<void(int64_t)> otevriPruvodce;         // main window with the onboarding at a step
  std::function<void()> hlavniMenu;                    // the application's main menu
  std::function<std::unique_ptr<QMenu>()> menu;        // the bar's context menu
  std::function<void()> nactiOrganizace;
  std::function<void()> dohonCisteni;                  // the cleaning catch-up
  std::function<void()> spustAktualizace;              // the update schedule
  std::function<void()> kontrolaUklidu;                // the cleanup check
  std::function<void()> nainstalujHlidace;             // the update watcher's login service
  std::function<void(const Cesta&)> ukazVKnihovne;     // main window with a recording selected
  std::function<void()> ukazHlavniOkno;                // main window (a second start of the program)

  // Every entry point set to its recording default.
  static Sousede vychozi(std::function<void(std::string_view)> zaznam = {});
};

}  // namespace tyrka
