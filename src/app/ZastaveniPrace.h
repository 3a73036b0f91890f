#pragma once
// The end of the program's background work at quit: the owners of threads of every wing, in the order the core
// built them, stopped in reverse order under one deadline (sys::PoradiZastaveni). When all ended, the log says
// so and the event loop ends; when one did not, the log names it and the process ends at once without
// destroying what the work still uses (everything it had written is in files, the next launch takes the rest).
// Main thread.
//
//   ZastaveniPrace konec({.lhuta = 5s, .ukonciSmycku = …});
//   konec.pridej(ulohy);  kridlo.pridejVlastniky(konec);
//   konec.ukonci(0);

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/sys/Zivotnost.h"

namespace tyrka {

class ZastaveniPrace final {
 public:
  struct Zavislosti {
    // How long the owners are waited for once asked to stop.
    std::chrono::milliseconds lhuta{5000};
    // The owner of the core's named jobs: in the log a running one is named by its jobs ("„odhlášení“").
    std::string nazevUloh;
    std::function<std::vector<std::string>()> beziciUlohy;
    // Ends the event loop with the exit status (all stopped).
    std::function<void(int)> ukonciSmycku;
    // Ends the process at once with the exit status (something still runs). Default: std::_Exit after the
    // streams are flushed.
    std::function<void(int)> ukonciProces;
  };

  explicit ZastaveniPrace(Zavislosti z);

  // An owner, in the order of building; it must outlive this list's last stop.
  void pridej(sys::VlastnikVlaken& vlastnik) { poradi_.pridej(vlastnik); }
  void pridej(std::shared_ptr<sys::VlastnikVlaken> vlastnik) { poradi_.pridej(std::move(vlastnik)); }

  // Every owner stopped under the deadline; then the loop ends, or the process when something still runs.
  void ukonci(int stav);
  // The same stop without ending anything (the core's destructor after no ordered shutdown): the names of
  // the owners still running.
  std::vector<std::string> zastav();

 private:
  Zavislosti z_;
  sys::PoradiZastaveni poradi_;
};

}  // namespace tyrka
