// The upload of one finished meeting in the catch-up pass: upload copy, transcript (stored or made here),
// summary, audio then transcript, the organisation the service names, and the mark "odeslano". A private
// meeting gets its transcript as a local Markdown file instead. Whatever was achieved stays in the folder, so
// a later pass goes on from there; only the two uploads are always repeated as a pair.
#include "upload/Odesilac.h"

#include <fstream>
#include <iterator>

#include "base/Cas.h"
#include "base/OrgApi.h"
#include "base/OrgNahravky.h"
#include "base/Sluzba.h"
#include "platform/net/Http.h"
#include "platform/sys/AtomickyZapis.h"
#include "upload/ClaudeShrnuti.h"
#include "upload/VedleNahravky.h"

namespace tyrka {
namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

constexpr double kCasovyLimitPresunu_s = 20;
constexpr std::int64_t kPokusuShrnuti = 2;
// Lies in the meeting folder while a move of its organisation on the service is owed (the move right after
// the upload failed); it holds the organisation asked for. Later passes try again until the service takes it.
constexpr const char* kZnackaPresunu = "org-presun";

std::optional<std::string> prectiSoubor(const fs::path& soubor) {
  std::ifstream f(soubor, std::ios::binary);
  if (!f) return std::nullopt;
  std::string obsah((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (f.bad()) return std::nullopt;
  return obsah;
}

bool jeTrue(const json& m, const char* klic) {
  const auto it = m.find(klic);
  return it != m.end() && it->is_boolean() && it->get<bool>();
}

// The metadata as this call holds it and what it last wrote, so each write carries only its own changes and
// keys other writers stored meanwhile survive.
struct Metadata {
  fs::path slozka;
  json precteno;
  json m;

  void uloz() {
    Odesilac::ulozMeta(slozka, precteno, m);
    precteno = m;
  }
  // The file as it is now (the cleaning may have added to it), else the copy in memory.
  json znovu() const { return Odesilac::meta(slozka).value_or(m); }
};

// Moves the uploaded meeting to `org` on the service, acting for the active organisation; true on 200.
bool presunOrg(const SluzbaTyrky& sluzba, const fs::path& slozka, const std::string& org) {
  OrgApi::Volby volby;
  volby.casovyLimit_s = kCasovyLimitPresunu_s;
  volby.celkovyLimit_s = kCasovyLimitPresunu_s;
  return OrgApi::zavolej(sluzba, net::Metoda::post, {"api", "org", "presun"},
                         nlohmann::json{{"typ", "nahravka"}, {"id", slozka.filename().string()}, {"org", org}}, {},
                         volby)
      .jeUspech();
}

// A move an earlier pass owed, made now to where the side file says the meeting belongs (the user may have
// changed it again since); the marker goes once the service took it, or when there is nowhere to move to.
void dokonciPresun(const SluzbaTyrky& sluzba, const fs::path& slozka) {
  const fs::path znacka = slozka / kZnackaPresunu;
  std::error_code chyba;
  if (!fs::exists(znacka, chyba)) return;
  if (!sluzba.prihlaseno()) return;
  const auto org = OrgNahravky::org(slozka);
  if (!org || org->empty() || presunOrg(sluzba, slozka, *org)) fs::remove(znacka, chyba);
}

}  // namespace

std::optional<std::string> Odesilac::nahrajCast(const fs::path& slozka, const std::string& cast, std::string telo,
                                                const std::string& typ, const std::optional<std::string>& org,
                                                const std::string& token, std::string* duvod) const {
  auto p = odesilani::pozadavek(net::Metoda::put,
                                net::spojUrl(zavislosti_.sluzba.adresa, {"api", "nahravka", slozka.filename().string(), cast}),
                                token, org, odesilani::kLimitNahrani_s);
  p.nastavHlavicku("Content-Type", typ);
  p.telo = std::move(telo);
  std::optional<net::Odpoved> odpoved;
  try {
    odpoved = net::proved(p);
  } catch (const std::exception& e) {
    if (duvod) *duvod = e.what();  // names the method and host only, never the path
    return std::nullopt;
  }
  if (odpoved->stav != 200) {
    if (duvod) *duvod = "HTTP " + std::to_string(odpoved->stav);
    return std::nullopt;
  }
  return std::move(odpoved->telo);
}

void Odesilac::odesli(const fs::path& slozka) {
  const auto precteno = meta(slozka);
  if (!precteno) return;
  Metadata md{slozka, *precteno, *precteno};
  json& m = md.m;
  const auto status = m.find("status");
  if (status == m.end() || *status != "completed") return;
  if (const auto s = m.find("server"); s != m.end() && *s == "odeslano") {
    dokonciPresun(zavislosti_.sluzba, slozka);
    return;
  }
  const auto token = zavislosti_.sluzba.tokenTed();
  if (!token) return;
  const auto& cisteni = zavislosti_.cisteni;
  if (cisteni.maOdesilaniCekat && cisteni.maOdesilaniCekat(slozka, m)) return;
  const std::string id = slozka.filename().string();
  const fs::path mix = slozka / "smichano.m4a";
  const fs::path kopie = slozka / "server.m4a";
  std::error_code chyba;
  if (!fs::exists(mix, chyba)) return;

  const bool soukroma = jeTrue(m, "soukroma");
  // A mix rewritten after the copy was made (by the cleaning) needs a new copy.
  const auto casKopie = zmeneno(kopie);
  const auto casMixu = zmeneno(mix);
  if (casKopie && casMixu && *casMixu > *casKopie) fs::remove(kopie, chyba);
  if (!soukroma && !fs::exists(kopie, chyba) && !zmensi(mix, kopie)) return;

  std::string prepis;
  if (const auto it = m.find("prepis_lokalni"); it != m.end() && it->is_string()) {
    prepis = it->get<std::string>();
  } else {
    if (!zavislosti_.prepisSoubor) return;
    try {
      prepis = zavislosti_.prepisSoubor(mix);
    } catch (const std::exception&) {
      return;
    }
    m["prepis_lokalni"] = prepis;
    m["prepis_vycisteny"] = md.znovu().contains("cisteni");
    md.uloz();
  }

  if (soukroma) {
    const fs::path soubor = slozka / "prepis.md";
    if (!fs::exists(soubor, chyba)) {
      odesilani::zapisZnacku(soubor, "# Soukromá nahrávka\n\n## Přepis\n\n" + prepis + "\n");
      odesilani::zapisZnacku(slozka / "hovory-soubor.txt", soubor.string());
    }
    return;
  }

  const std::string nazev = nazevSchuzky(slozka);
  const std::int64_t delka = odesilani::celeCislo(m, "duration_seconds").value_or(0);

  // Every request below first reads "soukroma" from the file again: a meeting made private while this pass
  // runs sends nothing more.
  std::optional<json> shrnuti;
  if (const auto it = m.find("shrnuti_cc"); it != m.end() && it->is_object()) {
    shrnuti = *it;
  } else {
    const auto pokusy = odesilani::celeCislo(m, "shrnuti_cc_pokusy");
    if (ClaudeShrnuti::zapnuto() && delka >= odesilani::kNejkratsiShrnuti_s && (!pokusy || *pokusy < kPokusuShrnuti) &&
        ClaudeShrnuti::pocetZnaku(prepis) >= odesilani::kNejkratsiPrepisShrnuti && !Odesilac::soukroma(slozka)) {
      // Counted before the attempt: a run that never returns still uses up its turn.
      m["shrnuti_cc_pokusy"] = pokusy.value_or(0) + 1;
      md.uloz();
      shrnuti = ClaudeShrnuti::shrn("schuzka", id, nazev, delka, prepis, zavislosti_.sluzba.adresa, *token);
      if (shrnuti) {
        m["shrnuti_cc"] = *shrnuti;
        md.uloz();
      }
    }
  }

  // Audio, with the organisation the side file names now.
  const auto poslana = OrgNahravky::org(slozka);
  auto zvuk = prectiSoubor(kopie);
  if (!zvuk || Odesilac::soukroma(slozka)) return;
  const auto odpovedZvuku = nahrajCast(slozka, "zvuk", std::move(*zvuk), "audio/mp4", poslana, *token);
  if (!odpovedZvuku) return;
  const auto srovnana = srovnejOrg(slozka, OrgNahravky::zOdpovedi(*odpovedZvuku), poslana);

  // Transcript, with what the file says of the cleaning right now.
  const auto zacatek = m.find("created_at");
  json telo{{"nazev", nazev},
            {"druh", "schuzka"},
            {"zacatek", zacatek != m.end() && zacatek->is_string() ? zacatek->get<std::string>() : std::string()},
            {"delka", delka},
            {"prepis", prepis}};
  if (shrnuti) {
    telo["shrnuti"] = *shrnuti;
    telo["shrnuti_zdroj"] = "klient-claude";
  }
  if (md.znovu().contains("cisteni")) telo["vycisteno"] = true;
  const json zprava = cisteni.stavProServer ? cisteni.stavProServer(slozka, md.znovu()) : json::object();
  telo["cisteni_stav"] = zprava;
  std::string text;
  try {
    text = telo.dump();
  } catch (const json::exception&) {
    return;  // a text that is not UTF-8
  }
  if (Odesilac::soukroma(slozka)) return;
  const auto odpovedPrepisu = nahrajCast(slozka, "prepis", std::move(text), "application/json", srovnana, *token);
  if (!odpovedPrepisu) return;
  const auto orgPrepisu = OrgNahravky::zOdpovedi(*odpovedPrepisu);
  const auto konecna = srovnejOrg(slozka, orgPrepisu, srovnana);

  m["server"] = "odeslano";
  m["server_cas"] = casIso(odesilani::ted(zavislosti_.hodiny));
  md.uloz();
  zapamatujStavCisteni(slozka, zprava);

  // The organisation changed on the computer while the upload ran: the service moves the recording. A move
  // that fails stays owed (its marker) until a later pass gets it through.
  const auto bocni = OrgNahravky::org(slozka);
  const std::string naServeru = orgPrepisu ? *orgPrepisu : konecna.value_or("");
  if (bocni && !bocni->empty() && *bocni != naServeru) {
    odesilani::zapisZnacku(slozka / kZnackaPresunu, *bocni);
    if (presunOrg(zavislosti_.sluzba, slozka, *bocni)) fs::remove(slozka / kZnackaPresunu, chyba);
  }
}

}  // namespace tyrka
