// Before the meetings are uploaded, the recent ones not yet uploaded take the organisation the service
// already files them under (the meeting movie and the live transcript reach it first), so that their
// uploads in the same pass carry it.

#include <chrono>
#include <map>
#include <optional>
#include <string>

#include "base/Cas.h"
#include "base/OrgApi.h"
#include "base/OrgNahravky.h"
#include "upload/Odesilac.h"
#include "upload/VedleNahravky.h"

namespace tyrka {
namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

constexpr std::chrono::seconds kStariSrovnani{259200};  // 3 days
constexpr double kLimitOrg_s = 20;

// A recent meeting the service may know before its upload: not uploaded, not private, started after the
// boundary (strictly).
bool keSrovnani(const json& m, std::chrono::system_clock::time_point hranice) {
  const auto server = m.find("server");
  if (server != m.end() && server->is_string() && server->get<std::string>() == "odeslano") return false;
  const auto soukroma = m.find("soukroma");
  if (soukroma != m.end() && soukroma->is_boolean() && soukroma->get<bool>()) return false;
  const auto zacatek = m.find("created_at");
  if (zacatek == m.end() || !zacatek->is_string()) return false;
  const auto kdy = casZIso(zacatek->get<std::string>());
  return kdy && *kdy > hranice;
}

// Meeting id → organisation from the service's list; entries of another kind or with a member that is not
// text are passed over, and a later entry for the same id replaces an earlier one. Nothing when the body
// is not an array of objects.
std::optional<std::map<std::string, std::string>> orgPodleSluzby(const std::string& telo) {
  const json seznam = json::parse(telo, nullptr, false);
  if (!seznam.is_array()) return std::nullopt;
  std::map<std::string, std::string> mapa;
  for (const auto& polozka : seznam) {
    if (!polozka.is_object()) return std::nullopt;
    const auto typ = polozka.find("typ");
    const auto id = polozka.find("id");
    const auto org = polozka.find("org");
    if (typ == polozka.end() || id == polozka.end() || org == polozka.end()) continue;
    if (!typ->is_string() || !id->is_string() || !org->is_string() || typ->get<std::string>() != "nahravka") continue;
    mapa[id->get<std::string>()] = org->get<std::string>();
  }
  return mapa;
}

}  // namespace

void Odesilac::srovnejOrgZeServeru(const std::vector<fs::path>& slozky) {
  const auto hranice = odesilani::ted(zavislosti_.hodiny) - kStariSrovnani;
  std::vector<fs::path> vybrane;
  for (const auto& slozka : slozky) {
    const auto m = meta(slozka);
    if (m && keSrovnani(*m, hranice)) vybrane.push_back(slozka);
  }
  if (vybrane.empty()) return;

  // The active organisation asks (nothing is sent without a login).
  OrgApi::Volby volby;
  volby.casovyLimit_s = kLimitOrg_s;
  const auto odpoved = OrgApi::zavolej(zavislosti_.sluzba, net::Metoda::get, {"api", "org", "moje"}, std::nullopt, {}, volby);
  if (!odpoved.jeUspech()) return;
  const auto mapa = orgPodleSluzby(odpoved.telo());
  if (!mapa) return;

  for (const auto& slozka : vybrane) {
    const auto it = mapa->find(slozka.filename().string());
    const std::optional<std::string> podleSluzby =
        it == mapa->end() ? std::nullopt : std::optional<std::string>(it->second);
    srovnejOrg(slozka, podleSluzby, OrgNahravky::org(slozka));
  }
}

}  // namespace tyrka
