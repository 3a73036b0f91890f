#include "update/StazeniAktualizace.h"

#include "base/Sluzba.h"
#include "platform/archive/Rozbaleni.h"
#include "platform/crypto/PodpisEd25519.h"
#include "platform/sys/Log.h"
#include "platform/sys/Proces.h"
#include "update/Balicek.h"
#include "update/OdmitnutiAktualizace.h"

#include <nlohmann/json.hpp>

#include <unistd.h>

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
};

std::optional<Odpoved> zeptejSe(std::string_view server, std::string_view token, std::stop_token stop) {
  try {
    const auto odpoved = net::proved(dotazAktualizace(server, "api/aktualizace", token), stop);
    if (odpoved.stav != 200) return std::nullopt;
    const auto j = nlohmann::json::parse(odpoved.telo, nullptr, false);
    if (!j.is_object() || !j.contains("verze") || !j["verze"].is_number_integer()) return std::nullopt;
    Odpoved o;
    o.verze = j["verze"].get<std::int64_t>();
    if (j.contains("minimalni") && j["minimalni"].is_number_integer()) o.minimalni = j["minimalni"].get<std::int64_t>();
    if (j.contains("podpis") && j["podpis"].is_string()) o.podpis = j["podpis"].get<std::string>();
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
  if (testovaci && *testovaci) {
    // Only a feed on this computer may bring its own key: a test's fake service.
    const auto zacatek = server.find("://");
    if (zacatek != std::string_view::npos) {
      std::string_view host = server.substr(zacatek + 3);
      host = host.substr(0, host.find('/'));
      if (!host.empty() && host.front() == '[') {
        host = host.substr(0, host.find(']') + 1);
      } else {
        host = host.substr(0, host.rfind(':') == std::string_view::npos ? host.size() : host.rfind(':'));
      }
      if (net::jeLoopback(host)) return std::string(testovaci);
    }
  }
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
    const auto odpoved = net::proved(pozadavek, stop);
    if (odpoved.stav != 200 || !fs::is_regular_file(archiv)) return odmitni(duvodOdmitnuti::stazeniSeNepovedlo);
  } catch (const net::ChybaSite& e) {
    if (e.druh() == net::ChybaPrenosu::zruseno) return v;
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
