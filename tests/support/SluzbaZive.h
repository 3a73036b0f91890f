#pragma once
// The service's live transcript on a FakeService: installs the routes under "/api/org/zive" and keeps
// each session's lines.
//
//   FakeService sluzba;  SluzbaZive zive(sluzba);
//   POST /api/org/zive                {"rec_id", "typ", "zacatek", "nazev"?} → {"id", "pocet"}; the same
//                                     rec_id gets its session again (running again), with its count
//   POST /api/org/zive/<id>/radky     {"od", "radky": [{"t", "text"}]}: the lines from "od" on are
//                                     replaced → {"pocet"}; an "od" past the end only answers {"pocet"}
//   POST /api/org/zive/<id>/tep       → {"pocet"}
//   POST /api/org/zive/<id>/konec     the session stops running → {"pocet"}
//   GET  /api/org/zive/<id>           {"sezeni": {"id", "rec_id", "nazev", "bezi"}, "radky": [...]}
// Every request needs "Authorization: Bearer …" (else 401); an unknown id gives 404 {"chyba": …}.

#include "support/FakeService.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tyrka::test {

class SluzbaZive final {
 public:
  struct Sezeni {
    std::string id;
    std::string recId;
    std::optional<std::string> nazev;
    bool bezi = true;
    nlohmann::json radky = nlohmann::json::array();
  };

  explicit SluzbaZive(FakeService& sluzba);

  // A copy of the session, when it exists. Any thread.
  std::optional<Sezeni> sezeni(const std::string& id) const;
  // Forgets every session (the next line or heartbeat call gets 404). Any thread.
  void zapomen();

 private:
  struct Stav;
  std::shared_ptr<Stav> stav_;
};

}  // namespace tyrka::test
