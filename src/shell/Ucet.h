#pragma once
// The account status ("api/ja") and the switches the service decides per account: meetings written as
// one movie uploaded while it grows, cleaning and transcription during calls (stored and logged only),
// the library showing only what the service holds, and recording-only mode with its calls page.

#include "base/Sluzba.h"
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/Nastaveni.h"
#include "base/JenNahravani.h"  // the recording-only mode these switches turn on

namespace tyrka {

namespace sys {
class Vlakna;
}

class Ucet final {
 public:
  // How one refresh ended.
  enum class Vysledek {
    bezTokenu,       // not signed in: nothing sent
    prilisBrzy,      // an unforced refresh within 20 s of the last one let through: nothing sent
    chybaSite,       // no answer
    neplatnaOdpoved, // status other than 200, or a body that is not a JSON object
    zastarala,       // a reply to an older request, arriving after a newer one was applied
    pouzito,         // the switches were applied
  };

  // Refreshes the switches from `sluzba` (its address, its token now) in the background (a job of `ulohy`);
  // returns at once. `hned` skips the 20-second guard. Several may be in flight at once. Any thread.
  static void over(const SluzbaTyrky& sluzba, bool hned, sys::Vlakna& ulohy);

  // The same refresh, blocking on the calling thread. Never the main thread. Any other thread.
  static Vysledek overTed(const SluzbaTyrky& sluzba, bool hned);

  // Test seams: the clock of the 20-second guard, and a return to the state at start-up (no refresh
  // let through yet, no reply applied). Any thread.
  using Hodiny = std::function<std::chrono::steady_clock::time_point()>;
  static void nastavHodiny(Hodiny hodiny);  // empty = the steady clock
  static void obnovProTesty();

  static constexpr std::chrono::seconds kStraz{20};
  static constexpr double kCasovyLimit_s = 20.0;

  Ucet() = delete;
};

// The three Boolean switches: each is stored only when it changes, with one log line
// ("<label>zapnuto (server /api/ja)" / "vypnuto"). Any thread.
class NovaCesta final {
 public:
  static void nastav(bool zapnuto);              // "novaCestaSchuzek"
  static void nastavCisteniZive(bool zapnuto);   // "cisteniZiveSchuzek"
  static void nastavJedenZaznam(bool zapnuto);   // "jedenZaznamKnihovny"
  NovaCesta() = delete;
};

}  // namespace tyrka
