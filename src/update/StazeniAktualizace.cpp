#include "update/StazeniAktualizace.h"

#include "base/Sluzba.h"
#include "platform/archive/Rozbaleni.h"
#include "platform/crypto/PodpisEd25519.h"
#include "platform/sys/Log.h"
#include "platform/sys/MistoNaDisku.h"
#include "platform/sys/Proces.h"
#include "update/Balicek.h"
#include "update/OdmitnutiAktualizace.h"

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#ifndef TYRKA_KLIC_AKTUALIZACE
#define TYRKA_KLIC_AKTUALIZACE ""
#endif

namespace tyrka {

namespace fs = std::filesystem;

namespace {

struct Odpoved {
  std::int64_t verze = 0;
  std::optional<std::int64_t> minimalni;
  std::optional<std::string> podpis;
  std::optional<std::uint64_t> velikost;  // of the archive, as the feed states it
};

// The question is a small JSON answer: it gets a query's whole-exchange limit, not the download's 600 s.
constexpr double kCelkemDotaz_s = 60;

std::optional<Odpoved> zeptejSe(std::string_view server, std::string_view token, std::stop_token stop) {
  try {
    auto pozadavek = dotazAktualizace(server, "api/aktualizace", token);
    pozadavek.celkovyLimit_s = kCelkemDotaz_s;
    const auto odpoved = net::proved(pozadavek, stop);
    if (odpoved.stav != 200) return std::nullopt;
    const auto j = nlohmann::json::parse(odpoved.telo, nullptr, false);
    if (!j.is_object() || !j.contains("verze") || !j["verze"].is_number_integer()) return std::nullopt;
    Odpoved o;
    o.verze = j["verze"].get<std::int64_t>();
    if (j.contains("minimalni") && j["minimalni"].is_number_integer()) o.minimalni = j["minimalni"].get<std::int64_t>();
    if (j.contains("podpis") && j["podpis"].is_string()) o.podpis = j["podpis"].get<std::string>();
    if (j.contains("velikost") && j["velikost"].is_number_unsigned() && j["velikost"].get<std::uint64_t>() > 0)
      o.velikost = j["velikost"].get<std::uint64_t>();
    return o;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The unpack folder: removed with everything in it when the download does not end as a verified bundle.
struct SlozkaRozbaleni {
  fs::path cesta;
  bool ponechat = false;
  ~SlozkaRozbaleni() {
    if (cesta.empty() || ponechat) return;
    std::error_code chyba;
    fs::remove_all(cesta, chyba);
  }
};

}  // namespace

net::Pozadavek dotazAktualizace(std::string_view server, std::string_view cesta, std::string_view token) {
  auto p = pozadavekTyrky(net::pripojCestu(server, cesta), 600.0);
  p.nastavHlavicku("Authorization", "Bearer " + std::string(token));
  return p;
}

std::optional<std::string> klicAktualizaci(std::string_view server) {
  const char* testovaci = std::getenv("ZRM_TEST_KLIC_AKTUALIZACE");
  // Only a feed on this computer may bring its own key: a test's fake service. The address is parsed as the
  // requests parse it, so "https://127.0.0.1:1@jinde/" (user info before another host) does not pass.
  if (testovaci && *testovaci && net::jeAdresaTohotoPocitace(server)) return std::string(testovaci);
  const std::string vestaveny = TYRKA_KLIC_AKTUALIZACE;
  if (vestaveny.empty()) return std::nullopt;
  return vestaveny;
}

std::optional<std::int64_t> verzeNaSluzbe(std::string_view server, std::string_view token, std::stop_token stop) {
  if (auto o = zeptejSe(server, token, stop)) return o->verze;
  return std::nullopt;
}

VysledekStazeni stahniAktualizaci(const ParametryStazeni& p, std::stop_token stop) {
  VysledekStazeni v;
  const auto o = zeptejSe(p.server, p.token, stop);
  if (!o) return v;
  v.verzeSluzby = o->verze;
  v.minimalni = o->minimalni;
  if (p.vlastniVerze >= o->verze) return v;

  OdmitnutiAktualizace odmitnuti;
  if (odmitnuti.ceka(o->verze, p.ted)) return v;
  const auto odmitni = [&](std::string_view duvod) {
    if (odmitnuti.zaznamenej(o->verze, duvod, p.ted)) v.odmitnuti = "aktualizace odmítnuta: " + std::string(duvod);
    return v;
  };

  // The signature decides everything that follows: without a key or a signature nothing is downloaded.
  const auto klic = p.klic ? crypto::zBase64(*p.klic) : std::nullopt;
  if (!klic || klic->size() != 32) return odmitni(duvodOdmitnuti::chybiKlic);
  const auto podpis = o->podpis ? crypto::zBase64(*o->podpis) : std::nullopt;
  if (!podpis || podpis->size() != 64) return odmitni(duvodOdmitnuti::chybiPodpis);

  // A folder the user cannot write gets no download: the swap could not finish there.
  const fs::path slozka = p.balicek.parent_path();
  if (::access(slozka.c_str(), W_OK) != 0 || ::access(p.balicek.c_str(), W_OK) != 0)
    return odmitni(duvodOdmitnuti::nelzeZapisovat);
  // Bounded before a byte arrives: the stated size (never above the ceiling), and room for the archive and
  // what it unpacks to (taken as up to three times its size) with the margin still free.
  if (o->velikost && *o->velikost > p.strop_B) return odmitni(duvodOdmitnuti::prilisVelka);
  const std::uint64_t limit = o->velikost ? *o->velikost : p.strop_B;
  const auto volno = sys::volneMisto(slozka);
  if (!volno || static_cast<std::uint64_t>(std::max<std::int64_t>(*volno, 0)) < 4 * limit + p.rezervaDisku_B) {
    zapisDoLogu("aktualizace: na disku aplikace je volných " + (volno ? std::to_string(*volno) : std::string("?")) +
                " B, potřeba " + std::to_string(4 * limit + p.rezervaDisku_B) + " B");
    return odmitni(duvodOdmitnuti::maloMista);
  }
  SlozkaRozbaleni rozbaleni;
  {
    std::string vzor = (slozka / (std::string(predponaRozbaleni) + "XXXXXX")).string();
    if (!::mkdtemp(vzor.data())) return odmitni(duvodOdmitnuti::nelzeZapisovat);
    rozbaleni.cesta = vzor;
  }

  const fs::path archiv = rozbaleni.cesta / "stazeno";
  try {
    auto pozadavek = dotazAktualizace(p.server, "api/aktualizace/stahnout", p.token);
    pozadavek.cilovySoubor = archiv;
    pozadavek.sledujPresmerovani = true;
    pozadavek.nejviceBajtu = limit;
    const auto odpoved = net::proved(pozadavek, stop);
    if (odpoved.stav != 200 || !fs::is_regular_file(archiv)) return odmitni(duvodOdmitnuti::stazeniSeNepovedlo);
  } catch (const net::ChybaSite& e) {
    if (e.druh() == net::ChybaPrenosu::zruseno) return v;
    if (e.druh() == net::ChybaPrenosu::prilisVelke) return odmitni(duvodOdmitnuti::prilisVelka);
    return odmitni(duvodOdmitnuti::stazeniSeNepovedlo);
  } catch (const std::exception&) {
    return odmitni(duvodOdmitnuti::stazeniSeNepovedlo);
  }

  try {
    if (!crypto::overEd25519(archiv, *klic, *podpis)) return odmitni(duvodOdmitnuti::podpisNesedi);
  } catch (const std::exception&) {
    return odmitni(duvodOdmitnuti::podpisNesedi);
  }

  const fs::path obsah = rozbaleni.cesta / "obsah";
  try {
    fs::create_directory(obsah);
    archive::rozbal(archiv, obsah);
  } catch (const archive::ChybaArchivu& e) {
    if (e.duvod() == archive::DuvodOdmitnuti::poskozeny) return odmitni(duvodOdmitnuti::neniAplikace);
    return odmitni(e.what());
  } catch (const std::exception&) {
    return odmitni(duvodOdmitnuti::neniAplikace);
  }
  std::error_code chyba;
  fs::remove(archiv, chyba);
  if (const auto zbyva = sys::volneMisto(slozka); !zbyva || *zbyva < static_cast<std::int64_t>(p.rezervaDisku_B))
    return odmitni(duvodOdmitnuti::maloMista);

  std::optional<fs::path> nova;
  for (const auto& nazev : kandidatiAppky()) {
    const fs::path kandidat = obsah / nazev;
    if (fs::is_directory(fs::symlink_status(kandidat, chyba))) {
      nova = kandidat;
      break;
    }
  }
  if (!nova) return odmitni(duvodOdmitnuti::neniAplikace);
  // The signed Info.plist decides: the unsigned "verze" only decided whether to ask.
  const std::int64_t verze = verzeZInfoPlist(infoBalicku(*nova));
  if (verze <= 0 || !fs::is_regular_file(fs::symlink_status(programBalicku(*nova), chyba)))
    return odmitni(duvodOdmitnuti::neniAplikace);
  if (verze <= p.vlastniVerze) return odmitni("verze " + std::to_string(verze) + " není novější");

  // The new program must start before it is installed.
  try {
    sys::Prikaz sonda;
    sonda.argumenty = {programBalicku(*nova).string(), "--test-motor"};
    sonda.limit = p.limitSondy;
    sonda.dobehVystupu = std::chrono::milliseconds(500);
    const auto r = sys::spust(sonda, stop);
    if (r.zruseno) return v;
    if (!r.uspech()) return odmitni(duvodOdmitnuti::nespustilaSe);
  } catch (const std::exception&) {
    return odmitni(duvodOdmitnuti::nespustilaSe);
  }

  rozbaleni.ponechat = true;
  v.balicek = nova;
  return v;
}

}  // namespace tyrka
