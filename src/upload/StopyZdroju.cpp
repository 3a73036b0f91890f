// The per-source tracks (microphone "mic", computer sound "system") of recordings the service already
// holds: the service is asked whether it wants them and which it has ("chce", "ma"), then each missing one
// is uploaded. A meeting sends its "mic.m4a" and "system.m4a"; a shared screen video has its tracks exported
// into a fresh temporary folder first, removed right after. The marker "stopy-na-server" (inside a meeting
// folder, beside a video) holds "hotovo", "nechce" or the count of failed passes; at 3 the recording is not
// asked again.

#include <nlohmann/json.hpp>

#include <algorithm>
#include <utility>

#include "base/OrgNahravky.h"
#include "base/Sluzba.h"
#include "platform/sys/DocasnaSlozka.h"
#include "platform/sys/Log.h"
#include "upload/Odesilac.h"
#include "upload/VedleNahravky.h"

namespace tyrka {
namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace std::chrono_literals;

namespace {

constexpr auto kOknoStop = 604800s;      // recordings whose reference file changed within 7 days
constexpr std::int64_t kPokusuStop = 3;  // failed passes after which a recording is not asked again

using Stopy = std::vector<std::pair<std::string, fs::path>>;

// Where the two kinds of recording differ.
struct Nahravka {
  std::string id;
  std::string predponaLogu;  // "schůzka " or "video "
  std::string url;           // ".../stopy"
  fs::path znacka;
  std::function<std::optional<std::string>()> org;
  bool video = false;
};

bool doruceno(const Nahravka& n, int stav) {
  return stav == 200 || stav == 403 || (n.video && stav == 410);
}

// One pass over one recording from its marker on; `stopy` makes the tracks to offer once the service
// said it wants them.
void posliStopy(const Nahravka& n, const std::string& token, const std::function<Stopy()>& stopy) {
  const std::string text = odesilani::prectiText(n.znacka);
  if (text == "hotovo" || text == "nechce") return;
  const std::int64_t pocet = odesilani::pocetZeZnacky(text).value_or(0);
  if (pocet >= kPokusuStop) return;

  const auto otazka =
      odesilani::posli(odesilani::pozadavek(net::Metoda::get, n.url, token, n.org(), odesilani::kLimitOtazky_s));
  if (!otazka) return;
  if (n.video && otazka->stav == 410) {
    odesilani::zapisZnacku(n.znacka, "hotovo");
    return;
  }
  if (otazka->stav != 200) return;

  json odpoved = json::parse(otazka->telo, nullptr, false);
  if (!odpoved.is_object()) odpoved = json::object();
  const auto chce = odpoved.find("chce");
  if (chce == odpoved.end() || !chce->is_boolean() || !chce->get<bool>()) {
    odesilani::zapisZnacku(n.znacka, "nechce");
    return;
  }
  std::vector<std::string> ma;
  if (const auto it = odpoved.find("ma"); it != odpoved.end() && it->is_array()) {
    for (const auto& s : *it)
      if (s.is_string()) ma.push_back(s.get<std::string>());
  }

  const Stopy nabidka = stopy();
  // A video whose export gave nothing has failed this pass without any upload.
  bool vsechnoDoruceno = !(n.video && nabidka.empty());
  for (const auto& [jmeno, soubor] : nabidka) {
    if (std::find(ma.begin(), ma.end(), jmeno) != ma.end()) continue;
    std::error_code chyba;
    if (!n.video && !fs::exists(soubor, chyba)) continue;
    net::Pozadavek p = odesilani::pozadavek(net::Metoda::put, n.url + "?stopa=" + net::zakodujSegment(jmeno),
                                            token, n.org(), odesilani::kLimitNahrani_s);
    p.nastavHlavicku("Content-Type", "audio/mp4");
    p.telo = net::TeloZeSouboru(soubor);
    const int stav = odesilani::stav(p);
    zapisDoLogu(n.predponaLogu + n.id + ": stopa " + jmeno + " -> server " + std::to_string(stav));
    if (!doruceno(n, stav)) vsechnoDoruceno = false;
  }
  odesilani::zapisZnacku(n.znacka, vsechnoDoruceno ? std::string("hotovo") : std::to_string(pocet + 1));
}

// Removes the export folder with everything in it when the video is done; a failure is ignored.
struct DocasnaSlozkaStop {
  std::optional<fs::path> cesta;
  ~DocasnaSlozkaStop() {
    if (!cesta) return;
    std::error_code chyba;
    fs::remove_all(*cesta, chyba);
  }
};

}  // namespace

void Odesilac::posliStopyVidei(const fs::path& koren) {
  const auto token = zavislosti_.sluzba.tokenTed();
  if (!token) return;
  const auto hranice = odesilani::ted(zavislosti_.hodiny) - kOknoStop;

  for (const fs::path& film : odesilani::sdilenaVidea(koren, hranice)) {
    Nahravka n;
    n.id = odesilani::idVidea(film);
    n.predponaLogu = "video ";
    n.url = net::spojUrl(zavislosti_.sluzba.adresa, {"api", "video", n.id, "stopy"});
    n.znacka = odesilani::bocniSoubor(film, "stopy-na-server");
    n.org = [id = n.id] { return OrgNahravky::video(id); };
    n.video = true;

    DocasnaSlozkaStop slozka;
    posliStopy(n, *token, [&]() -> Stopy {
      try {
        slozka.cesta = sys::novaDocasnaSlozka("tyrka-stopy-");
      } catch (const std::exception&) {
        return {};
      }
      return vytahniStopy(film, *slozka.cesta, zavislosti_.vytahniStopu);
    });
  }
}

void Odesilac::posliStopySchuzek(const std::vector<fs::path>& slozky) {
  const auto token = zavislosti_.sluzba.tokenTed();
  if (!token) return;
  const auto hranice = odesilani::ted(zavislosti_.hodiny) - kOknoStop;

  for (auto it = slozky.rbegin(); it != slozky.rend(); ++it) {
    const fs::path& slozka = *it;
    const auto m = meta(slozka);
    if (!m || m->value("server", json()) != json("odeslano")) continue;
    if (m->value("soukroma", json()) == json(true)) continue;
    const auto zmenen = odesilani::casZmeny(slozka / "mic.m4a");
    if (!zmenen || *zmenen <= hranice) continue;

    Nahravka n;
    n.id = slozka.filename().string();
    n.predponaLogu = "schůzka ";
    n.url = net::spojUrl(zavislosti_.sluzba.adresa, {"api", "nahravka", n.id, "stopy"});
    n.znacka = slozka / "stopy-na-server";
    n.org = [org = OrgNahravky::org(slozka)] { return org; };

    posliStopy(n, *token, [&]() -> Stopy {
      return {{"mic", slozka / "mic.m4a"}, {"system", slozka / "system.m4a"}};
    });
  }
}

}  // namespace tyrka
