#pragma once
// The update watcher: a user may keep the program closed for days, and the watcher installs new builds
// meanwhile. A systemd user service and timer "cz.zubrovnik.tyrka.hlidac" start the bundle's own program
// with "--hlidac" at login and every 1800 s, at low priority, its output appended to the watcher log
// "~/Library/Logs/ZRMTyrka-hlidac.log". In that mode spust() runs headless: when the bar is not running (its
// one-instance lock is free) and a login token exists, it downloads and verifies an update exactly as the bar
// would, swaps the bundle without starting it, prints one line and exits.

#include "base/Sluzba.h"
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace tyrka {

class HlidacAktualizaci final {
 public:
  HlidacAktualizaci() = delete;

  // Runs `systemctl` with these arguments (found through PATH); its exit status, -1 when it did not run.
  using Systemctl = std::function<int(const std::vector<std::string>& argumenty)>;

  static constexpr std::string_view jmeno = "cz.zubrovnik.tyrka.hlidac";

  // "$XDG_CONFIG_HOME/systemd/user" (else "~/.config/systemd/user"); the unit files' folder.
  static std::filesystem::path slozkaJednotek();
  static std::filesystem::path logHlidace();  // "~/Library/Logs/ZRMTyrka-hlidac.log"
  // The service's and the timer's text for a bundle.
  static std::string obsahSluzby(const std::filesystem::path& balicek);
  static std::string obsahCasovace();
  // The real runner: "systemctl" through PATH, 30 s at most, ended early by a stop request.
  static int systemctl(const std::vector<std::string>& argumenty, std::stop_token stop = {});

  // Writes or refreshes the unit files and loads them, for an installed bundle only (jeNainstalovany). Unchanged files that are enabled: only the
  // "is-enabled" query runs. Reports nothing; failures end it silently. Blocking.
  static void nainstaluj(const std::filesystem::path& balicek,
                         const Systemctl& systemctl = [](const std::vector<std::string>& a) { return HlidacAktualizaci::systemctl(a); });

  // The "--hlidac" mode against `sluzba`: returns the process's exit status (0, or 1 when a swap failed).
  static int spust(const SluzbaTyrky& sluzba);

  // The watcher's line: "<UTC time> hlídač <build>: <text>".
  static std::string radek(std::int64_t verze, std::string_view text);
};

}  // namespace tyrka
