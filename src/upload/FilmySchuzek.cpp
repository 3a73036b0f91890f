// The meeting-movie loop: every meeting whose movie is complete and not yet settled has "schuzka.mov" finished
// on the service in pieces under "/api/n" and committed with its title, length and start; the outcome is
// final in "mov.json". A movie that failed hands the meeting to the audio path.
#include "upload/Odesilac.h"

#include <algorithm>

#include "base/Cas.h"
#include "base/MovSchuzky.h"
#include "base/OrgNahravky.h"
#include "platform/sys/Log.h"
#include "platform/sys/SdilenyJson.h"
#include "upload/VedleNahravky.h"

namespace tyrka {
namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

constexpr auto kCekaniNaFilm = std::chrono::seconds(604'800);  // 7 days

}  // namespace

bool Odesilac::movCeka(const fs::path& slozka, std::chrono::system_clock::time_point ted) {
  const auto mov = sys::SdilenyJson::precti(slozka / "mov.json");
  if (!mov) return false;
  const auto stav = mov->find("stav");
  if (stav == mov->end() || *stav != "ok") return false;
  if (mov->contains("server")) return false;
  const auto datum = casZNazvu(slozka.filename().string());
  if (!datum) return false;
  return ted - *datum < kCekaniNaFilm;
}

void Odesilac::movSmycka(const fs::path& koren, const std::string& token) {
  if (!zavislosti_.dorovnej) return;
  // Newest first: the meeting that just ended is the one its people wait for.
  std::vector<fs::path> slozky = zavislosti_.vypisSchuzky(koren);
  std::reverse(slozky.begin(), slozky.end());
  for (const auto& slozka : slozky) movSchuzky(slozka, token);
}

void Odesilac::movSchuzky(const fs::path& slozka, const std::string& token) {
  if (!zavislosti_.dorovnej) return;
  if (!movCeka(slozka, odesilani::ted(zavislosti_.hodiny))) return;
  const json mov = sys::SdilenyJson::precti(slozka / "mov.json").value_or(json::object());
  if (soukroma(slozka)) {
    MovSchuzky::zapis(slozka, {{"server", "soukroma"}});
    return;
  }
  const std::string id = slozka.filename().string();
  const auto d = mov.find("delka");
  const std::int64_t delka = d != mov.end() && d->is_number_integer() ? d->get<std::int64_t>() : 0;
  const auto z = mov.find("zacatek");
  std::vector<std::pair<std::string, std::string>> dotaz{
      {"druh", "schuzka"},
      {"nazev", nazevSchuzky(slozka)},
      {"delka", std::to_string(delka)},
      {"zacatek", z != mov.end() && z->is_string() ? z->get<std::string>() : std::string()}};
  // A recovered movie without sound worth transcribing announces no transcript from this computer.
  const auto bez = mov.find("bez_prepisu");
  if (!(bez != mov.end() && bez->is_boolean() && bez->get<bool>())) dotaz.emplace_back("prepis", "mac");

  std::string odpoved;
  try {
    odpoved = zavislosti_.dorovnej(slozka / "schuzka.mov", id, "/api/n", dotaz, token);
  } catch (...) {
    const std::string text = zavislosti_.popisChyby(std::current_exception());
    MovSchuzky::zapis(slozka, {{"server", "selhalo"}, {"chyba", text}});
    zapisDoLogu("schůzka " + id + ": schuzka.mov se neposlal (" + text + "), posílám starou cestou");
    return;
  }
  MovSchuzky::zapis(slozka, {{"server", "hotovo"}, {"server_cas", casIso(odesilani::ted(zavislosti_.hodiny))}});
  srovnejOrg(slozka, OrgNahravky::zOdpovedi(odpoved), OrgNahravky::org(slozka));
  zapisDoLogu("schůzka " + id + ": schuzka.mov na serveru (" + std::to_string(delka) + " s)");
  posliStavCisteni(slozka, token);
}

}  // namespace tyrka
