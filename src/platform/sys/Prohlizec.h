#pragma once
// Opening a page in the user's default browser: "xdg-open" by argument list, as a job of the caller's owner of
// background work and with a time limit, so neither a slow desktop nor a hung helper ever holds the caller.

#include <chrono>
#include <functional>
#include <string>

namespace tyrka::sys {

struct VysledekProcesu;
class Vlakna;

struct OtevreniStranky {
  // The helper that hands the address to the browser.
  std::string program = "xdg-open";
  // xdg-open returns once the desktop has taken the address; one still running after this is hung and
  // is ended (with everything it started).
  std::chrono::milliseconds limit{20000};
  // Called on the helper's thread when it has ended (or could not start: `kod` -1, `chyby` the reason).
  std::function<void(const VysledekProcesu&)> hotovo;
};

// Starts opening `adresa` as a job of `ulohy` and returns at once; failures are logged (without the address's
// query). Nothing happens once `ulohy` takes no more jobs. Any thread.
void otevriVProhlizeci(const std::string& adresa, Vlakna& ulohy, OtevreniStranky nastaveni = {});

}  // namespace tyrka::sys
