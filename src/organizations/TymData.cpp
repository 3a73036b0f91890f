#include "organizations/TymData.h"

#include "base/AktivniOrg.h"

namespace tyrka {

TymData::TymData() : TymData(Zavislosti{}) {}

TymData::TymData(Zavislosti z) : z_(std::move(z)), ulohy_("tym", z_.naPozadi) {
  if (!z_.zavolej) z_.zavolej = vychoziVolaniOrg(z_.sluzba);
  if (!z_.hodiny) z_.hodiny = [] { return std::chrono::steady_clock::now(); };
  if (!z_.aktivniOrg) z_.aktivniOrg = [] { return AktivniOrg::id(); };
}

TymData::~TymData() = default;

void TymData::nacti(bool hned) {
  const auto ted = z_.hodiny();
  if (!hned && posledni_ && ted - *posledni_ <= kStraz) return;
  posledni_ = ted;  // before anything is sent, so a failed load counts too
  const auto org = z_.aktivniOrg();
  const uint64_t cislo = ++nacteni_;
  auto zavolej = z_.zavolej;
  ulohy_.spust<OrgApi::Vysledek>(
      [zavolej](std::stop_token st) { return zavolej(PozadavekOrg{net::Metoda::get, {"api", "org", "nahravky"}}, st); },
      [this, org, cislo](OrgApi::Vysledek v) { poNacteni(org, cislo, std::move(v)); });
}

void TymData::poNacteni(const std::optional<std::string>& org, uint64_t cislo, OrgApi::Vysledek v) {
  // An answer for an organisation no longer active changes nothing; nor does one to a load that a later load
  // has overtaken (the loads run side by side, so an older answer can come last and would bring back what
  // the newer one replaced).
  if (z_.aktivniOrg() != org || cislo != nacteni_) return;
  if (!v.jeUspech()) {
    chyba_ = v.chyba().zprava;
  } else if (auto seznam = TymNahravka::seznamZOdpovedi(v.telo())) {
    nahravky_ = std::move(*seznam);
    chyba_.reset();
  } else {
    chyba_ = std::string(kNecitelna);
  }
  nacteno_ = true;
  emit zmeneno();
}

void TymData::vyprazdni() {
  nahravky_.clear();
  nacteno_ = false;
  emit zmeneno();
}

void TymData::nastavNahled(std::vector<TymNahravka> nahravky) {
  nahravky_ = std::move(nahravky);
  nacteno_ = true;
  emit zmeneno();
}

}  // namespace tyrka
