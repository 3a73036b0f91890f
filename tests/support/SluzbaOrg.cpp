#include "support/SluzbaOrg.h"

#include <mutex>

namespace tyrka::test {

namespace {

const char* kCiziOrg = "do této organizace nepatříte";

}  // namespace

struct SluzbaOrg::Stav {
  mutable std::mutex mutex;
  Moznosti moznosti;
  std::vector<Organizace> organizace;
  nlohmann::json moje = nlohmann::json::array();
  std::vector<std::string> presuny;

  std::optional<OdpovedSluzby> over(const ZaznamPozadavku& z) const {
    const auto klient = z.hlavicka("X-Uxo-Klient");
    if (!klient || klient->rfind("mac/", 0) != 0) return OdpovedSluzby::json({{"chyba", "neznámý klient"}}, 400);
    const auto autorizace = z.hlavicka("Authorization");
    if (!autorizace || autorizace->rfind("Bearer ", 0) != 0 || autorizace->size() <= 7 ||
        (moznosti.token && autorizace->substr(7) != *moznosti.token))
      return OdpovedSluzby::json({{"chyba", "Nepřihlášeno"}}, 401);
    return std::nullopt;
  }

  const Organizace* najdi(const std::optional<std::string>& id) const {
    if (organizace.empty()) return nullptr;
    if (!id) return &organizace.front();
    for (const auto& o : organizace)
      if (o.id == *id) return &o;
    return nullptr;
  }

  nlohmann::json stavOrg(const Organizace& o) const {
    nlohmann::json org{{"id", o.id}, {"nazev", o.nazev}, {"plan", o.plan}};
    if (o.osobni) org["osobni"] = *o.osobni;
    nlohmann::json clenove = o.clenove;
    if (clenove.empty()) clenove.push_back({{"id", "ja"}, {"jmeno", "Já"}, {"email", "ja@example.cz"}, {"role", o.role}});
    nlohmann::json seznam = nlohmann::json::array();
    for (const auto& p : organizace)
      seznam.push_back({{"id", p.id}, {"nazev", p.nazev}, {"role", p.role}, {"plan", p.plan}});
    nlohmann::json s{{"org", org}, {"ja", {{"id", "ja"}, {"role", o.role}}}, {"clenove", clenove},
                     {"organizace", seznam}};
    if (o.mcp) s["mcp"] = *o.mcp;
    return s;
  }
};

SluzbaOrg::SluzbaOrg(FakeService& sluzba) : SluzbaOrg(sluzba, Moznosti{}) {}

SluzbaOrg::SluzbaOrg(FakeService& sluzba, Moznosti moznosti) : stav_(std::make_shared<Stav>()) {
  stav_->moznosti = std::move(moznosti);
  Organizace osobni;
  osobni.id = "o-osobni";
  osobni.nazev = "Osobní";
  osobni.plan = "free";
  osobni.osobni = true;
  Organizace firma;
  firma.id = "o-firma";
  firma.nazev = "Firma s.r.o.";
  firma.osobni = false;
  firma.mcp = "https://mcp.example/o-firma";
  stav_->organizace = {osobni, firma};

  auto s = stav_;
  sluzba.nastav("GET", "/api/org", [s](const ZaznamPozadavku& z) {
    std::lock_guard l(s->mutex);
    if (auto o = s->over(z)) return *o;
    const auto* org = s->najdi(z.hlavicka("x-uxo-org"));
    if (!org) return OdpovedSluzby::json({{"chyba", kCiziOrg}}, 403);
    return OdpovedSluzby::json(s->stavOrg(*org));
  });
  sluzba.nastav("GET", "/api/org/moje", [s](const ZaznamPozadavku& z) {
    std::lock_guard l(s->mutex);
    if (auto o = s->over(z)) return *o;
    return OdpovedSluzby::json(s->moje);
  });
  sluzba.nastav("POST", "/api/org/presun", [s](const ZaznamPozadavku& z) {
    std::lock_guard l(s->mutex);
    if (auto o = s->over(z)) return *o;
    nlohmann::json telo = nlohmann::json::parse(z.telo, nullptr, false);
    if (!telo.is_object()) return OdpovedSluzby::json({{"chyba", "čekám objekt"}}, 400);
    for (const char* k : {"typ", "id", "org"})
      if (!telo.value(k, nlohmann::json()).is_string()) return OdpovedSluzby::json({{"chyba", "špatný přesun"}}, 400);
    const auto typ = telo["typ"].get<std::string>();
    const auto id = telo["id"].get<std::string>();
    const auto org = telo["org"].get<std::string>();
    if (!s->najdi(org)) return OdpovedSluzby::json({{"chyba", kCiziOrg}}, 403);
    bool nalezena = false;
    for (auto& m : s->moje) {
      if (m.value("typ", "") == typ && m.value("id", "") == id) {
        m["org"] = org;
        nalezena = true;
      }
    }
    if (!nalezena) s->moje.push_back({{"typ", typ}, {"id", id}, {"org", org}});
    s->presuny.push_back(typ + "/" + id + " → " + org);
    return OdpovedSluzby::json({{"ok", true}});
  });
}

void SluzbaOrg::nastavOrganizace(std::vector<Organizace> organizace) {
  std::lock_guard l(stav_->mutex);
  stav_->organizace = std::move(organizace);
}

void SluzbaOrg::nastavMoje(nlohmann::json moje) {
  std::lock_guard l(stav_->mutex);
  stav_->moje = std::move(moje);
}

nlohmann::json SluzbaOrg::moje() const {
  std::lock_guard l(stav_->mutex);
  return stav_->moje;
}

std::vector<std::string> SluzbaOrg::presuny() const {
  std::lock_guard l(stav_->mutex);
  return stav_->presuny;
}

nlohmann::json SluzbaOrg::stav(const std::optional<std::string>& org) const {
  std::lock_guard l(stav_->mutex);
  const auto* o = stav_->najdi(org);
  return o ? stav_->stavOrg(*o) : nlohmann::json();
}

}  // namespace tyrka::test
