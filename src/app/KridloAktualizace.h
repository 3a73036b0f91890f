#pragma once
// The update wing: the self-update service (rename at launch, schedule, watcher, the user's check) when the
// program asked for it, otherwise the recorded entries of `Sousede` (tests that trace the launch). Main thread.
//
//   KridloAktualizace aktualizace({.casovace = &casovace, .muzeTed = …, .ukonci = …, .zapnuto = true});
//   if (aktualizace.prejmenuj()) return;   // launch step 1

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Sluzba.h"
#include "app/Sousede.h"

namespace tyrka {

class Casovace;
class SluzbaAktualizaci;

class KridloAktualizace final {
 public:
  struct Zavislosti {
    Casovace* casovace = nullptr;
    std::vector<std::string> argumenty;
    // True when installing may start now (nothing recorded or dictated, no stop countdown). Any thread.
    std::function<bool()> muzeTed;
    // The ordered quit (the swap helper then takes over).
    std::function<void()> ukonci;
    // The real self-update; false: the entries of `sousede`.
    bool zapnuto = false;
    Sousede sousede = Sousede::vychozi();
    // The service the wing's components talk to (composed once by the core).
    SluzbaTyrky sluzba;
  };

  explicit KridloAktualizace(Zavislosti z);
  ~KridloAktualizace();
  KridloAktualizace(const KridloAktualizace&) = delete;
  KridloAktualizace& operator=(const KridloAktualizace&) = delete;

  // Launch step 1: true when the program quits for the bundle rename.
  bool prejmenuj();
  void spust();              // step 21: the schedule
  void nainstalujHlidace();  // step 31
  void poZobrazeniListy();   // step 25: a finished swap's leftovers go
  // The user's check; the sentence comes back on the main thread.
  void zkontrolujTed(std::function<void(const std::string&)> odpoved);

 private:
  Zavislosti z_;
  std::unique_ptr<SluzbaAktualizaci> sluzba_;
};

}  // namespace tyrka
