// The cleaning report the service keeps for each meeting: sent again whenever its key changed since the
// service last accepted one, and, once, the list of uploaded meetings whose first upload already carried
// cleaned audio. Nothing here writes to the program log.

#include <optional>
#include <string>

#include "base/Cas.h"
#include "base/OrgNahravky.h"
#include "base/Sluzba.h"
#include "platform/sys/SdilenyJson.h"
#include "platform/sys/UlozisteNastaveni.h"
#include "upload/Odesilac.h"
#include "upload/VedleNahravky.h"

namespace tyrka {
namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

constexpr double kLimitSeznamu_s = 60;
constexpr std::size_t kDavkaSeznamu = 200;
// Set once the list of meetings cleaned before their upload reached the service (or there was none).
const std::string kKlicDoplneno = "vycistenoDoplneno";

std::optional<std::string> text(const json& m, const char* klic) {
  const auto it = m.find(klic);
  if (it == m.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

bool pravda(const json& m, const char* klic) {
  const auto it = m.find(klic);
  return it != m.end() && it->is_boolean() && it->get<bool>();
}

// Cleaned after the upload, to the second: both times present and readable, the cleaning strictly later.
bool vycistenoPoOdeslani(const json& m) {
  const auto vycisteno = text(m, "cisteni_cas");
  const auto odeslano = text(m, "server_cas");
  if (!vycisteno || !odeslano) return false;
  const auto v = casZIso(*vycisteno);
  const auto o = casZIso(*odeslano);
  return v && o && *v > *o;
}

}  // namespace

bool Odesilac::posliStavCisteni(const fs::path& slozka, const std::string& token) {
  const auto& cisteni = zavislosti_.cisteni;
  if (!cisteni.stavProServer || !cisteni.klicStavu) return false;
  const auto m = meta(slozka);
  if (!m) return false;
  const json zprava = cisteni.stavProServer(slozka, *m);
  // An unreadable side file sends the active organisation, an empty one none.
  auto p = odesilani::pozadavek(net::Metoda::post,
                                net::spojUrl(zavislosti_.sluzba.adresa, {"api", "nahravka", slozka.filename().string(), "cisteni"}),
                                token, OrgNahravky::org(slozka), odesilani::kLimitOtazky_s);
  if (!odesilani::jsonTelo(p, zprava)) return false;
  const auto odpoved = odesilani::posli(p);
  // A 404 is kept like an acceptance: the service has no use for this report, so it is not offered again.
  if (!odpoved || (odpoved->stav != 200 && odpoved->stav != 404)) return false;
  zapamatujStavCisteni(slozka, zprava);
  return true;
}

void Odesilac::zapamatujStavCisteni(const fs::path& slozka, const json& zprava) const {
  if (!zavislosti_.cisteni.klicStavu) return;
  sys::SdilenyJson::doplnExistujici(slozka / "metadata.json",
                                    {{"cisteni_stav_server", zavislosti_.cisteni.klicStavu(zprava)}});
}

void Odesilac::dohonStavCisteni(const std::vector<fs::path>& slozky) {
  const auto& cisteni = zavislosti_.cisteni;
  if (!cisteni.stavProServer || !cisteni.klicStavu) return;
  const auto token = zavislosti_.sluzba.tokenTed();
  if (!token) return;
  for (const auto& slozka : slozky) {
    const auto m = meta(slozka);
    if (!m || pravda(*m, "soukroma")) continue;
    // Only a meeting whose transcript the service accepted has a report there to keep current.
    const auto ulozeny = text(*m, "cisteni_stav_server");
    if (!ulozeny) continue;
    if (cisteni.klicStavu(cisteni.stavProServer(slozka, *m)) == *ulozeny) continue;
    posliStavCisteni(slozka, *token);
  }
}

void Odesilac::doplnVycisteno(const std::vector<fs::path>& slozky) {
  auto& nastaveni = sys::UlozisteNastaveni::sdilene();
  if (nastaveni.logicka(kKlicDoplneno).value_or(false)) return;
  const auto token = zavislosti_.sluzba.tokenTed();
  if (!token) return;
  std::vector<std::string> jmena;
  for (const auto& slozka : slozky) {
    const auto m = meta(slozka);
    if (!m || text(*m, "server") != "odeslano" || pravda(*m, "soukroma") || !m->contains("cisteni")) continue;
    // Cleaned after the upload: the fresh transcript of the cleaned audio tells the service itself.
    if (vycistenoPoOdeslani(*m)) continue;
    jmena.push_back(slozka.filename().string());
  }
  for (std::size_t od = 0; od < jmena.size(); od += kDavkaSeznamu) {
    const std::size_t po = std::min(jmena.size(), od + kDavkaSeznamu);
    const json telo = {{"ids", std::vector<std::string>(jmena.begin() + static_cast<std::ptrdiff_t>(od),
                                                         jmena.begin() + static_cast<std::ptrdiff_t>(po))}};
    // The list goes without an organisation header: it spans every organisation.
    auto p = odesilani::pozadavek(net::Metoda::post, net::spojUrl(zavislosti_.sluzba.adresa, {"api", "nahravka", "vycisteno"}),
                                  *token, std::string(), kLimitSeznamu_s);
    if (!odesilani::jsonTelo(p, telo)) return;
    const auto odpoved = odesilani::posli(p);
    // The next pass builds the list again and starts from its first batch.
    if (!odpoved || odpoved->stav != 200) return;
  }
  nastaveni.nastav(kKlicDoplneno, true);
}

}  // namespace tyrka
