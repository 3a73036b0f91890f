#include "platform/sys/Zivotnost.h"

namespace tyrka::sys {

void PoradiZastaveni::pridej(VlastnikVlaken& vlastnik) { vlastnici_.push_back(&vlastnik); }

void PoradiZastaveni::pridej(std::shared_ptr<VlastnikVlaken> vlastnik) {
  if (!vlastnik) return;
  vlastnici_.push_back(vlastnik.get());
  drzene_.push_back(std::move(vlastnik));
}

void PoradiZastaveni::zastavPrijem() {
  for (auto it = vlastnici_.rbegin(); it != vlastnici_.rend(); ++it) (*it)->zastavPrijem();
}

std::vector<std::string> PoradiZastaveni::zastav(VlastnikVlaken::Hodiny::time_point termin) {
  zastavPrijem();
  // Everything is asked before anything is waited for: a slow owner does not eat the others' time.
  for (auto it = vlastnici_.rbegin(); it != vlastnici_.rend(); ++it) (*it)->pozadejZastaveni();
  std::vector<std::string> zbyva;
  for (auto it = vlastnici_.rbegin(); it != vlastnici_.rend(); ++it)
    if (!(*it)->pockej(termin)) zbyva.push_back((*it)->nazevVlastnika());
  return zbyva;
}

}  // namespace tyrka::sys
