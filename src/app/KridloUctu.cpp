#include "app/KridloUctu.h"

#include "account/OpravneniSystemu.h"
#include "account/PrihlaseniAPI.h"
#include "account/PrihlaseniData.h"
#include "account/PruvodceData.h"
#include "app/Casovace.h"
#include "app/Sousedstvi.h"
#include "base/AktivniOrg.h"
#include "base/Nastaveni.h"
#include "base/Sluzba.h"
#include "organizations/OrgVyber.h"
#include "platform/sys/Fronta.h"
#include "platform/sys/Log.h"
#include "platform/sys/UlozisteNastaveni.h"
#include "platform/sys/Vlakna.h"
#include "shell/NastaveniData.h"
#include "shell/Ucet.h"
#include "upload/ClaudeShrnuti.h"

namespace tyrka {

KridloUctu::KridloUctu(Zavislosti z) : z_(std::move(z)) {
  OrgVyber::Zavislosti zov;
  zov.naPozadi = [u = z_.ulohy](std::string nazev, std::function<void(std::stop_token)> prace) {
    return u->spust(std::move(nazev), std::move(prace));
  };
  zov.sluzba = z_.sluzba;
  orgVyber_ = std::make_unique<OrgVyber>(std::move(zov));

  // The settings model the settings screen, the onboarding and the web library show; its summary switch and
  // probe are the summary tool's.
  nastaveni_ = std::make_unique<NastaveniData>(NastaveniData::Zavislosti{
      .prepinacClaude = [](bool zapnuto) { ClaudeShrnuti::nastavZapnuto(zapnuto); },
      .sondaClaude = &stavClaude<NastaveniData::StavClaude>,
      .sluzba = z_.sluzba,
  });
  // The model offers its neighbours only as members: filled here, once, from this wing's own.
  nastaveni_->poZmeneMotoru = [this] { z_.pripravMotor(); };
  nastaveni_->poZmeneCisteni = [this](bool zapnuto) {
    if (zapnuto && cisteniZvuku()) z_.dohonCisteni();
  };
  nastaveni_->uvolniMisto = [this] { z_.uvolniMisto(); };
  nastaveni_->otevriFinder = [this] { z_.otevriNahravky(); };
  nastaveni_->odhlas = [this] { odhlas(); };
  nastaveni_->otevriSlovnik = [this] { z_.otevriSlovnik(); };
  nastaveni_->otevriPruvodce = [this] { z_.otevriPruvodce(); };
  nastaveni_->zmenKod = [this] { z_.nabidniPrihlaseni(); };

  zapisNastaveni_ = std::make_unique<sys::Fronta>("cz.zubrovnik.tyrka.nastaveni");
}

KridloUctu::~KridloUctu() {
  *zije_ = false;
  // What the settings writer still holds is written now, before the rest goes.
  zapisNastaveni_.reset();
}

PruvodceData& KridloUctu::pruvodce() {
  if (pruvodce_) return *pruvodce_;
  const sys::UlohyNaPozadi::Spoustec naPozadi = [u = z_.ulohy](std::string nazev,
                                                              std::function<void(std::stop_token)> prace) {
    return u->spust(std::move(nazev), std::move(prace));
  };
  opravneni_ = std::make_unique<OpravneniSystemu>(naPozadi);
  PruvodceData::Zavislosti z;
  z.opravneni = opravneni_.get();
  z.pozdeji = [c = z_.casovace](std::chrono::milliseconds za, std::function<void()> prace) {
    c->jednou(za, std::move(prace));
  };
  z.opakuj = [c = z_.casovace](std::chrono::milliseconds kazdych, std::function<void()> prace) -> std::function<void()> {
    const auto id = c->opakovane(kazdych, std::move(prace));
    return [c, id] { c->zrus(id); };
  };
  z.nactiOrganizace = [this] { orgVyber_->nacti(true); };
  z.restartuj = [this] { return restartuj(); };
  pruvodce_ = std::make_unique<PruvodceData>(std::move(z));
  pruvodce_->zavri = [this] { z_.zavriPruvodce(); };
  return *pruvodce_;
}

void KridloUctu::novePrihlaseni(std::function<void()> hotovo) {
  PrihlaseniData::Zavislosti zp;
  zp.naPozadi = [u = z_.ulohy](std::string nazev, std::function<void(std::stop_token)> prace) {
    return u->spust(std::move(nazev), std::move(prace));
  };
  zp.sluzba = z_.sluzba;
  prihlaseni_ = std::make_shared<PrihlaseniData>(std::move(zp));
  prihlaseni_->hotovo = std::move(hotovo);
}

bool KridloUctu::restartuj() {
  if (z_.zaneprazdneno()) {
    z_.upozorneni("Týrku teď nejde restartovat", "Nejdřív dokonči nahrávání nebo diktování.");
    return false;
  }
  zapisDoLogu("průvodce: restart");
  if (!z_.spustNovouInstanci()) return false;
  z_.ukonci();
  return true;
}

void KridloUctu::odhlas() {
  // The token, the e-mail and recording-only mode go at the job's start; a quit during the request (up to
  // 20 s) stops only the message to the service.
  auto poOdhlaseni = sys::zpetNaHlavni<>(zije_, [this] {
    nastaveni_->nacti();
    z_.poOdhlaseni();
  });
  z_.ulohy->spust("odhlášení", [poOdhlaseni, sluzba = z_.sluzba](std::stop_token stop) {
    PrihlaseniAPI::odhlas(sluzba, stop);
    poOdhlaseni();
  });
}

void KridloUctu::zmenOrg(const std::string& id) {
  if (id.empty()) {
    sys::UlozisteNastaveni::sdilene().odstran("aktivniOrg");
    orgVyber_->nastavAktivni(std::nullopt);
  } else {
    sys::UlozisteNastaveni::sdilene().nastav("aktivniOrg", id);
    orgVyber_->nastavAktivni(id);
  }
  orgVyber_->nacti(true);
  sys::Sbernice::sdilena().posli(std::string(AktivniOrg::zmena));
}

void KridloUctu::aktivovano() { Ucet::over(z_.sluzba, false, *z_.ulohy); }

void KridloUctu::ulozRamecListy(std::string ramec) {
  // A slow or stalled disk must not hold the bar while it is dragged.
  zapisNastaveni_->async([ramec = std::move(ramec)] { nastavRamecOkna(ramec); });
}

void KridloUctu::nactiOrganizace() {
  if (z_.sluzba.prihlaseno()) orgVyber_->nacti(true);
}

void KridloUctu::pozorujUcet() {
  odbery_.push_back(sys::Sbernice::sdilena().prihlas(std::string(zmenaPrihlaseni),
                                                    [this](const auto&) { Ucet::over(z_.sluzba, true, *z_.ulohy); }));
  odbery_.push_back(sys::Sbernice::sdilena().prihlas(std::string(AktivniOrg::zmena),
                                                    [this](const auto&) { Ucet::over(z_.sluzba, true, *z_.ulohy); }));
}

void KridloUctu::overUcet() { Ucet::over(z_.sluzba, true, *z_.ulohy); }

}  // namespace tyrka
