#pragma once
// Launch at login on a Linux desktop: an XDG autostart entry "zrm-tyrka.desktop" in the user's autostart
// folder ($XDG_CONFIG_HOME/autostart, else ~/.config/autostart). It is written once, at the first launch,
// and that is remembered in the setting "spusteniPriPrihlaseni"; an entry the user removed afterwards stays
// removed. Only an installed bundle registers (update/Balicek.h, jeNainstalovany): a development run from a
// build folder leaves the user's login alone. The entry names the program of the bundle under its current
// name (an update swaps that folder in place, a rename gives it that name) and says TryExec, so an entry
// left behind by an uninstall starts nothing. Failures are silent (the launch goes on). Main thread.

#include <filesystem>
#include <optional>
#include <string>

namespace tyrka {

namespace klic {
inline constexpr std::string_view spusteniPriPrihlaseni = "spusteniPriPrihlaseni";  // Boolean, not yet
}

class SpusteniPriPrihlaseni final {
 public:
  SpusteniPriPrihlaseni() = delete;

  // The autostart entry's path for the current user.
  static std::filesystem::path soubor();
  // The entry's text for the program at `program` (quoted as the desktop-entry format wants).
  static std::string obsah(const std::filesystem::path& program);
  // Registers the entry unless that was done before; returns whether it wrote the entry now.
  static bool zaregistruj(const std::filesystem::path& program);
  // The same for the running program's bundle (nothing outside a bundle): only when it is installed.
  static bool zaregistrujBalicek(const std::optional<std::filesystem::path>& balicek);
};

}  // namespace tyrka
