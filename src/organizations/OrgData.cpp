#include "organizations/OrgData.h"

#include "base/AktivniOrg.h"
#include "organizations/PravaOrg.h"

namespace tyrka {

namespace {

// Blanks, tabs and line ends at both ends go.
std::string orizni(const std::string& text) {
  const auto zacatek = text.find_first_not_of(" \t\r\n\v\f");
  if (zacatek == std::string::npos) return {};
  const auto konec = text.find_last_not_of(" \t\r\n\v\f");
  return text.substr(zacatek, konec - zacatek + 1);
}

}  // namespace

OrgData::OrgData() : OrgData(Zavislosti{}) {}

OrgData::OrgData(Zavislosti zavislosti, QObject* rodic)
    : QObject(rodic), z_(std::move(zavislosti)), ulohy_("sprava organizace", z_.naPozadi) {
  if (!z_.zavolej) {
    z_.zavolej = [sluzba = z_.sluzba](net::Metoda metoda, const std::vector<std::string>& cesta,
                    const std::optional<nlohmann::json>& telo, std::stop_token stop) {
      OrgApi::Volby volby;
      volby.zastaveni = std::move(stop);
      return OrgApi::zavolej(sluzba, metoda, cesta, telo, {}, volby);
    };
  }
  if (!z_.sbernice) z_.sbernice = &sys::Sbernice::sdilena();
  odber_ = z_.sbernice->prihlas(std::string(AktivniOrg::zmena), [this](const nlohmann::json&) { poSmeneOrg(); });
}

OrgData::~OrgData() = default;

void OrgData::nastavNovyEmail(std::string email) {
  if (novyEmail_ == email) return;
  novyEmail_ = std::move(email);
  emit zmeneno();
}

bool OrgData::spravce() const { return stav_ && PravaOrg::spravce(*stav_); }

bool OrgData::jsemVlastnik() const { return stav_ && PravaOrg::jsemVlastnik(*stav_); }

bool OrgData::platne(std::uint64_t epocha, std::uint64_t cislo) {
  if (epocha != epocha_ || cislo <= pouzito_) return false;
  pouzito_ = cislo;
  return true;
}

void OrgData::poSmeneOrg() {
  // Whatever is still on its way belongs to the former organisation.
  ++epocha_;
  stav_.reset();
  chyba_.reset();
  emit zmeneno();
  nacti();
}

void OrgData::nacti() {
  const std::uint64_t epocha = epocha_;
  const std::uint64_t cislo = ++cislo_;
  auto volani = z_.zavolej;
  ulohy_.spust<OrgApi::Vysledek>(
      [volani](std::stop_token stop) { return volani(net::Metoda::get, {"api", "org"}, std::nullopt, stop); },
      [this, epocha, cislo](OrgApi::Vysledek v) {
        if (!platne(epocha, cislo)) return;
        if (!v.jeUspech()) {
          chyba_ = v.chyba().zprava;
        } else if (auto s = StavOrg::zOdpovedi(v.telo())) {
          stav_ = std::move(*s);
          chyba_.reset();
        } else {
          chyba_ = std::string(kNecitelna);
        }
        emit zmeneno();
      });
}

void OrgData::zmena(net::Metoda metoda, std::vector<std::string> cesta, std::optional<nlohmann::json> telo,
                    std::function<void()> poUspechu) {
  ++zmenBezi_;
  emit zmeneno();
  const std::uint64_t epocha = epocha_;
  const std::uint64_t cislo = ++cislo_;
  auto volani = z_.zavolej;
  ulohy_.spust<OrgApi::Vysledek>(
      [volani, metoda, cesta = std::move(cesta), telo = std::move(telo)](std::stop_token stop) {
        return volani(metoda, cesta, telo, stop);
      },
      [this, epocha, cislo, poUspechu = std::move(poUspechu)](OrgApi::Vysledek v) {
        --zmenBezi_;
        if (v.jeUspech() && epocha == epocha_ && poUspechu) poUspechu();
        if (platne(epocha, cislo)) {
          if (!v.jeUspech()) {
            chyba_ = v.chyba().zprava;
          } else {
            // A reply that is not a state leaves the state as it was; the change itself went through.
            if (auto s = StavOrg::zOdpovedi(v.telo())) stav_ = std::move(*s);
            chyba_.reset();
          }
        }
        emit zmeneno();
      });
}

void OrgData::pridej() {
  const std::string email = orizni(novyEmail_);
  if (email.empty()) return;
  zmena(net::Metoda::post, {"api", "org", "clenove"}, nlohmann::json{{"email", email}},
        [this] { nastavNovyEmail(""); });
}

void OrgData::nastavRoli(const Clen& clen, const std::string& role) {
  if (role == clen.role) return;
  zmena(net::Metoda::patch, {"api", "org", "clenove", clen.id}, nlohmann::json{{"role", role}});
}

void OrgData::odeber(const Clen& clen) { zmena(net::Metoda::delete_, {"api", "org", "clenove", clen.id}, std::nullopt); }

void OrgData::nastavSdileni(bool sdilet) {
  zmena(net::Metoda::post, {"api", "org", "sdilet-s-adminy"}, nlohmann::json{{"sdilet", sdilet}});
}

}  // namespace tyrka
