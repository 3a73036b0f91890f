/*
 * Keeps live transcript sessions in memory and serves them through handlers registered by the
 * constructor. A start call finds or creates a session by recording id and answers with a
 * generated id, which the later calls carry in their path. Those calls share one wrapper that
 * checks the header, takes the lock and looks the session up before their own work runs. The
 * handlers co-own the state with this object, so it lives as long as either needs it.
 */
#include "support/SluzbaZive.h"

#include <map>
#include <mutex>

namespace tyrka::test {

struct SluzbaZive::Stav {
  mutable std::mutex m;
  std::map<std::string, Sezeni> sezeni;  // by id
  // Not reset by zapomen(), so ids are not reused: once z1 is forgotten, the next session is z2
  // and calls with z1 still get 404.
  int dalsi = 1;
};

namespace {

bool prihlasen(const ZaznamPozadavku& z) {
  const auto a = z.hlavicka("Authorization");
  return a && a->rfind("Bearer ", 0) == 0 && a->size() > 7;
}

nlohmann::json telo(const ZaznamPozadavku& z) {
  // With exceptions off, bad JSON becomes a discarded value, which is no object, so callers get {}
  // and refuse it by their own field checks.
  auto j = nlohmann::json::parse(z.telo, nullptr, false);
  return j.is_object() ? j : nlohmann::json::object();
}

}  // namespace

SluzbaZive::SluzbaZive(FakeService& sluzba) : stav_(std::make_shared<Stav>()) {
  auto s = stav_;
  sluzba.nastav("POST", "/api/org/zive", [s](const ZaznamPozadavku& z) {
    if (!prihlasen(z)) return OdpovedSluzby::json({{"chyba", "bez přihlášení"}}, 401);
    const auto j = telo(z);
    if (!j.contains("rec_id") || !j["rec_id"].is_string()) return OdpovedSluzby::json({{"chyba", "rec_id"}}, 400);
    const auto recId = j["rec_id"].get<std::string>();
    std::lock_guard l(s->m);
    Sezeni* nalezene = nullptr;
    // Sessions are keyed by their generated id, so finding one by rec_id takes a scan.
    for (auto& [id, se] : s->sezeni)
      if (se.recId == recId) nalezene = &se;
    if (!nalezene) {
      const auto id = "z" + std::to_string(s->dalsi++);
      nalezene = &s->sezeni[id];
      nalezene->id = id;
      nalezene->recId = recId;
    }
    // This also revives a session ended by /konec; its lines stay, and pocet tells the client how
    // many are held.
    nalezene->bezi = true;
    if (j.contains("nazev") && j["nazev"].is_string()) nalezene->nazev = j["nazev"].get<std::string>();
    return OdpovedSluzby::json({{"id", nalezene->id}, {"pocet", nalezene->radky.size()}});
  });
  // The lock is held while prace runs, so prace must not call sezeni() or zapomen(): the mutex is
  // not recursive.
  auto sezeniNebo404 = [s](const ZaznamPozadavku& z, auto&& prace) {
    if (!prihlasen(z)) return OdpovedSluzby::json({{"chyba", "bez přihlášení"}}, 401);
    std::lock_guard l(s->m);
    const auto it = s->sezeni.find(z.shody.at(0));
    if (it == s->sezeni.end()) return OdpovedSluzby::json({{"chyba", "sezení neexistuje"}}, 404);
    return prace(it->second);
  };
  sluzba.nastav("POST", "/api/org/zive/([^/]+)/radky", [sezeniNebo404](const ZaznamPozadavku& z) {
    return sezeniNebo404(z, [&](Sezeni& se) {
      const auto j = telo(z);
      const auto od = j.value("od", -1);
      // A missing od became -1 and is refused here with the negatives, which also keeps the cast
      // below from wrapping.
      if (od < 0 || !j.contains("radky") || !j["radky"].is_array())
        return OdpovedSluzby::json({{"chyba", "od/radky"}}, 400);
      if (static_cast<std::size_t>(od) <= se.radky.size()) {
        se.radky.erase(se.radky.begin() + od, se.radky.end());
        for (const auto& r : j["radky"]) se.radky.push_back(r);
      }
      return OdpovedSluzby::json({{"pocet", se.radky.size()}});
    });
  });
  sluzba.nastav("POST", "/api/org/zive/([^/]+)/tep", [sezeniNebo404](const ZaznamPozadavku& z) {
    return sezeniNebo404(z, [](Sezeni& se) { return OdpovedSluzby::json({{"pocet", se.radky.size()}}); });
  });
  sluzba.nastav("POST", "/api/org/zive/([^/]+)/konec", [sezeniNebo404](const ZaznamPozadavku& z) {
    return sezeniNebo404(z, [](Sezeni& se) {
      // Only the flag changes: the lines stay readable, and /radky does not check it.
      se.bezi = false;
      return OdpovedSluzby::json({{"pocet", se.radky.size()}});
    });
  });
  sluzba.nastav("GET", "/api/org/zive/([^/]+)", [sezeniNebo404](const ZaznamPozadavku& z) {
    return sezeniNebo404(z, [](Sezeni& se) {
      nlohmann::json sezeni{{"id", se.id}, {"rec_id", se.recId}, {"bezi", se.bezi}};
      sezeni["nazev"] = se.nazev ? nlohmann::json(*se.nazev) : nlohmann::json();
      return OdpovedSluzby::json({{"sezeni", sezeni}, {"radky", se.radky}});
    });
  });
}

std::optional<SluzbaZive::Sezeni> SluzbaZive::sezeni(const std::string& id) const {
  std::lock_guard l(stav_->m);
  const auto it = stav_->sezeni.find(id);
  if (it == stav_->sezeni.end()) return std::nullopt;
  return it->second;
}

void SluzbaZive::zapomen() {
  std::lock_guard l(stav_->m);
  stav_->sezeni.clear();
}

}  // namespace tyrka::test
