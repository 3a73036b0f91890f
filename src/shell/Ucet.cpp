#include "shell/Ucet.h"

#include "base/AktivniOrg.h"
#include "platform/net/Http.h"
#include "platform/sys/Log.h"
#include "platform/sys/Sbernice.h"
#include "platform/sys/UlozisteNastaveni.h"
#include "base/Nastaveni.h"
#include "base/Sluzba.h"


#include <nlohmann/json.hpp>

#include <cstdint>
#include <mutex>
#include <thread>

namespace tyrka {
namespace {

using Cas = std::chrono::steady_clock::time_point;

struct StavUctu {
  std::mutex zamek;  // guards only the guard's instant and the sequence numbers
  std::optional<Cas> posledniKontrola;
  std::uint64_t dalsiPoradi = 1;
  Ucet::Hodiny hodiny;
  std::mutex aplikace;  // one reply applied at a time
  std::uint64_t posledniPouzite = 0;
};

StavUctu& stav() {
  static StavUctu s;
  return s;
}

Cas ted(StavUctu& s) {
  std::lock_guard l(s.zamek);
  return s.hodiny ? s.hodiny() : std::chrono::steady_clock::now();
}

bool logicka(const nlohmann::json& j, const char* klic) {
  auto it = j.find(klic);
  return it != j.end() && it->is_boolean() && it->get<bool>();
}

void nastavPrepinac(std::string_view klic, std::string_view popisek, bool zapnuto) {
  static std::mutex mutex;  // read-compare-write as one step among refreshes
  std::lock_guard l(mutex);
  auto& u = sys::UlozisteNastaveni::sdilene();
  const std::string k(klic);
  if (u.logicka(k).value_or(false) == zapnuto) return;
  u.nastav(k, zapnuto);
  zapisDoLogu(std::string(popisek) + (zapnuto ? "zapnuto" : "vypnuto") + " (server /api/ja)");
}

}  // namespace

void Ucet::nastavHodiny(Hodiny hodiny) {
  std::lock_guard l(stav().zamek);
  stav().hodiny = std::move(hodiny);
}

void Ucet::obnovProTesty() {
  auto& s = stav();
  {
    std::lock_guard l(s.zamek);
    s.posledniKontrola.reset();
    s.dalsiPoradi = 1;
  }
  std::lock_guard l(s.aplikace);
  s.posledniPouzite = 0;
}

void Ucet::over(const SluzbaTyrky& sluzba, bool hned, sys::Vlakna& ulohy) {
  ulohy.spust("stav účtu", [sluzba, hned](std::stop_token) {
    try {
      overTed(sluzba, hned);
    } catch (const std::exception& e) {
      zapisDoLogu(std::string("účet: ověření selhalo: ") + e.what());
    }
  });
}

Ucet::Vysledek Ucet::overTed(const SluzbaTyrky& sluzba, bool hned) {
  auto token = sluzba.tokenTed();
  if (!token) return Vysledek::bezTokenu;

  auto& s = stav();
  const Cas nyni = ted(s);
  std::uint64_t poradi = 0;
  {
    std::lock_guard l(s.zamek);
    // The instant is taken before the request: a failed refresh also holds unforced ones back.
    if (!hned && s.posledniKontrola && nyni - *s.posledniKontrola <= kStraz) return Vysledek::prilisBrzy;
    s.posledniKontrola = nyni;
    poradi = s.dalsiPoradi++;
  }

  net::Pozadavek p = pozadavekTyrky(net::pripojCestu(sluzba.adresa, "api/ja"), kCasovyLimit_s);
  p.hlavicky.push_back({"Authorization", "Bearer " + *token});
  if (auto org = AktivniOrg::id(); org && AktivniOrg::jePlatneId(*org)) p.hlavicky.push_back({"x-uxo-org", *org});

  net::Odpoved odpoved;
  try {
    odpoved = net::proved(p);
  } catch (const net::ChybaSite&) {
    return Vysledek::chybaSite;
  }
  if (odpoved.stav != 200) return Vysledek::neplatnaOdpoved;
  const auto j = nlohmann::json::parse(odpoved.telo, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return Vysledek::neplatnaOdpoved;

  std::lock_guard l(s.aplikace);
  // Replies can overtake each other: never let an older answer undo a newer one.
  if (poradi < s.posledniPouzite) return Vysledek::zastarala;
  s.posledniPouzite = poradi;

  NovaCesta::nastav(logicka(j, "nova_cesta"));
  NovaCesta::nastavCisteniZive(logicka(j, "cisteni_zive"));
  NovaCesta::nastavJedenZaznam(logicka(j, "jeden_zaznam"));
  std::optional<std::string> hovory;
  if (logicka(j, "jen_nahravani")) {
    auto it = j.find("hovory_url");
    if (it != j.end() && it->is_string()) hovory = it->get<std::string>();
  }
  JenNahravani::nastav(hovory);
  return Vysledek::pouzito;
}

void NovaCesta::nastav(bool zapnuto) {
  nastavPrepinac(klic::novaCestaSchuzek, "schůzky po kusech na server: ", zapnuto);
}

void NovaCesta::nastavCisteniZive(bool zapnuto) {
  nastavPrepinac(klic::cisteniZiveSchuzek, "čištění a přepis během hovoru: ", zapnuto);
}

void NovaCesta::nastavJedenZaznam(bool zapnuto) {
  nastavPrepinac(klic::jedenZaznamKnihovny, "Knihovna jen ze serveru: ", zapnuto);
}

}  // namespace tyrka
