#include "recorder/DokonceniPrerusenych.h"

#include <cmath>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/Cas.h"
#include "base/MovSchuzky.h"
#include "platform/sys/AtomickyZapis.h"
#include "platform/sys/Log.h"
#include "platform/sys/SdilenyJson.h"
#include "platform/sys/Vlakna.h"
#include "recorder/SlozkaSchuzky.h"
#include "recorder/Smichani.h"

namespace tyrka {

namespace {

namespace fs = std::filesystem;
using std::chrono::system_clock;

constexpr auto kStariObnovy = std::chrono::seconds(259200);  // 3 days

// The entries of a folder in the order the listing gives them (taken whole first, since the recovery writes
// into the folder); a listing that fails gives what it read, an unreadable folder nothing.
// The recovery's caller asked it to stop (the program ends): the folders left go to the next launch.
bool zastaveno() { return sys::aktualniZastaveni().stop_requested(); }

std::vector<fs::directory_entry> vypis(const fs::path& slozka) {
  std::vector<fs::directory_entry> polozky;
  std::error_code ec;
  fs::directory_iterator it(slozka, ec);
  if (ec) return polozky;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    polozky.push_back(*it);
  }
  return polozky;
}

}  // namespace

DokonceniPrerusenych::DokonceniPrerusenych(Napojeni napojeni) : napojeni_(std::move(napojeni)) {}

system_clock::time_point DokonceniPrerusenych::ted() const {
  return napojeni_.ted ? napojeni_.ted() : system_clock::now();
}

bool DokonceniPrerusenych::mladaSlozka(const std::string& nazev, system_clock::time_point ted) {
  const auto kdy = tyrka::casZNazvu(nazev);
  return kdy && ted - *kdy < kStariObnovy;
}

void DokonceniPrerusenych::dokonci(const fs::path& schuzky) const {
  if (!necinny()) return;
  for (const auto& polozka : vypis(schuzky)) {
    if (zastaveno()) return;
    std::error_code ec;
    const fs::path slozka = polozka.path();
    const std::string nazev = slozka.filename().string();
    if (!polozka.is_directory(ec)) continue;
    // The room a crashed recording kept for a full disk goes back, whatever becomes of the meeting.
    const bool rezerva = fs::exists(slozkaSchuzky::rezerva(slozka), ec);
    const bool dokoncit = !fs::exists(slozka / "metadata.json", ec) && mladaSlozka(nazev, ted());
    if (!rezerva && !dokoncit) continue;
    // A meeting that a running instance still records holds its lock: never touched.
    const int zamek = slozkaSchuzky::zamkni(slozka);
    if (zamek < 0) continue;
    if (rezerva) fs::remove(slozkaSchuzky::rezerva(slozka), ec);
    if (dokoncit && !fs::exists(slozka / "metadata.json", ec)) dokonciSlozku(slozka, *tyrka::casZNazvu(nazev));
    slozkaSchuzky::odemkni(slozka, zamek);
  }
}

void DokonceniPrerusenych::dokonciVidea(const fs::path& videa) const {
  if (!necinny()) return;
  for (const auto& polozka : vypis(videa)) {
    if (zastaveno()) return;
    std::error_code ec;
    const fs::path film = polozka.path();
    // The room a crashed video kept for a full disk goes back, unless a running recording holds the video.
    if (const auto jehoFilm = slozkaSchuzky::filmRezervy(film)) {
      const int zamek = slozkaSchuzky::zamkniVideo(*jehoFilm);
      if (zamek < 0) continue;
      fs::remove(film, ec);
      slozkaSchuzky::odemkniVideo(*jehoFilm, zamek);
      continue;
    }
    if (film.extension() != ".mov" || !polozka.is_regular_file(ec) || polozka.is_symlink(ec)) continue;
    auto znacka = film;
    znacka += ".hotovo";
    if (fs::exists(znacka, ec) || !mladaSlozka(film.stem().string(), ted())) continue;
    // A video that a running instance still records holds its lock: never touched.
    const int zamek = slozkaSchuzky::zamkniVideo(film);
    if (zamek < 0) continue;
    const auto delka = slozkaSchuzky::delkaMedia(film);
    if (!fs::exists(znacka, ec) && delka && *delka >= slozkaSchuzky::kMinDelka_s && necinny()) {
      try {
        sys::zapisAtomicky(znacka, "");
        zapisDoLogu("video " + film.filename().string() + ": dokončeno po přerušení (" +
                    std::to_string(static_cast<int64_t>(std::trunc(*delka))) + " s)");
        if (napojeni_.videoHotovo) napojeni_.videoHotovo(film);
      } catch (const std::exception& e) {
        zapisDoLogu("video " + film.filename().string() + ": značku hotovo nejde zapsat (" + e.what() + ")");
      }
    }
    slozkaSchuzky::odemkniVideo(film, zamek);
  }
}

void DokonceniPrerusenych::dokonciSlozku(const fs::path& slozka, system_clock::time_point kdy) const {
  double delkaStop = 0;
  for (const char* soubor : {"mic.m4a", "system.m4a"}) {
    if (auto d = slozkaSchuzky::delkaMedia(slozka / soubor)) delkaStop = std::max(delkaStop, *d);
  }

  std::error_code ec;
  if (!sys::SdilenyJson::precti(slozka / "mov.json") && fs::exists(slozka / "schuzka.mov", ec) && necinny()) {
    const auto delkaFilmu = slozkaSchuzky::delkaMedia(slozka / "schuzka.mov");
    if (delkaFilmu && *delkaFilmu >= slozkaSchuzky::kMinDelka_s) {
      const auto cela = static_cast<int64_t>(std::trunc(*delkaFilmu));
      nlohmann::json klice;
      klice["stav"] = "ok";
      klice["delka"] = cela;
      klice["zacatek"] = casIso(kdy);
      klice["po_preruseni"] = true;
      klice["bez_prepisu"] = delkaStop < slozkaSchuzky::kMinDelka_s;
      MovSchuzky::zapis(slozka, klice);
      slozkaSchuzky::log(slozka, "schuzka.mov po přerušení " + std::to_string(cela) + " s, pošlu na server");
      if (napojeni_.movHotov) napojeni_.movHotov(slozka);
    }
  }

  if (delkaStop >= slozkaSchuzky::kMinDelka_s && necinny()) {
    fs::remove(slozka / "smichano.m4a", ec);  // a partial mix left by the crash
    const bool smichano = napojeni_.smichej ? napojeni_.smichej(slozka) : tyrka::smichej(slozka);
    if (!smichano) return;  // stopped: still without "metadata.json", so the next launch finishes it
    const auto cela = static_cast<int64_t>(std::trunc(delkaStop));
    slozkaSchuzky::zapisMetadata(slozka, {{"status", "completed"},
                                          {"created_at", casIso(kdy)},
                                          {"duration_seconds", cela},
                                          {"zdroj", "zrm-tyrka"},
                                          {"dokonceno_po_preruseni", true}});
    if (napojeni_.zaradCisteni) napojeni_.zaradCisteni(slozka);
    slozkaSchuzky::log(slozka, "uložení dokončeno po přerušení (" + std::to_string(cela) + " s)");
  }
}

}  // namespace tyrka
