#pragma once
// The account endpoints of the service: the one kind of request they all take (a POST of a JSON object of
// texts, with the client header and the computer's name) and the sign-out. The sign-in, the code check and
// the account deletion build their requests here; the application's "Odhlásit" runs odhlas().
//
//   net::Pozadavek p = PrihlaseniAPI::pozadavek("api/prihlaseni/kod", {{"email", email}});
//   PrihlaseniAPI::odhlas(stop);   // a worker thread

#include "base/Sluzba.h"
#include "platform/net/Http.h"

#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace tyrka {

class PrihlaseniAPI final {
 public:
  // The idle time-out of every account request.
  static constexpr double kCasovyLimit_s = 20.0;

  // A request for `cesta` (relative to the service address `adresa`, without a leading slash, its "/" kept:
  // "api/prihlaseni/over"): POST, headers in this order "X-Uxo-Klient", "Content-Type: application/json",
  // "User-Agent: Uxo Týrka Mac (<computer name>)" ("Mac" when the computer has none) and, with a token,
  // "Authorization: Bearer <token>"; the body is `telo` as one compact JSON object ("{}" when empty), left
  // out when a text is not UTF-8. Not sent. Any thread.
  static net::Pozadavek pozadavek(const std::string& adresa, std::string_view cesta,
                                  const std::map<std::string, std::string>& telo,
                                  const std::optional<std::string>& token = std::nullopt);

  // "Uxo Týrka Mac (" + the computer's name + ")", the text the service knows. Any thread.
  static std::string userAgent();
  // The same for a given name (nothing: "Mac").
  static std::string userAgent(const std::optional<std::string>& nazevPocitace);

  // Signs out. First, whatever follows, the local state goes: the token file (the login notice follows),
  // "ucetEmail" and the recording-only mode; so a quit or a silent service during the request never leaves
  // the user signed in. Then, when `sluzba` had a token, "api/odhlasit" is sent to it with it and its outcome
  // ignored (no retry). `zastaveni` ends the request at once. Blocking up to the 20 s time-out: a worker
  // thread, never the main thread.
  static void odhlas(const SluzbaTyrky& sluzba, std::stop_token zastaveni = {});
  // The local part of a sign-out alone: the token file (the login notice follows), "ucetEmail" and the
  // recording-only mode. Any thread.
  static void odhlasMistne();

  PrihlaseniAPI() = delete;
};

}  // namespace tyrka
