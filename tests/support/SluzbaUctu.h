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
// Every request must carry "X-Uxo-Klient: mac/<n>" (else 400), "Content-Type: application/json" (else 415)
// and a "User-Agent" beginning "Uxo Týrka Mac (" (else 400), as the account requests send them; a body that
// is not a JSON object of texts gives 400. Faults go through FakeService::nastavPoruchu.

#include "support/FakeService.h"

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
  };

  explicit SluzbaUctu(FakeService& sluzba);
  SluzbaUctu(FakeService& sluzba, Moznosti moznosti);

  // Addresses a code was sent to, in order. Any thread.
  std::vector<std::string> kody() const;
  // Tokens handed out by a good code check, in order.
  std::vector<std::string> tokeny() const;
  // Tokens signed out through "/api/odhlasit", in order (any bearer token counts).
  std::vector<std::string> odhlasene() const;

 private:
  struct Stav;
  std::shared_ptr<Stav> stav_;
};

}  // namespace tyrka::test
