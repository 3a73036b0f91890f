#pragma once
// The service's account routes on a FakeService: the e-mail code sign-in and the sign-out, with the tokens
// it handed out.
//
//   FakeService sluzba;  SluzbaUctu ucet(sluzba);
//   POST /api/prihlaseni/kod   {"email"[, "pozvanka"]} → 200 {} (the code `kod` counts as sent to that
//                              address); "pozvanka" "neplatna" → 200 {"pozvanka": "neplatna"}
//   POST /api/prihlaseni/over  {"email", "kod"} → 200 {"token": <prefix + a number>, "email"} for the code
//                              sent to that address, else 401 {"chyba": "Špatný kód."}
//   POST /api/odhlasit         "Authorization: Bearer <token>", body {} → 200 {"ok": true}; the token is
//                              signed out
//   POST /api/ucet/smazat      "Authorization: Bearer <token>": body {} → 200 {"email": the account's address
//                              masked, "j***@tyrka-test.invalid"} and a new six-digit code for it (in `schranka`,
//                              a JSON object {address in lower case: code}, written atomically); {"kod"} → the
//                              latest code: 200 {"ok": true, "data_smazana_do": "2027-01-31"} and the account is
//                              deleted (all its tokens refused from then on), another code: 400 {"chyba": "Kód
//                              nesedí nebo vypršel."}, no code asked yet: 400 as well
//   GET  /api/ja               "Authorization: Bearer <token>" with a token handed out (and not signed out, not of
//                              a deleted account) or one of `pristupoveKody` → 200 {"email": …}, else 401
//                              {"chyba": "Nepřihlášeno"}
// A token the sign-in did not hand out belongs to the account `email`; one handed out, to the address it was
// handed out for.
// Every request must carry "X-Uxo-Klient: mac/<n>" (else 400), "Content-Type: application/json" (else 415)
// and a "User-Agent" beginning "Uxo Týrka Mac (" (else 400), as the account requests send them; a body that
// is not a JSON object of texts gives 400. Faults go through FakeService::nastavPoruchu.

#include "support/FakeService.h"

#include <map>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tyrka::test {

class SluzbaUctu final {
 public:
  struct Moznosti {
    std::string kod = "123456";         // the code every e-mail receives
    std::string predponaTokenu = "uxo";  // accepted tokens begin with it
    std::string email = "jana@tyrka-test.invalid";  // the account of tokens the sign-in did not hand out
    std::string schranka;                // the mailbox file of deletion codes ("": kept in memory only)
    // Access codes "/api/ja" accepts besides the tokens handed out (a pasted code).
    std::vector<std::string> pristupoveKody;
    // Called for every code "mailed" (address, code), on the server's thread.
    std::function<void(const std::string& email, const std::string& kod)> poslano;
  };

  explicit SluzbaUctu(FakeService& sluzba);
  SluzbaUctu(FakeService& sluzba, Moznosti moznosti);

  // Addresses a code was sent to, in order. Any thread.
  std::vector<std::string> kody() const;
  // Tokens handed out by a good code check, in order.
  std::vector<std::string> tokeny() const;
  // Tokens signed out through "/api/odhlasit", in order (any bearer token counts).
  std::vector<std::string> odhlasene() const;
  // The deletion codes sent, by address in lower case (the last one of each).
  std::map<std::string, std::string> kodySmazani() const;
  // Deleted accounts' addresses, in order.
  std::vector<std::string> smazane() const;

 private:
  struct Stav;
  std::shared_ptr<Stav> stav_;
};

}  // namespace tyrka::test
