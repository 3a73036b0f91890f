/*
 * Registers the recording and move routes on the fake service and remembers what they accepted.
 * Each handler runs the header checks of over, then checks the body, and only then takes the
 * mutex, stores any audio or transcript and ends in prijmi, which logs the request and builds the
 * reply. The handlers and the accessors share one Stav through a shared_ptr, so the handlers keep
 * the state alive by themselves.
 */
#include "support/SluzbaNahravek.h"

#include <mutex>

namespace tyrka::test {

struct SluzbaNahravek::Stav {
  mutable std::mutex mutex;
  std::map<std::string, std::string> zvuky;
  std::map<std::string, nlohmann::json> prepisy;
  std::vector<std::string> prijate;
  std::map<std::string, std::optional<std::string>> orgy;

  // rfind with position 0 can match only at the start, so these are prefix tests. "Bearer " is 7
  // characters long, so a size of 7 or less means there is no token. The content type must be
  // equal to typ: "application/json; charset=utf-8" gives 415, and so does a missing header.
  static std::optional<OdpovedSluzby> over(const ZaznamPozadavku& z, const char* typ) {
    const auto klient = z.hlavicka("X-Uxo-Klient");
    if (!klient || klient->rfind("mac/", 0) != 0) return OdpovedSluzby::json({{"chyba", "neznámý klient"}}, 400);
    const auto autorizace = z.hlavicka("Authorization");
    if (!autorizace || autorizace->rfind("Bearer ", 0) != 0 || autorizace->size() <= 7)
      return OdpovedSluzby::json({{"chyba", "Nepřihlášeno"}}, 401);
    if (z.hlavicka("Content-Type") != std::optional<std::string>(typ))
      return OdpovedSluzby::json({{"chyba", std::string("čekám ") + typ}}, 415);
    return std::nullopt;
  }

  // The caller must hold the mutex, because this appends to the log and reads orgy.
  OdpovedSluzby prijmi(const std::string& trasa, const std::string& id) {
    prijate.push_back(trasa + " " + id);
    nlohmann::json odpoved{{"ok", true}};
    if (const auto it = orgy.find(trasa); it != orgy.end() && it->second) odpoved["org"] = {{"id", *it->second}};
    return OdpovedSluzby::json(odpoved);
  }
};

SluzbaNahravek::SluzbaNahravek(FakeService& sluzba) : stav_(std::make_shared<Stav>()) {
  auto s = stav_;
  sluzba.nastav("PUT", "/api/nahravka/([^/]+)/zvuk", [s](const ZaznamPozadavku& z) {
    if (auto o = Stav::over(z, "audio/mp4")) return *o;
    if (z.velikostTela == 0) return OdpovedSluzby::json({{"chyba", "prázdný zvuk"}}, 400);
    std::lock_guard l(s->mutex);
    s->zvuky[z.shody[0]] = z.telo;
    return s->prijmi("zvuk", z.shody[0]);
  });
  auto jsonTrasa = [&sluzba, s](const std::string& metoda, const std::string& vzor, const std::string& trasa) {
    // The handler copies s and trasa but not sluzba, since it is called after jsonTrasa and the
    // constructor have returned.
    sluzba.nastav(metoda, vzor, [s, trasa](const ZaznamPozadavku& z) {
      if (auto o = Stav::over(z, "application/json")) return *o;
      nlohmann::json telo;
      try {
        telo = z.json();
      } catch (const nlohmann::json::exception&) {
        return OdpovedSluzby::json({{"chyba", "tělo není JSON"}}, 400);
      }
      if (!telo.is_object()) return OdpovedSluzby::json({{"chyba", "čekám objekt"}}, 400);
      std::string id = z.shody.empty() ? std::string() : z.shody[0];
      if (trasa == "presun") {
        // A missing key reads as null, so it fails the text check just as a value of the wrong
        // type does.
        for (const char* k : {"typ", "id", "org"})
          if (!telo.value(k, nlohmann::json()).is_string()) return OdpovedSluzby::json({{"chyba", "špatný přesun"}}, 400);
        id = telo["id"].get<std::string>();
      }
      // Locking after the checks means a refused request leaves no trace in the state.
      std::lock_guard l(s->mutex);
      if (trasa == "prepis") s->prepisy[id] = telo;
      return s->prijmi(trasa, id);
    });
  };
  jsonTrasa("PUT", "/api/nahravka/([^/]+)/prepis", "prepis");
  jsonTrasa("POST", "/api/nahravka/([^/]+)/cisteni", "cisteni");
  jsonTrasa("POST", "/api/org/presun", "presun");
}

std::optional<std::string> SluzbaNahravek::zvuk(const std::string& id) const {
  std::lock_guard l(stav_->mutex);
  const auto it = stav_->zvuky.find(id);
  return it == stav_->zvuky.end() ? std::nullopt : std::optional<std::string>(it->second);
}

std::optional<nlohmann::json> SluzbaNahravek::prepis(const std::string& id) const {
  std::lock_guard l(stav_->mutex);
  const auto it = stav_->prepisy.find(id);
  return it == stav_->prepisy.end() ? std::nullopt : std::optional<nlohmann::json>(it->second);
}

std::vector<std::string> SluzbaNahravek::prijate() const {
  std::lock_guard l(stav_->mutex);
  return stav_->prijate;
}

void SluzbaNahravek::nastavOrg(const std::string& trasa, std::optional<std::string> org) {
  std::lock_guard l(stav_->mutex);
  stav_->orgy[trasa] = std::move(org);
}

}  // namespace tyrka::test
