#pragma once
// The service's meeting routes on a FakeService: the audio and transcript of a meeting, its cleaning report
// and the organisation move.
//
//   FakeService sluzba;  SluzbaNahravek nahravky(sluzba);
//   PUT  /api/nahravka/<id>/zvuk      "Content-Type: audio/mp4", a non-empty body   → 200 {"ok": true}
//   PUT  /api/nahravka/<id>/prepis    "Content-Type: application/json", a JSON object → 200 {"ok": true}
//   POST /api/nahravka/<id>/cisteni   "Content-Type: application/json", a JSON object → 200 {"ok": true}
//   POST /api/org/presun              {"typ", "id", "org"} texts                    → 200 {"ok": true}
// Every request must carry "X-Uxo-Klient: mac/<n>" (else 400) and "Authorization: Bearer <token>" (else
// 401); a body of the wrong type gives 415, a malformed one 400. A reply may name an organisation
// (`nastavOrg`): {"ok": true, "org": {"id": …}}. Faults go through FakeService::nastavPoruchu.

#include "support/FakeService.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tyrka::test {

class SluzbaNahravek final {
 public:
  // Installs the routes; the FakeService must outlive this object's use by its routes. Any thread.
  explicit SluzbaNahravek(FakeService& sluzba);

  // What the service holds of a meeting: the last accepted audio bytes and transcript body.
  std::optional<std::string> zvuk(const std::string& id) const;
  std::optional<nlohmann::json> prepis(const std::string& id) const;
  // Accepted requests of the meeting routes, as "zvuk <id>", "prepis <id>", "cisteni <id>", "presun <id>", in
  // the order they were accepted.
  std::vector<std::string> prijate() const;

  // The organisation the replies of a route ("zvuk", "prepis", "presun") name from now on; nothing names none.
  void nastavOrg(const std::string& trasa, std::optional<std::string> org);

 private:
  struct Stav;
  std::shared_ptr<Stav> stav_;
};

}  // namespace tyrka::test
