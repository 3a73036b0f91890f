#include "update/Aktualizace.h"

#include "base/Sluzba.h"
#include "platform/sys/Log.h"
#include "update/Balicek.h"
#include "update/OdmitnutiAktualizace.h"
#include "update/VymenaAppky.h"

namespace tyrka {

using namespace std::chrono_literals;

Aktualizace::Zavislosti Aktualizace::skutecne(const Cesta& balicek, const SluzbaTyrky& sluzba) {
  Zavislosti z;
  z.token = sluzba.token;
  z.ted = [] { return std::chrono::system_clock::now(); };
  z.vlastniVerze = verzeTyrky();
  z.verzeNaSluzbe = [adresa = sluzba.adresa](const std::string& token, std::stop_token stop) {
    return verzeNaSluzbe(adresa, token, stop);
  };
  z.maKlic = [adresa = sluzba.adresa] { return klicAktualizaci(adresa).has_value(); };
  z.stahni = [balicek, verze = z.vlastniVerze, adresa = sluzba.adresa](const std::string& token, std::stop_token stop) {
    ParametryStazeni p;
    p.server = adresa;
    p.token = token;
    p.balicek = balicek;
    p.vlastniVerze = verze;
    p.klic = klicAktualizaci(p.server);
    return stahniAktualizaci(p, stop);
  };
  z.spustVymenu = [balicek](const Cesta& nova) -> std::function<void()> {
    Vymena v;
    v.nova = nova;
    v.nainstalovana = balicek;
    v.verze = verzeZInfoPlist(infoBalicku(nova));
    v.uklidit = nova.parent_path().parent_path();  // <unpack folder>/obsah/<bundle>
    auto pomocnik = spustPoKonci(pomocnikVymeny(balicek), argumentyVymeny(v, true));
    if (!pomocnik) return {};
    return [p = std::shared_ptr<CekajiciPomocnik>(std::move(pomocnik))] { p->zrus(); };
  };
  return z;
}

Aktualizace::Aktualizace(Zavislosti z) : z_(std::move(z)) {}

Aktualizace::~Aktualizace() {
  *zije_ = false;
  // prace_ (the last member) stops and joins the worker first.
}

void Aktualizace::naPozadi(std::function<void(std::stop_token)> prace) {
  // The previous job has handed its result over (it does so as its last step); once the updater takes no
  // more work nothing starts, and the state it would have cleared goes with the program.
  prace_.spust("aktualizace", std::move(prace));
}

void Aktualizace::spust() {
  auto zije = zije_;
  auto kdyzZije = [this, zije](void (Aktualizace::*f)()) {
    return [this, zije, f] {
      if (*zije) (this->*f)();
    };
  };
  z_.jednou(120s, kdyzZije(&Aktualizace::zkontroluj));
  z_.opakovane(1800s, kdyzZije(&Aktualizace::zkontroluj));
  if (z_.priProbuzeni)
    z_.priProbuzeni([this, zije] {
      if (*zije) z_.jednou(60s, [this, zije] {
          if (*zije) zkontroluj();
        });
    });
  z_.opakovane(30s, kdyzZije(&Aktualizace::tik));
}

void Aktualizace::tik() {
  ++tiky_;
  if (!pripravena_ && z_.vlastniVerze < minimalni_ && tiky_ % 10 == 0) zkontroluj();
  zkusVymenit();
}

void Aktualizace::zkontroluj() {
  if (bezi_ || pripravena_ || konci_) return;
  auto token = z_.token();
  if (!token) return;
  bezi_ = true;
  naPozadi([this, zije = zije_, token = *token](std::stop_token stop) {
    auto vysledek = z_.stahni(token, stop);
    z_.naHlavnim([this, zije, vysledek = std::move(vysledek)] {
      if (!*zije) return;
      bezi_ = false;
      if (vysledek.minimalni) minimalni_ = *vysledek.minimalni;
      if (vysledek.balicek) {
        pripravena_ = vysledek.balicek;
        zkusVymenit();
      }
    });
  });
}

void Aktualizace::zkontrolujTed(std::function<void(const std::string&)> odpoved) {
  if (pripravena_) {
    odpoved(muzeTed() ? "Instaluji novou verzi, týrka se za chvíli znovu spustí."
                      : "Nová verze se nainstaluje, až dokončíš nahrávání.");
    zkusVymenit();
    return;
  }
  if (bezi_) {
    odpoved("Nová verze se už stahuje.");
    return;
  }
  auto token = z_.token();
  if (!token) {
    odpoved("Nejsi přihlášený.");
    return;
  }
  bezi_ = true;
  naPozadi([this, zije = zije_, token = *token, odpoved = std::move(odpoved)](std::stop_token stop) {
    const auto verze = z_.verzeNaSluzbe(token, stop);
    std::optional<VysledekStazeni> vysledek;
    const bool novejsi = z_.vlastniVerze < verze.value_or(0);
    const bool bezKlice = novejsi && z_.maKlic && !z_.maKlic();
    if (novejsi && !bezKlice) vysledek = z_.stahni(token, stop);
    z_.naHlavnim([this, zije, verze, bezKlice, vysledek = std::move(vysledek), odpoved] {
      if (!*zije) return;
      bezi_ = false;
      if (vysledek && vysledek->minimalni) minimalni_ = *vysledek->minimalni;
      if (vysledek && vysledek->balicek) {
        pripravena_ = vysledek->balicek;
        const std::string cislo = std::to_string(*verze);
        odpoved(muzeTed() ? "Instaluji novou verzi " + cislo + ", týrka se za chvíli znovu spustí."
                          : "Verze " + cislo + " je stažená, nainstaluje se po nahrávání.");
        zkusVymenit();
      } else if (!verze) {
        odpoved("Server neodpověděl, zkus to za chvíli.");
      } else if (bezKlice) {
        // Not a passing failure: this build can never install one.
        odpoved("Na serveru je verze " + std::to_string(*verze) +
                ", ale toto sestavení nemá klíč aktualizací, a tak ji nenainstaluje. Novou verzi ti dá správce.");
      } else if (z_.vlastniVerze < *verze) {
        odpoved("Novou verzi se nepovedlo stáhnout, zkus to za chvíli.");
      } else {
        odpoved("Máš nejnovější verzi (" + std::to_string(z_.vlastniVerze) + ").");
      }
    });
  });
}

void Aktualizace::zkusVymenit() {
  if (!pripravena_ || vymenaBezi_ || konci_ || !muzeTed()) return;
  if (odlozenoDo_ && z_.ted() < *odlozenoDo_) return;
  vymenaBezi_ = true;
  naPozadi([this, zije = zije_, nova = *pripravena_](std::stop_token) {
    auto zrus = z_.spustVymenu(nova);
    z_.naHlavnim([this, zije, nova, zrus = std::move(zrus)] {
      if (!*zije) {
        if (zrus) zrus();
        return;
      }
      vymenaBezi_ = false;
      if (!zrus) {
        // It did not start: this build waits a day instead of trying every 30 s.
        const auto ted = z_.ted();
        odlozenoDo_ = ted + 24h;
        OdmitnutiAktualizace().zaznamenej(verzeZInfoPlist(infoBalicku(nova)), duvodOdmitnuti::vymenaSeNepovedla, ted);
        return;
      }
      // Something started meanwhile (a recording, a dictation): the helper is let go, the next tick tries again.
      if (!muzeTed()) {
        zrus();
        return;
      }
      konci_ = true;
      z_.ukonci();
    });
  });
}

}  // namespace tyrka
