#pragma once
// Recording-only mode: on while signed in and a calls page address is stored ("hovoryUrl"). The account
// status turns it on or off as the service says; signing out turns it off.

#include <optional>
#include <string>
#include <string_view>

#include "base/Nastaveni.h"

namespace tyrka {

namespace sys {
class Vlakna;
}

class JenNahravani final {
 public:
  // The notice posted (on the main thread) whenever the stored calls address changes.
  static constexpr std::string_view zmena = zmenaJenNahravani;

  // Stores the calls address, or removes it for nothing or an address that does not begin with
  // "https://"; logs and posts `zmena` only when the stored value changes. Any thread.
  static void nastav(const std::optional<std::string>& adresa);

  // The calls page: the stored address while a login token exists and the address is a valid https
  // address; nothing otherwise. Any thread.
  static std::optional<std::string> hovory();
  static bool aktivni();

  // Opens the calls page in the default browser (sys::otevriVProhlizeci, a job of `ulohy`: never blocks,
  // time-limited); does nothing without one. Any thread.
  static void otevri(sys::Vlakna& ulohy);

  JenNahravani() = delete;
};

}  // namespace tyrka
