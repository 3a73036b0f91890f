#pragma once
// The service's piece upload on a FakeService: installs the routes under "/api/video" and "/api/n" and keeps
// the pieces each recording id received.
//
//   FakeService sluzba;  SluzbaKusu kusy(sluzba);
//   GET  <base>/<id>/kusy          → {"hashe": {"<i>": "<hex>"}} of the stored pieces
//   PUT  <base>/<id>/kus?i=<n>     stores the piece (its SHA-256 taken from the bytes received)
//   POST <base>/<id>/hotovo?velikost=&kontrola=…
//        200 {"odkaz": <prefix><id percent-encoded>} when pieces 0…n−1 are all there with the right sizes
//        and the SHA-256 of their digests joined by line feeds equals "kontrola"; 409 {"chyba": "nesedí
//        kontrolní součet"} otherwise.
// Every request must carry "X-Uxo-Klient: mac/<n>" (else 400) and "Authorization: Bearer <token>" (else 401;
// with `token` set, exactly that token). Faults (statuses, delays, dropped connections) go through
// FakeService::nastavPoruchu; `porucha` names the route for you.

#include "support/FakeService.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tyrka::test {

class SluzbaKusu final {
 public:
  struct Moznosti {
    // Keep each piece's bytes (false: only size and digest, for uploads of gigabytes).
    bool ulozitData = true;
    // The share link answered by "hotovo" is this prefix followed by the id (percent-encoded).
    std::string predponaOdkazu = "https://tyrka.example/v/";
    // When set, only this token is accepted.
    std::optional<std::string> token;
  };

  struct Kus {
    std::string hash;   // as the service reports it
    std::uint64_t velikost = 0;
    std::string data;   // empty without ulozitData, or for a planted digest
    bool zasazeny = false;  // planted by the test, never received
  };

  // Installs the routes; the FakeService must outlive this object's use by its routes (keep both in one
  // test). Any thread.
  explicit SluzbaKusu(FakeService& sluzba);
  SluzbaKusu(FakeService& sluzba, Moznosti moznosti);

  // Plants a digest the service claims to hold (for example in upper case), without bytes.
  void zasad(const std::string& zaklad, const std::string& id, std::int64_t i, std::string hash);
  // Forgets what an id holds.
  void vymaz(const std::string& zaklad, const std::string& id);

  // What an id holds, by piece index.
  std::map<std::int64_t, Kus> kusy(const std::string& zaklad, const std::string& id) const;
  // Piece indexes in the order the sends were accepted (repeats included).
  std::vector<std::int64_t> prijate(const std::string& zaklad, const std::string& id) const;
  // The file as the last successful "hotovo" assembled it (pieces 0…n−1 joined); nothing before one, or
  // without ulozitData.
  std::optional<std::string> soubor(const std::string& zaklad, const std::string& id) const;
  // Successful "hotovo" requests of an id.
  int dokonceno(const std::string& zaklad, const std::string& id) const;

  // Replaces the answer of a successful "hotovo" (the checks still run first; a failed check still gives
  // 409). The function gets the request and the default answer's JSON.
  void nastavOdpovedHotovo(std::function<OdpovedSluzby(const ZaznamPozadavku&, const nlohmann::json&)> odpoved);

  // A fault on one exchange: `vymena` is "kusy", "kus" or "hotovo"; `zaklad` "/api/video" or "/api/n".
  void porucha(const std::string& vymena, Porucha porucha, const std::string& zaklad = "/api/video");

 private:
  struct Stav;
  FakeService& sluzba_;
  std::shared_ptr<Stav> stav_;
};

}  // namespace tyrka::test
