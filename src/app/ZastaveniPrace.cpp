#include "app/ZastaveniPrace.h"

#include <cstdio>
#include <cstdlib>

#include "platform/sys/Log.h"

namespace tyrka {

ZastaveniPrace::ZastaveniPrace(Zavislosti z) : z_(std::move(z)) {
  if (!z_.ukonciProces)
    z_.ukonciProces = [](int stav) {
      std::fflush(nullptr);
      std::_Exit(stav);
    };
}

std::vector<std::string> ZastaveniPrace::zastav() {
  return poradi_.zastav(std::chrono::steady_clock::now() + z_.lhuta);
}

void ZastaveniPrace::ukonci(int stav) {
  const auto zbyva = zastav();
  if (!zbyva.empty()) {
    std::string text;
    for (const auto& nazev : zbyva) {
      if (nazev != z_.nazevUloh) {
        text += " " + nazev;
        continue;
      }
      if (z_.beziciUlohy)
        for (const auto& uloha : z_.beziciUlohy()) text += " „" + uloha + "“";
    }
    zapisDoLogu("ukončení: práce se nezastavila do " + std::to_string(z_.lhuta.count()) + " ms (" + text +
                "), program končí bez ní");
    // What still runs uses the services: the process ends without destroying them.
    z_.ukonciProces(stav);
    return;
  }
  zapisDoLogu("ukončení: hotovo");
  if (z_.ukonciSmycku) z_.ukonciSmycku(stav);
}

}  // namespace tyrka
