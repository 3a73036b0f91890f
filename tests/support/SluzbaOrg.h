#pragma once
// The service's organisation routes on a FakeService, over a small model: the signed-in user's
// organisations (the first is the default), their members, and the organisation each of the user's own
// recordings sits in.
//
//   FakeService sluzba;  SluzbaOrg org(sluzba);   // "Osobní" (o-osobni) and "Firma s.r.o." (o-firma)
//   GET  /api/org        the state of the organisation named by "x-uxo-org", without the header of the default
//                        one: {"org": {"id", "nazev", "plan", "osobni"}, "ja": {"id", "role"}, "clenove": […],
//                        "organizace": [{"id", "nazev", "role", "plan"}…], "mcp"?}; an organisation the user is
//                        not in → 403 {"chyba": "do této organizace nepatříte"}
//   GET  /api/org/moje   [{"typ", "id", "org"}…] of the user's recordings
//   POST /api/org/presun {"typ", "id", "org"} texts → 200 {"ok": true}, the recording now sits in "org";
//                        another organisation than the user's → 403 as above; a malformed body → 400
//   GET  /api/org/nahravky   the recordings shared within the organisation named by "x-uxo-org" (its `nahravky`)
//   GET  /api/org/nahravka/<typ>/<kdo>/<id>   the detail set by nastavDetail, else 404 {"chyba": …}
//   GET  /api/org/sdileni?typ&id[&kdo]        {"sdileno": [ids], "clenove": the organisation's members but "ja"}
//   POST /api/org/sdileni {"typ", "id", "user_ids"[, "kdo"]} → the new state; a malformed body → 400
//   With `ignorujOrg` every route answers for the default organisation, whatever "x-uxo-org" says.
// Every request must carry "X-Uxo-Klient: mac/<n>" (else 400) and "Authorization: Bearer <token>" (else
// 401; with `token` set, exactly that token). Faults go through FakeService::nastavPoruchu.
// Member administration, in the organisation named by "x-uxo-org" (else the default), each answered with the
// new state of "/api/org":
//   POST   /api/org/clenove        {"email"} → a new member "c-<n>" with the role "clen"
//   PATCH  /api/org/clenove/<id>   {"role"}  → the member's new role ("vlastnik", "admin", "clen")
//   DELETE /api/org/clenove/<id>            → the member removed
//   POST   /api/org/sdilet-s-adminy {"sdilet": true|false} → the user's own "sdilet_s_adminy"
// with the service's rights: in a personal organisation nothing; owners add (plan "business"), re-role every
// row and remove every row but their own; admins the same except owners' rows and the owner role; members
// nothing; only an admin switches the sharing. A refusal is 403 {"chyba": "K tomu nemáte oprávnění"} with
// nothing changed; an unknown member 404; a malformed body 400.

#include "support/FakeService.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tyrka::test {

class SluzbaOrg final {
 public:
  struct Organizace {
    std::string id;
    std::string nazev;
    std::string role = "vlastnik";  // the user's role in it
    std::string plan = "business";
    std::optional<bool> osobni;
    std::optional<std::string> mcp;
    std::optional<bool> sdiletSAdminy;               // the user's own "sdilet_s_adminy"
    nlohmann::json clenove = nlohmann::json::array();  // empty: the user alone, as "ja"
    nlohmann::json nahravky = nlohmann::json::array();  // the recordings shared within it
  };
  struct Moznosti {
    std::optional<std::string> token;  // when set, only this token is accepted
    bool ignorujOrg = false;           // a service that ignores "x-uxo-org"
  };

  // Sample team recordings: `pocet` records of today and the days before, the `skratkou`-th (from 1) with a
  // short summary; its detail is set with a summary and a transcript. For the fake service program.
  static nlohmann::json ukazkoveNahravky(int pocet, int skratkou);

  // Installs the routes with the two default organisations. The FakeService must outlive this object's use
  // by its routes. Any thread.
  explicit SluzbaOrg(FakeService& sluzba);
  SluzbaOrg(FakeService& sluzba, Moznosti moznosti);

  // Replaces the user's organisations; the first is the default. Any thread.
  void nastavOrganizace(std::vector<Organizace> organizace);
  // The detail "/api/org/nahravka/<klic>" answers (klic "typ/kdo/id").
  void nastavDetail(const std::string& klic, nlohmann::json detail);
  // Who the recording "typ/kdo/id" (kdo empty for one of the user's own) is shared with.
  std::vector<std::string> sdileno(const std::string& klic) const;
  void nastavSdileno(const std::string& klic, std::vector<std::string> ids);
  // Replaces the list of the user's recordings, [{"typ", "id", "org"}…] as "/api/org/moje" answers it.
  void nastavMoje(nlohmann::json moje);
  // The list as it stands (moves included).
  nlohmann::json moje() const;
  // Accepted member and sharing changes as "<METHOD> <path>", in order.
  std::vector<std::string> zmeny() const;
  // Accepted moves as "<typ>/<id> → <org>", in order.
  std::vector<std::string> presuny() const;
  // The state "/api/org" answers for an organisation id (nothing: the default). Any thread.
  nlohmann::json stav(const std::optional<std::string>& org = std::nullopt) const;

 private:
  struct Stav;
  std::shared_ptr<Stav> stav_;
};

}  // namespace tyrka::test
