// "--test-uklid" and "--test-uklid-nanecisto": the cleanup of old recordings over a sample root and, as a dry
// run, over the real one.

#include <QUrl>
#include <QUuid>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/Cas.h"
#include "base/Koren.h"
#include "library/KnihovnaData.h"
#include "library/Nahravka.h"
#include "platform/sys/AtomickyZapis.h"
#include "platform/sys/DocasnaSlozka.h"
#include "selftest/Samotest.h"
#include "selftest/UklidTesty.h"
#include "update/Uklid.h"
#include "video-upload/Sdileni.h"

namespace tyrka::samotest {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using CasUklidu = std::chrono::system_clock::time_point;

// Every sample medium holds the same 200,000 zero bytes.
const std::string& vzorekMedia() {
  // Built once, with an explicit length, because the zero bytes would end a plain C string at
  // once.
  static const std::string obsah(200'000, '\0');
  return obsah;
}

// Writes a sample file through a temporary name; a failure shows later as a failed check.
void zapisVzorek(const fs::path& soubor, std::string_view obsah) {
  try {
    sys::zapisAtomicky(soubor, obsah);
  } catch (const std::exception&) {
  }
}

// Appends to the whole name, so "a.mov" with ".odkaz" gives "a.mov.odkaz". replace_extension would
// lose the ".mov".
fs::path sPriponou(const fs::path& soubor, std::string_view pripona) {
  fs::path p = soubor;
  p += pripona;
  return p;
}

// Looks at the entry itself and does not follow a symbolic link, so a link whose target is gone
// still counts as present.
bool existuje(const fs::path& soubor) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(soubor, ec));
}

// Any medium of the meeting folder is still there.
bool maZvuk(const fs::path& slozka) {
  // One remaining medium is enough for true, so a negated call proves that the whole set is gone.
  for (const auto zvuk : Uklid::zvukySchuzky)
    if (existuje(slozka / zvuk)) return true;
  return false;
}

// A file that cannot be opened reads as empty text, which the checks then see as invalid JSON or
// as a log with no lines.
std::string prectiText(const fs::path& soubor) {
  std::ifstream vstup(soubor, std::ios::binary);
  std::ostringstream s;
  s << vstup.rdbuf();
  return s.str();
}

std::int64_t soucetVelikosti(const Uklid::Vysledek& v) {
  std::int64_t celkem = 0;
  for (const auto& s : v.smazane) celkem += s.velikost;
  return celkem;
}

std::string novyUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString(); }

}  // namespace

// Builds meetings and videos of known ages in a temporary root, then runs the cleanup dry, for
// real and with little space, and finally loads the library over the result. The stages share the
// same files, so the dry run must come before the real one. Returns 1 if the root cannot be made
// or a check failed.
int samotestUklidu() {
  // One moment serves for both the sample ages and the cleanup's own clock, so the ages stay exact
  // however long the run takes.
  const CasUklidu ted = std::chrono::system_clock::now();
  std::vector<std::string> selhani;
  const auto over = [&](bool prosla, const std::string& text) { overOdsazene(prosla, text, selhani); };

  const auto vytvoreny = docasnaSlozkaTestu("zrm-test-uklid-");
  if (!vytvoreny) {
    vypis("Testovací kořen v dočasné složce nejde vytvořit.");
    return 1;
  }
  const fs::path k = *vytvoreny;

  // Makes a meeting folder `dny` days old with its media and text files. Without `meta` no
  // metadata.json is written; otherwise the creation time and a completed status are added to the
  // given fields.
  const auto schuzka = [&](int dny, std::optional<nlohmann::json> meta) {
    const CasUklidu datum = ted - dny * 86'400s;
    const fs::path slozka = k / "schuzky" / casovaZnacka(datum);
    std::error_code ec;
    fs::create_directories(slozka, ec);
    for (const auto zvuk : Uklid::zvukySchuzky) zapisVzorek(slozka / zvuk, vzorekMedia());
    if (meta) {
      (*meta)["created_at"] = casIso(datum);
      (*meta)["status"] = "completed";
      zapisVzorek(slozka / "metadata.json", meta->dump());
    }
    zapisVzorek(slozka / "nazev.txt", "Testovací schůzka " + std::to_string(dny) + " dní");
    zapisVzorek(slozka / "prepis.md", "# Test\n\n## Shrnutí\n\nx\n\n## Přepis\n\ny\n");
    zapisVzorek(slozka / "hovory-soubor.txt", (slozka / "prepis.md").string());
    return slozka;
  };
  // The samples differ in one condition at a time: sent, private, both, neither, and no metadata
  // at all. Those of 5 and 10 days lie on either side of the 7-day limit. Only s40 and s10 are
  // expected to lose their sound.
  const fs::path s40 = schuzka(40, nlohmann::json{{"server", "odeslano"}});
  const fs::path s41 = schuzka(41, nlohmann::json{{"soukroma", true}});
  const fs::path s42 = schuzka(42, nlohmann::json{{"soukroma", true}, {"server", "odeslano"}});
  const fs::path s43 = schuzka(43, nlohmann::json::object());
  const fs::path s5 = schuzka(5, nlohmann::json{{"server", "odeslano"}});
  const fs::path s10 = schuzka(10, nlohmann::json{{"server", "odeslano"}});
  const fs::path s44 = schuzka(44, std::nullopt);

  const std::string odkaz = "https://tyrka.example/v/test";
  {
    std::error_code ec;
    fs::create_directories(k / "videa", ec);
  }
  // Makes a video whose file name carries its age. The link and the separate sound are optional,
  // because the cleanup is expected to treat a video without a link differently.
  const auto video = [&](std::chrono::seconds stari, const std::string& nazev, const std::optional<std::string>& link,
                         bool zvuk) {
    const fs::path film = k / "videa" / (casovaZnacka(ted - stari) + ".mov");
    zapisVzorek(film, vzorekMedia());
    zapisVzorek(sPriponou(film, ".nazev"), nazev);
    if (link) zapisVzorek(sPriponou(film, ".odkaz"), *link);
    if (zvuk) zapisVzorek(sPriponou(film, ".zvuk.m4a"), vzorekMedia());
    return film;
  };
  // 40 days are 40 × 86,400 = 3,456,000 s. The next video is five seconds older, so its time-based
  // name differs from this one and the two do not overwrite each other.
  const fs::path v40 = video(3'456'000s, "Testovací video 40 dní", odkaz + "40", true);
  const fs::path v40bez = video(3'456'005s, "Testovací video 40 dní", std::nullopt, false);
  const fs::path v41 = video(3'542'400s, "Testovací video " + std::to_string(41) + " dní", odkaz + "41", false);
  const fs::path v3 = video(259'200s, "Testovací video " + std::to_string(3) + " dní", odkaz + "3", false);

  // Lies beside the root, not in it, to show that the cleanup stays inside. The random part of the
  // name avoids a clash with another run.
  const fs::path mimo = k.parent_path() / ("zrm-test-uklid-mimo-" + novyUuid() + ".m4a");
  zapisVzorek(mimo, vzorekMedia());
  vypis("Kořen testu: " + k.string());

  // Free space is passed in as bytes, so a nearly full disk can be played without filling one.
  const auto beh = [&](bool nanecisto, std::int64_t volno) {
    Uklid u;
    u.koren = k;
    u.nanecisto = nanecisto;
    u.volno = volno;
    // The service holds every video but the one of 41 days; nothing is asked over the network.
    u.videoNaServeru = [](const std::string& link) { return !link.ends_with("/test41"); };
    u.ted = ted;
    u.odkaz = [](const fs::path& film) { return Sdileni::odkaz(film); };
    return u.proved();
  };
  std::error_code ec;
  // The temporary folder may be reached through a symbolic link, so reported paths can start with
  // either spelling of the root. An empty result must be skipped, because every path starts with
  // an empty prefix.
  const std::string rozreseny = fs::canonical(k, ec).string();
  const auto vypisSoubory = [&](const std::string& uvod, const Uklid::Vysledek& v) {
    for (const auto& s : v.smazane) {
      std::string cesta = s.soubor.string();
      if (!rozreseny.empty() && cesta.starts_with(rozreseny)) {
        cesta.erase(0, rozreseny.size());
      } else if (cesta.starts_with(k.string())) {
        cesta.erase(0, k.string().size());
      }
      vypis(uvod + cesta + " (" + Uklid::lidsky(s.velikost) + ")");
    }
  };

  vypis("");
  vypis("1) Nanečisto, dost místa (50 GB):");
  const auto v1 = beh(true, 50'000'000'000);
  vypisSoubory("   by smazal ", v1);
  // s40 and s10 lose their sounds, and v40 its .mov and .zvuk.m4a. With five media per meeting
  // that is 2 × 5 + 2 = 12, so a change to Uklid::zvukySchuzky changes this number and the log
  // count below.
  over(v1.smazane.size() == 12, "nanečisto by smazal " + std::to_string(12) +
                                    " souborů (zvuky schůzky + video + jeho vyrovnaný zvuk), je " +
                                    std::to_string(v1.smazane.size()));
  over(maZvuk(s40) && existuje(v40), "nanečisto nic nesmazal");

  vypis("");
  vypis("2) Ostrý běh, dost místa (50 GB), hranice 7 dní:");
  const auto v2 = beh(false, 50'000'000'000);
  vypisSoubory("   smazáno ", v2);
  vypis("   uvolněno " + Uklid::lidsky(soucetVelikosti(v2)) + ", hranice " + std::to_string(v2.hraniceDni) + " dní");
  over(v2.hraniceDni == 7, "hranice 7 dní");
  over(!maZvuk(s40), "stará odeslaná: zvuk pryč");
  over(existuje(s40 / "metadata.json") && existuje(s40 / "nazev.txt") && existuje(s40 / "hovory-soubor.txt") &&
           existuje(s40 / "prepis.md"),
       "stará odeslaná: metadata, název, přepis zůstaly");
  {
    // Parsed without exceptions, so a damaged file fails the check instead of ending the run.
    const auto meta = nlohmann::json::parse(prectiText(s40 / "metadata.json"), nullptr, false);
    over(meta.is_object() && meta.contains("zvuk_uklizen") && meta["zvuk_uklizen"].is_string() &&
             meta.value("server", nlohmann::json()) == "odeslano",
         "stará odeslaná: zvuk_uklizen zapsán, zbytek metadat zachován");
  }
  over(maZvuk(s41), "stará soukromá zůstala");
  over(maZvuk(s42), "stará soukromá s příznakem odeslano zůstala");
  over(maZvuk(s43), "stará neodeslaná zůstala");
  over(maZvuk(s44), "stará bez metadat zůstala");
  over(maZvuk(s5), "nová odeslaná (5 dní) zůstala");
  over(!maZvuk(s10), "odeslaná 10 dní: zvuk pryč (hranice 7 dní)");
  over(!existuje(v40), "staré video s odkazem: .mov pryč");
  over(!existuje(sPriponou(v40, ".zvuk.m4a")), "staré video s odkazem: .mov.zvuk.m4a pryč");
  over(existuje(sPriponou(v40, ".odkaz")) && existuje(sPriponou(v40, ".nazev")), "staré video: .odkaz a .nazev zůstaly");
  over(existuje(v40bez), "staré video bez odkazu zůstalo");
  over(existuje(v41), "staré video, které server nemá, zůstalo");
  over(existuje(v3), "nové video s odkazem zůstalo");
  over(existuje(mimo), "soubor mimo kořen nedotčen");
  {
    std::size_t radku = 0;
    std::istringstream log(prectiText(k / ".uklid.log"));
    for (std::string radek; std::getline(log, radek);)
      if (!radek.empty()) ++radku;
    // Twelve lines match the files deleted by the real run alone; a dry run that also logged would
    // make it 24.
    over(radku == 12, "log má " + std::to_string(12) + " řádků");
  }

  vypis("");
  vypis("3) Málo místa (3 GB), hranice 7 dní:");
  const auto v3gb = beh(false, 3'000'000'000);
  vypisSoubory("   smazáno ", v3gb);
  // The limit is expected to stay at 7 days even with 3 GB free, so the recordings of 3 and 5 days
  // must survive here too.
  over(v3gb.hraniceDni == 7, "hranice 7 dní");
  over(!maZvuk(s10), "odeslaná 10 dní: zvuk pryč");
  over(maZvuk(s5), "odeslaná 5 dní zůstala");
  over(maZvuk(s41) && maZvuk(s43), "soukromá a neodeslaná zůstaly i při málo místa");
  over(existuje(v3), "video 3 dny zůstalo");

  vypis("");
  vypis("4) Knihovna nad uklizenou složkou:");
  {
    KnihovnaData knihovna;
    knihovna.nacti(k);
    // Compares only the last part of the path, since the library may spell the root differently.
    // The pointer leads into the library's own list and holds only while that list is unchanged.
    const auto najdi = [&](const fs::path& id) -> const Nahravka* {
      for (const auto& n : knihovna.nahravky())
        if (n.id.filename() == id.filename()) return &n;
      return nullptr;
    };
    const Nahravka* schuzka40 = najdi(s40);
    over(schuzka40 && !schuzka40->audio && schuzka40->uklizeno && schuzka40->prepis(),
         "uklizená schůzka je v Knihovně, bez zvuku, s přepisem");
    const Nahravka* video40 = najdi(v40);
    // The link written for v40 ends in "test40", so the expected playback address is the same link
    // with ".mp4" added.
    const std::string prehrava =
        video40 && video40->audio ? video40->audio->toString(QUrl::FullyEncoded).toStdString() : "nic";
    over(video40 && video40->audio && prehrava == odkaz + "40.mp4" && video40->uklizeno,
         "uklizené video je v Knihovně a hraje z odkazu (" + prehrava + ")");
    over(video40 && video40->nadpis() == "Testovací video 40 dní", "uklizené video má svůj název");
  }

  vypis("");
  vypis(selhani.empty() ? souhrn(0) : souhrn(static_cast<int>(selhani.size())));
  return selhani.empty() ? 0 : 1;
}

// Runs over the real root, so `nanecisto` has to stay true. Neither the free space nor the server
// query is set here, so Uklid's own defaults apply, and the result is 0 whatever is found.
int samotestUklidNanecisto() {
  const fs::path k = koren();
  const auto volno = Uklid::volneMisto(k);
  vypis("Kořen: " + k.string() + ", volno " + (volno ? Uklid::lidsky(*volno) : std::string("?")));
  Uklid u;
  u.koren = k;
  u.nanecisto = true;
  u.ted = std::chrono::system_clock::now();
  u.odkaz = [](const fs::path& film) { return Sdileni::odkaz(film); };
  const auto v = u.proved();
  vypis("Hranice: " + std::to_string(v.hraniceDni) + " dní");
  for (const auto& s : v.smazane) vypis("  by smazal " + s.soubor.string() + " (" + Uklid::lidsky(s.velikost) + ")");
  vypis("Celkem by smazal " + std::to_string(v.smazane.size()) + " souborů, uvolnil " + Uklid::lidsky(soucetVelikosti(v)));
  return 0;
}

}  // namespace tyrka::samotest
