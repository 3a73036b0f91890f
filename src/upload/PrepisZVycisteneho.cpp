// A meeting that reached the service before its audio was cleaned gets, once the cleaned mix replaced
// "smichano.m4a", a fresh transcript of the cleaned audio: the cleaned audio and the new transcript go to
// the service again, the transcript marked as a repeat. At most three attempts within three days of the
// recording; everything that decides it lives in the meeting's "metadata.json".

#include <chrono>
#include <exception>
#include <optional>
#include <string>

#include "base/Cas.h"
#include "base/OrgNahravky.h"
#include "base/Sluzba.h"
#include "platform/sys/Log.h"
#include "upload/ClaudeShrnuti.h"
#include "upload/Odesilac.h"
#include "upload/VedleNahravky.h"

namespace tyrka {
namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

constexpr std::chrono::seconds kStariPrepisu{259200};  // 3 days from the recording's start
constexpr std::int64_t kNejvicePokusu = 3;

std::optional<std::string> text(const json& m, const char* klic) {
  const auto it = m.find(klic);
  if (it == m.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<bool> logicka(const json& m, const char* klic) {
  const auto it = m.find(klic);
  if (it == m.end() || !it->is_boolean()) return std::nullopt;
  return it->get<bool>();
}

std::optional<std::chrono::system_clock::time_point> cas(const json& m, const char* klic) {
  const auto t = text(m, klic);
  return t ? casZIso(*t) : std::nullopt;
}

// Whether the transcript on the service was made before the audio was cleaned.
bool prepisZastaraly(const json& m) {
  if (const auto vycisteny = logicka(m, "prepis_vycisteny")) return !*vycisteny;
  const auto vycisteno = cas(m, "cisteni_cas");
  const auto odeslano = cas(m, "server_cas");
  return vycisteno && odeslano && *vycisteno > *odeslano;
}

}  // namespace

void Odesilac::prepisZnovuZVycisteneho(const fs::path& slozka) {
  const auto ted = odesilani::ted(zavislosti_.hodiny);
  auto m = meta(slozka);
  if (!m || text(*m, "server") != "odeslano") return;
  if (logicka(*m, "soukroma") == true) return;
  if (!m->contains("cisteni") || m->contains("prepis_znovu")) return;
  if (odesilani::celeCislo(*m, "prepis_znovu_pokusy").value_or(0) >= kNejvicePokusu) return;
  const auto zacatek = cas(*m, "created_at");
  if (!zacatek || ted - *zacatek >= kStariPrepisu) return;
  const auto token = zavislosti_.sluzba.tokenTed();
  if (!token || !prepisZastaraly(*m)) return;
  const fs::path smichano = slozka / "smichano.m4a";
  std::error_code chyba;
  if (!fs::exists(smichano, chyba)) return;
  // Without a transcription engine plugged in every attempt would be lost before it could work.
  if (!zavislosti_.prepisSoubor) return;

  // The attempt counts before the expensive work: audio that always fails costs three transcriptions at most.
  json pokus = *m;
  pokus["prepis_znovu_pokusy"] = odesilani::celeCislo(*m, "prepis_znovu_pokusy").value_or(0) + 1;
  ulozMeta(slozka, *m, pokus);

  const fs::path kopie = slozka / "server.m4a";
  if (!zmensi(smichano, kopie)) return;
  std::string prepis;
  try {
    prepis = zavislosti_.prepisSoubor(smichano);
  } catch (const std::exception&) {
    return;
  }

  // The transcription took long: a meeting made private meanwhile sends nothing (read from the file again
  // before every request, as the meeting's upload does).
  if (Odesilac::soukroma(slozka)) return;
  const std::string id = slozka.filename().string();
  const std::string nazev = nazevSchuzky(slozka);
  const std::int64_t delka = odesilani::celeCislo(pokus, "duration_seconds").value_or(0);
  json telo = {{"nazev", nazev},
               {"druh", "schuzka"},
               {"zacatek", text(pokus, "created_at").value_or("")},
               {"delka", delka},
               {"prepis", prepis},
               {"vycisteno", true},
               {"znovu", "vycisteno"}};
  const auto& cisteni = zavislosti_.cisteni;
  if (cisteni.stavProServer) telo["cisteni_stav"] = cisteni.stavProServer(slozka, meta(slozka).value_or(pokus));
  if (ClaudeShrnuti::zapnuto() && delka >= odesilani::kNejkratsiShrnuti_s &&
      ClaudeShrnuti::pocetZnaku(prepis) >= odesilani::kNejkratsiPrepisShrnuti && !Odesilac::soukroma(slozka)) {
    if (auto shrnuti = ClaudeShrnuti::shrn("schuzka", id, nazev, delka, prepis, zavislosti_.sluzba.adresa, *token)) {
      telo["shrnuti"] = *shrnuti;
      telo["shrnuti_zdroj"] = "klient-claude";
    }
  }

  // Audio first, under the organisation the meeting has on the computer; the reply may move it.
  const auto org = OrgNahravky::org(slozka);
  auto zvuk = odesilani::pozadavek(net::Metoda::put, net::spojUrl(zavislosti_.sluzba.adresa, {"api", "nahravka", id, "zvuk"}),
                                   *token, org, odesilani::kLimitNahrani_s);
  zvuk.telo = net::TeloZeSouboru(kopie);
  zvuk.nastavHlavicku("Content-Type", "audio/mp4");
  if (Odesilac::soukroma(slozka)) return;
  const auto poZvuku = odesilani::posli(zvuk);
  if (!poZvuku || poZvuku->stav != 200) return;
  const auto orgPrepisu = srovnejOrg(slozka, OrgNahravky::zOdpovedi(poZvuku->telo), org);

  auto prepisPozadavek = odesilani::pozadavek(
      net::Metoda::put, net::spojUrl(zavislosti_.sluzba.adresa, {"api", "nahravka", id, "prepis"}), *token, orgPrepisu,
      odesilani::kLimitNahrani_s);
  if (!odesilani::jsonTelo(prepisPozadavek, telo)) return;
  if (Odesilac::soukroma(slozka)) return;
  const auto poPrepisu = odesilani::posli(prepisPozadavek);
  if (!poPrepisu || poPrepisu->stav != 200) return;
  srovnejOrg(slozka, OrgNahravky::zOdpovedi(poPrepisu->telo), orgPrepisu);

  const json precteno = meta(slozka).value_or(pokus);
  json hotovo = precteno;
  hotovo["prepis_lokalni"] = prepis;
  hotovo["prepis_vycisteny"] = true;
  const std::string hotovoV = casIso(odesilani::ted(zavislosti_.hodiny));
  hotovo["prepis_znovu"] = hotovoV;
  hotovo["server_cas"] = hotovoV;
  if (telo.contains("shrnuti")) hotovo["shrnuti_cc"] = telo["shrnuti"];
  ulozMeta(slozka, precteno, hotovo);
  // The report the service now holds, so the report catch-up sends only a change.
  if (telo.contains("cisteni_stav")) zapamatujStavCisteni(slozka, telo["cisteni_stav"]);
  zapisDoLogu("schůzka " + id + ": přepsáno znovu z vyčištěného zvuku (" +
              std::to_string(ClaudeShrnuti::pocetZnaku(prepis)) + " znaků), server shrne znovu");
}

}  // namespace tyrka
