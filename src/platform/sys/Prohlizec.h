#pragma once
// Opening a page in the user's default browser: "xdg-open" by argument list, on a thread of its own and
// with a time limit, so neither a slow desktop nor a hung helper ever holds the caller.

#include <chrono>
#include <functional>
#include <string>

namespace tyrka::sys {

struct VysledekProcesu;

struct OtevreniStranky {
  // The helper that hands the address to the browser.
  std::string program = "xdg-open";
  // xdg-open returns once the desktop has taken the address; one still running after this is hung and
  // is ended (with everything it started).
  std::chrono::milliseconds limit{20000};
  // Called on the helper's thread when it has ended (or could not start: `kod` -1, `chyby` the reason).
  std::function<void(const VysledekProcesu&)> hotovo;
};

// Starts opening `adresa` and returns at once; failures are logged (without the address's query).
// Any thread.
void otevriVProhlizeci(const std::string& adresa, OtevreniStranky nastaveni = {});

}  // namespace tyrka::sys
