/*
 * Simulates the organisation side of the service over one in-memory Stav shared by the route
 * handlers and the test's accessors. A handler locks the mutex, runs the header checks of over,
 * then picks the organisation from the request and reads or changes the model; member changes all
 * pass through zmenClena, which adds the common checks, the log entry and the answer. Pointers to
 * organisations point into a vector that nastavOrganizace can replace, so they hold only while the
 * mutex is locked. The Stav methods never lock by themselves and rely on the caller for it.
 */
#include "support/SluzbaOrg.h"

#include <chrono>
#include <functional>
#include <map>
#include <mutex>

namespace tyrka::test {

namespace {

const char* kCiziOrg = "do této organizace nepatříte";
const char* kBezPrava = "K tomu nemáte oprávnění";

// Comparing JSON with a text is false for any other type, so a missing role passed in as null is
// simply not a role.
bool jeRole(const nlohmann::json& r) { return r == "vlastnik" || r == "admin" || r == "clen"; }

}  // namespace

struct SluzbaOrg::Stav {
  mutable std::mutex mutex;
  Moznosti moznosti;
  std::vector<Organizace> organizace;
  nlohmann::json moje = nlohmann::json::array();
  std::vector<std::string> presuny;
  // Keyed by "typ/kdo/id" and not divided by organisation.
  std::map<std::string, nlohmann::json> detaily;
  // Uses the same "typ/kdo/id" keys; an empty kdo leaves two slashes together, as in "video//t3".
  std::map<std::string, std::vector<std::string>> sdileno;

  // With ignorujOrg the header is dropped, which makes najdi fall back to the first organisation.
  // A null result means the user is in no such organisation, and the callers turn it into 403.
  const Organizace* proPozadavek(const ZaznamPozadavku& z) const {
    return najdi(moznosti.ignorujOrg ? std::nullopt : z.hlavicka("x-uxo-org"));
  }

  // Reads o.clenove directly instead of through clenoveZ: the row that clenoveZ would add is "ja",
  // which is filtered out here anyway.
  nlohmann::json stavSdileni(const Organizace& o, const std::string& klic) const {
    nlohmann::json clenove = nlohmann::json::array();
    for (const auto& c : o.clenove)
      if (c.value("id", "") != "ja") clenove.push_back(c);
    const auto it = sdileno.find(klic);
    return {{"sdileno", it == sdileno.end() ? std::vector<std::string>{} : it->second}, {"clenove", clenove}};
  }
  std::vector<std::string> zmeny;
  // Shared by all organisations and never lowered, so the id of a removed member is not given out
  // again: after "c-1" is deleted the next one is still "c-2".
  int dalsiClen = 1;

  std::optional<OdpovedSluzby> over(const ZaznamPozadavku& z) const {
    const auto klient = z.hlavicka("X-Uxo-Klient");
    if (!klient || klient->rfind("mac/", 0) != 0) return OdpovedSluzby::json({{"chyba", "neznámý klient"}}, 400);
    const auto autorizace = z.hlavicka("Authorization");
    if (!autorizace || autorizace->rfind("Bearer ", 0) != 0 || autorizace->size() <= 7 ||
        (moznosti.token && autorizace->substr(7) != *moznosti.token))
      return OdpovedSluzby::json({{"chyba", "Nepřihlášeno"}}, 401);
    return std::nullopt;
  }

  // No id means the default, the first in the list. An unknown id gives null rather than the
  // default, and so does an empty list whatever the id.
  const Organizace* najdi(const std::optional<std::string>& id) const {
    if (organizace.empty()) return nullptr;
    if (!id) return &organizace.front();
    for (const auto& o : organizace)
      if (o.id == *id) return &o;
    return nullptr;
  }
  // Casting const away is allowed here because this overload runs only on a Stav that is not
  // const.
  Organizace* najdi(const std::optional<std::string>& id) {
    return const_cast<Organizace*>(static_cast<const Stav*>(this)->najdi(id));
  }

  // Gives the member list as the service would show it: an empty list stands for the user alone,
  // and that row takes its role from o.role. The organisation itself is not changed.
  static nlohmann::json clenoveZ(const Organizace& o) {
    nlohmann::json clenove = o.clenove;
    if (clenove.empty()) clenove.push_back({{"id", "ja"}, {"jmeno", "Já"}, {"email", "ja@example.cz"}, {"role", o.role}});
    return clenove;
  }

  // The service's own rights: may the user change (re-role or remove) this member?
  static bool smiUpravit(const Organizace& o, const nlohmann::json& clen) {
    // A personal organisation refuses everything, even though the user may be its owner. For an
    // admin the member's current role decides, so an owner's row is out of reach while another
    // admin's row is not.
    if (o.osobni.value_or(false)) return false;
    if (o.role == "vlastnik") return true;
    return o.role == "admin" && clen.value("role", "") != "vlastnik";
  }

  // Runs a member change in the organisation the request names; answers with the new state or the refusal.
  OdpovedSluzby zmenClena(const ZaznamPozadavku& z, const std::function<std::optional<OdpovedSluzby>(Organizace&)>& zmena) {
    if (auto o = over(z)) return *o;
    auto* org = const_cast<Organizace*>(proPozadavek(z));
    if (!org) return OdpovedSluzby::json({{"chyba", kCiziOrg}}, 403);
    // Turns the implied "ja" row into a real one before the change. Otherwise PATCH could not find
    // the user, and adding a member to an empty list would make the user vanish: with this line an
    // empty list plus one POST becomes "ja" and "c-1".
    org->clenove = clenoveZ(*org);
    if (auto odmitnuti = zmena(*org)) return *odmitnuti;
    zmeny.push_back(z.metoda + " " + z.cesta);
    return OdpovedSluzby::json(stavOrg(*org));
  }

  // Optional values that are not set are left out of the answer instead of being sent as null. The
  // "organizace" list covers all the user's organisations, whichever one is asked about.
  nlohmann::json stavOrg(const Organizace& o) const {
    nlohmann::json org{{"id", o.id}, {"nazev", o.nazev}, {"plan", o.plan}};
    if (o.osobni) org["osobni"] = *o.osobni;
    nlohmann::json clenove = clenoveZ(o);
    nlohmann::json seznam = nlohmann::json::array();
    for (const auto& p : organizace)
      seznam.push_back({{"id", p.id}, {"nazev", p.nazev}, {"role", p.role}, {"plan", p.plan}});
    nlohmann::json ja{{"id", "ja"}, {"role", o.role}};
    if (o.sdiletSAdminy) ja["sdilet_s_adminy"] = *o.sdiletSAdminy;
    nlohmann::json s{{"org", org}, {"ja", ja}, {"clenove", clenove}, {"organizace", seznam}};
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
  // The order matters: the personal organisation comes first and so answers requests without the
  // header.
  stav_->organizace = {osobni, firma};

  auto s = stav_;
  sluzba.nastav("GET", "/api/org", [s](const ZaznamPozadavku& z) {
    std::lock_guard l(s->mutex);
    if (auto o = s->over(z)) return *o;
    const auto* org = s->proPozadavek(z);
    if (!org) return OdpovedSluzby::json({{"chyba", kCiziOrg}}, 403);
    return OdpovedSluzby::json(s->stavOrg(*org));
  });
  sluzba.nastav("GET", "/api/org/nahravky", [s](const ZaznamPozadavku& z) {
    std::lock_guard l(s->mutex);
    if (auto o = s->over(z)) return *o;
    const auto* org = s->proPozadavek(z);
    if (!org) return OdpovedSluzby::json({{"chyba", kCiziOrg}}, 403);
    return OdpovedSluzby::json(org->nahravky);
  });
  // The pattern takes the rest of the path with its slashes, and the key is cut from the path by
  // the length of the prefix: "/api/org/nahravka/video/u3/t3" looks up "video/u3/t3". The
  // organisation only has to be one of the user's; it does not select the detail.
  sluzba.nastav("GET", "/api/org/nahravka/.+", [s](const ZaznamPozadavku& z) {
    std::lock_guard l(s->mutex);
    if (auto o = s->over(z)) return *o;
    if (!s->proPozadavek(z)) return OdpovedSluzby::json({{"chyba", kCiziOrg}}, 403);
    const auto it = s->detaily.find(z.cesta.substr(std::string("/api/org/nahravka/").size()));
    if (it == s->detaily.end()) return OdpovedSluzby::json({{"chyba", "nahrávka nenalezena"}}, 404);
    return OdpovedSluzby::json(it->second);
  });
  sluzba.nastav("GET", "/api/org/sdileni", [s](const ZaznamPozadavku& z) {
    std::lock_guard l(s->mutex);
    if (auto o = s->over(z)) return *o;
    const auto* org = s->proPozadavek(z);
    if (!org) return OdpovedSluzby::json({{"chyba", kCiziOrg}}, 403);
    const auto typ = z.parametr("typ"), id = z.parametr("id");
    if (!typ || !id) return OdpovedSluzby::json({{"chyba", "chybí typ nebo id"}}, 400);
    // This key must be built just like the one in the POST handler, with an absent kdo as empty
    // text, or a stored sharing would not be found again.
    return OdpovedSluzby::json(s->stavSdileni(*org, *typ + "/" + z.parametr("kdo").value_or("") + "/" + *id));
  });
  sluzba.nastav("POST", "/api/org/sdileni", [s](const ZaznamPozadavku& z) {
    std::lock_guard l(s->mutex);
    if (auto o = s->over(z)) return *o;
    const auto* org = s->proPozadavek(z);
    if (!org) return OdpovedSluzby::json({{"chyba", kCiziOrg}}, 403);
    // With exceptions turned off, malformed JSON gives a discarded value, which is not an object
    // and so ends in the same 400.
    nlohmann::json telo = nlohmann::json::parse(z.telo, nullptr, false);
    if (!telo.is_object() || !telo.value("typ", nlohmann::json()).is_string() ||
        !telo.value("id", nlohmann::json()).is_string() || !telo.value("user_ids", nlohmann::json()).is_array() ||
        (telo.contains("kdo") && !telo["kdo"].is_string()))
      return OdpovedSluzby::json({{"chyba", "špatné sdílení"}}, 400);
    // The ids are gathered first, so one bad element refuses the request with the stored list
    // untouched.
    std::vector<std::string> ids;
    for (const auto& i : telo["user_ids"]) {
      if (!i.is_string()) return OdpovedSluzby::json({{"chyba", "špatné sdílení"}}, 400);
      ids.push_back(i.get<std::string>());
    }
    const std::string klic =
        telo["typ"].get<std::string>() + "/" + telo.value("kdo", "") + "/" + telo["id"].get<std::string>();
    // Replaces the list rather than adding to it; an empty user_ids therefore ends the sharing.
    s->sdileno[klic] = ids;
    return OdpovedSluzby::json(s->stavSdileni(*org, klic));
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
    // The target comes from the body, so neither "x-uxo-org" nor ignorujOrg plays a part in a
    // move.
    if (!s->najdi(org)) return OdpovedSluzby::json({{"chyba", kCiziOrg}}, 403);
    bool nalezena = false;
    for (auto& m : s->moje) {
      if (m.value("typ", "") == typ && m.value("id", "") == id) {
        m["org"] = org;
        nalezena = true;
      }
    }
    // A recording that is not in the list yet is added, so a move also works for one the test
    // never set up.
    if (!nalezena) s->moje.push_back({{"typ", typ}, {"id", id}, {"org", org}});
    s->presuny.push_back(typ + "/" + id + " → " + org);
    return OdpovedSluzby::json({{"ok", true}});
  });
  auto bezPrava = [] { return OdpovedSluzby::json({{"chyba", kBezPrava}}, 403); };
  sluzba.nastav("POST", "/api/org/clenove", [s, bezPrava](const ZaznamPozadavku& z) {
    std::lock_guard l(s->mutex);
    return s->zmenClena(z, [&](Organizace& o) -> std::optional<OdpovedSluzby> {
      const auto telo = nlohmann::json::parse(z.telo, nullptr, false);
      if (!telo.is_object() || !telo.value("email", nlohmann::json()).is_string() || telo["email"].get<std::string>().empty())
        return OdpovedSluzby::json({{"chyba", "chybí e-mail"}}, 400);
      // Body errors are answered before rights, so a member sending no e-mail gets 400, not 403.
      // An owner is refused too when the plan is not "business".
      if (o.osobni.value_or(false) || (o.role != "vlastnik" && o.role != "admin") || o.plan != "business")
        return bezPrava();
      o.clenove.push_back({{"id", "c-" + std::to_string(s->dalsiClen++)}, {"email", telo["email"]}, {"role", "clen"}});
      return std::nullopt;
    });
  });
  sluzba.nastav("PATCH", "/api/org/clenove/(.+)", [s, bezPrava](const ZaznamPozadavku& z) {
    std::lock_guard l(s->mutex);
    return s->zmenClena(z, [&](Organizace& o) -> std::optional<OdpovedSluzby> {
      const auto telo = nlohmann::json::parse(z.telo, nullptr, false);
      if (!telo.is_object() || !jeRole(telo.value("role", nlohmann::json())))
        return OdpovedSluzby::json({{"chyba", "neznámá role"}}, 400);
      for (auto& c : o.clenove) {
        if (c.value("id", "") != z.shody.at(0)) continue;
        // Two separate checks: smiUpravit looks at the role the member has now, the second part at
        // the role asked for. An admin may turn a "clen" into an "admin", but not into a
        // "vlastnik".
        if (!Stav::smiUpravit(o, c) || (telo["role"] == "vlastnik" && o.role != "vlastnik")) return bezPrava();
        c["role"] = telo["role"];
        // The user's role is held twice, in the "ja" row and in o.role, and the rights are judged
        // by o.role. Without this line an owner who steps down to "clen" would keep the owner's
        // rights.
        if (c["id"] == "ja") o.role = telo["role"].get<std::string>();
        return std::nullopt;
      }
      return OdpovedSluzby::json({{"chyba", "takový člen není"}}, 404);
    });
  });
  sluzba.nastav("DELETE", "/api/org/clenove/(.+)", [s, bezPrava](const ZaznamPozadavku& z) {
    std::lock_guard l(s->mutex);
    return s->zmenClena(z, [&](Organizace& o) -> std::optional<OdpovedSluzby> {
      for (auto it = o.clenove.begin(); it != o.clenove.end(); ++it) {
        if (it->value("id", "") != z.shody.at(0)) continue;
        // The user's own row cannot be removed, whatever the role.
        if (!Stav::smiUpravit(o, *it) || (*it)["id"] == "ja") return bezPrava();
        // erase invalidates the iterator, so the loop has to be left at once.
        o.clenove.erase(it);
        return std::nullopt;
      }
      return OdpovedSluzby::json({{"chyba", "takový člen není"}}, 404);
    });
  });
  sluzba.nastav("POST", "/api/org/sdilet-s-adminy", [s, bezPrava](const ZaznamPozadavku& z) {
    std::lock_guard l(s->mutex);
    return s->zmenClena(z, [&](Organizace& o) -> std::optional<OdpovedSluzby> {
      const auto telo = nlohmann::json::parse(z.telo, nullptr, false);
      if (!telo.is_object() || !telo.value("sdilet", nlohmann::json()).is_boolean())
        return OdpovedSluzby::json({{"chyba", "čekám sdilet"}}, 400);
      // Owners are refused here as well; the switch belongs to admins alone.
      if (o.osobni.value_or(false) || o.role != "admin") return bezPrava();
      o.sdiletSAdminy = telo["sdilet"].get<bool>();
      return std::nullopt;
    });
  });
}

std::vector<std::string> SluzbaOrg::zmeny() const {
  std::lock_guard l(stav_->mutex);
  return stav_->zmeny;
}

// Only the organisations change; sharing, details, recordings and the logs stay as they were.
void SluzbaOrg::nastavOrganizace(std::vector<Organizace> organizace) {
  std::lock_guard l(stav_->mutex);
  stav_->organizace = std::move(organizace);
}

void SluzbaOrg::nastavDetail(const std::string& klic, nlohmann::json detail) {
  std::lock_guard l(stav_->mutex);
  stav_->detaily[klic] = std::move(detail);
}

std::vector<std::string> SluzbaOrg::sdileno(const std::string& klic) const {
  std::lock_guard l(stav_->mutex);
  const auto it = stav_->sdileno.find(klic);
  return it == stav_->sdileno.end() ? std::vector<std::string>{} : it->second;
}

void SluzbaOrg::nastavSdileno(const std::string& klic, std::vector<std::string> ids) {
  std::lock_guard l(stav_->mutex);
  stav_->sdileno[klic] = std::move(ids);
}

// Builds the records from the index and the current time without touching any Stav. For i = 2 the
// record is "t3" by "u3", a video that began 10 hours ago with a delka of 2 * 600 + 45 = 1245. A
// pocet of 0 or less gives an empty array.
nlohmann::json SluzbaOrg::ukazkoveNahravky(int pocet, int skratkou) {
  using namespace std::chrono;
  const auto ted = floor<seconds>(system_clock::now());
  const char* autori[] = {"Eva Malá", "Jan Novák", "Petra Dvořáková"};
  const char* nazvy[] = {"Porada týmu", "Plánování sprintu", "Demo pro zákazníka", "Retrospektiva",
                         "Návod k nasazení", "Rozhovor s uchazečem", "Týdenní přehled", "Oprava přihlášení"};
  nlohmann::json v = nlohmann::json::array();
  for (int i = 0; i < pocet; ++i) {
    const auto kdy = ted - hours(5 * i);
    const std::time_t t = system_clock::to_time_t(kdy);
    std::tm tm{};
    // Converts to UTC, which the "Z" at the end of the format promises, and writes into a local
    // buffer so that calls on several threads do not clash.
    gmtime_r(&t, &tm);
    char iso[32];
    std::strftime(iso, sizeof iso, "%Y-%m-%dT%H:%M:%SZ", &tm);
    nlohmann::json n{{"typ", i % 3 == 2 ? "video" : "nahravka"},
                     {"kdo", std::string("u") + std::to_string(i % 3 + 1)},
                     {"id", "t" + std::to_string(i + 1)},
                     {"autor", autori[i % 3]},
                     {"nazev", nazvy[i % 8]},
                     {"druh", i % 3 == 2 ? "video" : "schuzka"},
                     {"zacatek", iso},
                     {"delka", 45 + 600 * i},
                     {"stav", "hotovo"},
                     {"muze_sdilet", true}};
    // True for i = 1, 5, 9 and so on, which leaves records of both kinds in the sample.
    if (i % 4 == 1) n["sdileno_se_mnou"] = true;
    // skratkou counts from 1, so 0 gives no record a summary.
    if (i + 1 == skratkou) n["kratce"] = "Krátké shrnutí";
    v.push_back(n);
  }
  return v;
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

// Looks the id up directly, so ignorujOrg has no effect here. An unknown id gives a null JSON
// value.
nlohmann::json SluzbaOrg::stav(const std::optional<std::string>& org) const {
  std::lock_guard l(stav_->mutex);
  const auto* o = stav_->najdi(org);
  return o ? stav_->stavOrg(*o) : nlohmann::json();
}

}  // namespace tyrka::test
