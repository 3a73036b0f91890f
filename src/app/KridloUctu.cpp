/*
 * Wires the account side of the app: callbacks of the settings model and the wizard lead to the
 * other wings through z_, requests run on the shared background owner, and one queue of its own
 * writes the bar's frame. The organisation picker and the settings model exist from construction,
 * while the wizard waits for its first use. An organisation change is stored before it is
 * announced on the bus, where the subscriptions made by pozorujUcet answer with an account check.
 */
#include "app/KridloUctu.h"

#include "account/OpravneniSystemu.h"
#include "account/PrihlaseniAPI.h"
#include "account/PrihlaseniData.h"
#include "account/PruvodceData.h"
#include "app/Casovace.h"
#include "app/Sousedstvi.h"
#include "app/ZastaveniPrace.h"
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

// The argument is moved into z_ first, so the body reads only z_. Background callables copy the
// ulohy pointer instead of holding the wing; the settings callbacks hold `this`.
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
      .poZmeneMotoru = [this] { z_.pripravMotor(); },
      .poZmeneCisteni =
          [this](bool zapnuto) {
            // Switching off starts nothing; switching on starts the catch-up only if
            // cisteniZvuku() agrees.
            if (zapnuto && cisteniZvuku()) z_.dohonCisteni();
          },
      .otevriSlovnik = [this] { z_.otevriSlovnik(); },
      .otevriPruvodce = [this] { z_.otevriPruvodce(); },
      .uvolniMisto = [this] { z_.uvolniMisto(); },
      .otevriFinder = [this] { z_.otevriNahravky(); },
      .zmenKod = [this] { z_.nabidniPrihlaseni(); },
      .odhlas = [this] { odhlas(); },
      .sluzba = z_.sluzba,
  });

  zapisNastaveni_ = std::make_unique<sys::Fronta>("cz.zubrovnik.tyrka.nastaveni");
}

// The flag guards the sign-out's callback, which holds `this`, so it is cleared before any member
// goes.
KridloUctu::~KridloUctu() {
  *zije_ = false;
  // Without an ordered shutdown what the settings writer still holds is written now, before the rest goes;
  // after one its thread has already ended.
  zapisNastaveni_.reset();
}

void KridloUctu::pridejVlastniky(ZastaveniPrace& konec) { konec.pridej(*zapisNastaveni_); }

PruvodceData& KridloUctu::pruvodce() {
  if (pruvodce_) return *pruvodce_;
  const sys::UlohyNaPozadi::Spoustec naPozadi = [u = z_.ulohy](std::string nazev,
                                                              std::function<void(std::stop_token)> prace) {
    return u->spust(std::move(nazev), std::move(prace));
  };
  // The wizard keeps a raw pointer to this object, so it is made first; it is also declared first,
  // so the wizard is destroyed before it.
  opravneni_ = std::make_unique<OpravneniSystemu>(naPozadi);
  PruvodceData::Zavislosti z;
  z.opravneni = opravneni_.get();
  z.pozdeji = [c = z_.casovace](std::chrono::milliseconds za, std::function<void()> prace) {
    c->jednou(za, std::move(prace));
  };
  z.opakuj = [c = z_.casovace](std::chrono::milliseconds kazdych, std::function<void()> prace) -> std::function<void()> {
    const auto id = c->opakovane(kazdych, std::move(prace));
    // The returned callable cancels the repetition by its id.
    return [c, id] { c->zrus(id); };
  };
  z.nactiOrganizace = [this] { orgVyber_->nacti(true); };
  z.restartuj = [this] { return restartuj(); };
  z.zavri = [this] { z_.zavriPruvodce(); };
  pruvodce_ = std::make_unique<PruvodceData>(std::move(z));
  return *pruvodce_;
}

// Replaces the previous form; whoever copied its shared pointer keeps that one alive.
void KridloUctu::novePrihlaseni(std::function<void()> hotovo) {
  PrihlaseniData::Zavislosti zp;
  zp.naPozadi = [u = z_.ulohy](std::string nazev, std::function<void(std::stop_token)> prace) {
    return u->spust(std::move(nazev), std::move(prace));
  };
  zp.hotovo = std::move(hotovo);
  zp.sluzba = z_.sluzba;
  prihlaseni_ = std::make_shared<PrihlaseniData>(std::move(zp));
}

// The new instance is started before this one quits, so a failed start returns false and leaves
// this one running.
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
  // The job copies the service and the callback, not `this`. The callback follows once the request
  // returns, whatever its outcome.
  z_.ulohy->spust("odhlášení", [poOdhlaseni, sluzba = z_.sluzba](std::stop_token stop) {
    PrihlaseniAPI::odhlas(sluzba, stop);
    poOdhlaseni();
  });
}

// An empty id removes the stored key instead of saving an empty text. The announcement comes last,
// so its listeners already find the new choice stored.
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
  if (!zapisNastaveni_->async([ramec = std::move(ramec)] { nastavRamecOkna(ramec); }))
    zapisDoLogu("nastavení: rámec lišty po začátku ukončení nezapsán");
}

void KridloUctu::nactiOrganizace() {
  if (z_.sluzba.prihlaseno()) orgVyber_->nacti(true);
}

// Call it once: a second call would add both subscriptions again and double every check.
void KridloUctu::pozorujUcet() {
  odbery_.push_back(sys::Sbernice::sdilena().prihlas(std::string(zmenaPrihlaseni),
                                                    [this](const auto&) { Ucet::over(z_.sluzba, true, *z_.ulohy); }));
  odbery_.push_back(sys::Sbernice::sdilena().prihlas(std::string(AktivniOrg::zmena),
                                                    [this](const auto&) { Ucet::over(z_.sluzba, true, *z_.ulohy); }));
}

void KridloUctu::overUcet() { Ucet::over(z_.sluzba, true, *z_.ulohy); }

}  // namespace tyrka
