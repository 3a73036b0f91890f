#include "support/SluzbaUctu.h"

#include <map>
#include <algorithm>
#include <mutex>
#include <variant>

namespace tyrka::test {

struct SluzbaUctu::Stav {
  mutable std::mutex mutex;
  Moznosti moznosti;
  std::vector<std::string> kody;
  std::vector<std::string> tokeny;
  std::vector<std::string> odhlasene;

  // The body as a map of texts, or the answer that refuses the request.
  static std::variant<std::map<std::string, std::string>, OdpovedSluzby> over(const ZaznamPozadavku& z) {
    const auto klient = z.hlavicka("X-Uxo-Klient");
    if (!klient || klient->rfind("mac/", 0) != 0) return OdpovedSluzby::json({{"chyba", "neznámý klient"}}, 400);
    if (z.hlavicka("Content-Type") != std::optional<std::string>("application/json"))
      return OdpovedSluzby::json({{"chyba", "čekám application/json"}}, 415);
    const auto agent = z.hlavicka("User-Agent");
    if (!agent || agent->rfind("Uxo Týrka Mac (", 0) != 0) return OdpovedSluzby::json({{"chyba", "neznámý program"}}, 400);
    const auto telo = nlohmann::json::parse(z.telo, nullptr, false);
    if (!telo.is_object()) return OdpovedSluzby::json({{"chyba", "čekám objekt"}}, 400);
    std::map<std::string, std::string> texty;
    for (const auto& [k, v] : telo.items()) {
      if (!v.is_string()) return OdpovedSluzby::json({{"chyba", "čekám texty"}}, 400);
      texty[k] = v.get<std::string>();
    }
    return texty;
  }
};

SluzbaUctu::SluzbaUctu(FakeService& sluzba) : SluzbaUctu(sluzba, Moznosti{}) {}

SluzbaUctu::SluzbaUctu(FakeService& sluzba, Moznosti moznosti) : stav_(std::make_shared<Stav>()) {
  stav_->moznosti = std::move(moznosti);
  auto s = stav_;
  sluzba.nastav("POST", "/api/prihlaseni/kod", [s](const ZaznamPozadavku& z) {
    auto v = Stav::over(z);
    if (auto* o = std::get_if<OdpovedSluzby>(&v)) return *o;
    auto& telo = std::get<0>(v);
    if (telo.find("email") == telo.end()) return OdpovedSluzby::json({{"chyba", "chybí e-mail"}}, 400);
    if (const auto p = telo.find("pozvanka"); p != telo.end() && p->second == "neplatna")
      return OdpovedSluzby::json({{"pozvanka", "neplatna"}});
    std::lock_guard l(s->mutex);
    s->kody.push_back(telo["email"]);
    return OdpovedSluzby::json(nlohmann::json::object());
  });
  sluzba.nastav("POST", "/api/prihlaseni/over", [s](const ZaznamPozadavku& z) {
    auto v = Stav::over(z);
    if (auto* o = std::get_if<OdpovedSluzby>(&v)) return *o;
    auto& telo = std::get<0>(v);
    std::lock_guard l(s->mutex);
    const bool poslan = std::find(s->kody.begin(), s->kody.end(), telo["email"]) != s->kody.end();
    if (!poslan || telo["kod"] != s->moznosti.kod) return OdpovedSluzby::json({{"chyba", "Špatný kód."}}, 401);
    const std::string token = s->moznosti.predponaTokenu + "-" + std::to_string(s->tokeny.size() + 1);
    s->tokeny.push_back(token);
    return OdpovedSluzby::json({{"token", token}, {"email", telo["email"]}});
  });
  sluzba.nastav("POST", "/api/odhlasit", [s](const ZaznamPozadavku& z) {
    auto v = Stav::over(z);
    if (auto* o = std::get_if<OdpovedSluzby>(&v)) return *o;
    const auto autorizace = z.hlavicka("Authorization");
    if (!autorizace || autorizace->rfind("Bearer ", 0) != 0 || autorizace->size() <= 7)
      return OdpovedSluzby::json({{"chyba", "Nepřihlášeno"}}, 401);
    std::lock_guard l(s->mutex);
    s->odhlasene.push_back(autorizace->substr(7));
    return OdpovedSluzby::json({{"ok", true}});
  });
}

std::vector<std::string> SluzbaUctu::kody() const {
  std::lock_guard l(stav_->mutex);
  return stav_->kody;
}

std::vector<std::string> SluzbaUctu::tokeny() const {
  std::lock_guard l(stav_->mutex);
  return stav_->tokeny;
}

std::vector<std::string> SluzbaUctu::odhlasene() const {
  std::lock_guard l(stav_->mutex);
  return stav_->odhlasene;
}

}  // namespace tyrka::test
