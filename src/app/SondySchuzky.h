#pragma once
// The questions meeting detection asks of this computer: the sound server for the microphone and the
// applications recording from it, the X window list for the CRM's own call recording. Every failure
// (no sound server, no display) answers "no". Each question blocks for a few round trips, and a stalled
// server blocks it for as long as it stalls: they are asked only on the probes' own queue.
//
// SondySchuzky asks all three there and publishes the answers; the once-a-second tick on the main thread
// reads the last published answer and asks for a fresh one, and never waits for it.

#include "platform/sys/Zivotnost.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tyrka {

namespace sys {
class Fronta;
}

// The default input is being recorded from by any process (ours included). Blocks.
bool mikrofonPouzivan();

// The entry of the list of call applications that records from an input now (our own streams excluded).
// Blocks.
std::optional<std::string> hovorovaAplikaceSMikrofonem();

// Some on-screen window shows the CRM recording the call itself. Blocks.
bool crmNahravaHovor();
// The title test of crmNahravaHovor: a title holding both "⏺ Nahrávám" and "ZRM CRM".
bool crmNahravaVOknech(const std::vector<std::string>& titulky);

class SondySchuzky final : public sys::VlastnikVlaken {
 public:
  // The answers of one round.
  struct Odpovedi {
    bool mikrofonPouzivan = false;
    std::optional<std::string> hovorovaAplikace;
    bool crmNahrava = false;
  };
  // The questions; empty members ask the computer (the functions above).
  struct Otazky {
    std::function<bool()> mikrofonPouzivan;
    std::function<std::optional<std::string>()> hovorovaAplikace;
    std::function<bool()> crmNahrava;
    // Asked on the probes' queue after each round (the recorder's watch of a recorded window).
    std::function<void()> poKole;
  };

  explicit SondySchuzky(Otazky otazky = {});
  // Waits for a round still running (the queue is closed; a stalled server holds it until it answers).
  ~SondySchuzky() override;
  SondySchuzky(const SondySchuzky&) = delete;
  SondySchuzky& operator=(const SondySchuzky&) = delete;

  // Asks for a fresh round unless one is still waiting or running; returns at once. Any thread.
  void obnov();
  // The answers of the last finished round (all "no" before the first). Any thread; never blocks.
  Odpovedi posledni() const;
  // Rounds finished so far. Any thread.
  long kol() const;

  // ---- the owner's steps of the probes' queue (sys::VlastnikVlaken); any thread ----
  std::string nazevVlastnika() const override { return "sondy schůzky"; }
  // obnov() asks nothing more; a round already asked still runs.
  void zastavPrijem() override;
  // A question to a server cannot be cut short: the round ends when the server answers.
  void pozadejZastaveni() override;
  bool pockej(Hodiny::time_point termin) override;

 private:
  Otazky o_;
  mutable std::mutex zamek_;
  Odpovedi posledni_;
  long kol_ = 0;
  bool ceka_ = false;
  std::unique_ptr<sys::Fronta> fronta_;  // last: destroyed first
};

}  // namespace tyrka
