#include "app/UklidNahravek.h"

#include <memory>

#include "base/Nastaveni.h"

namespace tyrka {

bool UklidNahravek::jeCasNaUklid() const {
  if (!automatickyUklid()) return false;
  if (o_.ted() - posledniUklid() <= kDen) return false;
  return !o_.zaneprazdneno() && !bezi_;
}

void UklidNahravek::uklidKdyzJeCas() {
  if (jeCasNaUklid()) uklid(false);
}

void UklidNahravek::uklid(bool rucne) {
  if (bezi_) return;
  bezi_ = true;
  o_.zverejniBezi(true);
  auto smazane = std::make_shared<std::vector<Smazany>>();
  o_.naPozadi([this, smazane, ted = o_.ted()] { *smazane = o_.proved(ted); },
              [this, smazane, rucne] {
                bezi_ = false;
                o_.zverejniBezi(false);
                nastavPosledniUklid(o_.ted());
                if (!rucne) return;
                int64_t celkem = 0;
                for (const auto& s : *smazane) celkem += s.velikost;
                std::string hlaska = smazane->empty() ? "Není co uklízet" : "Uvolněno " + o_.lidsky(celkem);
                if (const auto volne = o_.volneMisto()) hlaska += " · volných " + o_.lidsky(*volne);
                o_.zverejniHlasku(hlaska);
              });
}

}  // namespace tyrka
