/*
 * Runs the helper program with the address as its single argument in a background job, logs a
 * time-out, a bad exit or a failed start, and passes the result on.
 */
#include "platform/sys/Prohlizec.h"

#include "platform/sys/Log.h"
#include "platform/sys/Proces.h"
#include "platform/sys/Vlakna.h"

namespace tyrka::sys {

void otevriVProhlizeci(const std::string& adresa, Vlakna& ulohy, OtevreniStranky nastaveni) {
  Prikaz p;
  p.argumenty = {nastaveni.program, adresa};
  p.limit = nastaveni.limit;
  p.uchovatVystup = false;
  // The job owns the command and the callback, so it needs nothing of the caller's after this
  // function returns.
  ulohy.spust("prohlížeč", [p = std::move(p), hotovo = std::move(nastaveni.hotovo)](std::stop_token) {
    VysledekProcesu v;
    try {
      v = spust(p);
      if (v.vyprselo)
        zapisDoLogu(p.argumenty[0] + ": stránka se neotevřela do " + std::to_string(p.limit.count()) +
                    " ms, ukončeno: " + p.argumenty[1]);
      else if (!v.uspech())
        zapisDoLogu(p.argumenty[0] + ": stránku nejde otevřít (kód " + std::to_string(v.kod) + "): " +
                    p.argumenty[1]);
    } catch (const std::exception& e) {
      v.kod = -1;
      v.chyby = e.what();
      zapisDoLogu(std::string("stránku nejde otevřít: ") + e.what());
    }
    if (hotovo) hotovo(v);
  });
}

}  // namespace tyrka::sys
