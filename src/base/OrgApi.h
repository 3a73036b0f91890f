#pragma once
// The one request routine of the organisation endpoints ("/api/org" and everything below it). It builds the
// request from the service address, the login token, the client header and the active organisation, sends
// it, and turns every outcome into either the body of a 200 answer or one failure whose Czech message is
// ready to show unchanged. Callers never build organisation requests by hand, never parse failures and never
// see an exception. No state between calls: no cache, no retry, nothing logged.
//
//   // on a worker thread:
//   const auto v = OrgApi::zavolej(sluzba, net::Metoda::get, {"api", "org", "moje"});
//   if (!v.jeUspech()) ukaz(v.chyba().zprava);
//   OrgApi::zavolej(sluzba, net::Metoda::patch, {"api", "org", "clenove", clen.id}, nlohmann::json{{"role", "admin"}});
//   OrgApi::zavolej(sluzba, net::Metoda::get, {"api", "org", "sdileni"}, std::nullopt, {{"typ", "video"}, {"id", id}});
//
// Path segments are percent-encoded one by one, so an id from a reply or a setting stays one segment
// ("a/b?c" arrives as "a%2Fb%3Fc"); an empty segment, "." or ".." is refused without a request. Query items
// go in ascending key order, keys and values percent-encoded; an empty query adds no "?".

#include "base/Sluzba.h"
#include "platform/net/Http.h"

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tyrka {

class OrgApi final {
 public:
  // A failure: the message for the user and the HTTP status (0 when not signed in, when no answer came or
  // when the request was refused before sending).
  struct Chyba {
    std::string zprava;
    int kod = 0;
    bool operator==(const Chyba&) const = default;
  };

  // The body of a 200 answer (possibly empty), or a failure.
  class Vysledek final {
   public:
    Vysledek(std::string telo) : v_(std::move(telo)) {}  // NOLINT: a body converts implicitly
    Vysledek(Chyba chyba) : v_(std::move(chyba)) {}      // NOLINT: so does a failure
    bool jeUspech() const { return std::holds_alternative<std::string>(v_); }
    // The body; only on success.
    const std::string& telo() const { return std::get<std::string>(v_); }
    // The failure; only on failure.
    const Chyba& chyba() const { return std::get<Chyba>(v_); }

   private:
    std::variant<std::string, Chyba> v_;
  };

  struct Volby {
    // The request fails when nothing moves for this long (also the connect limit).
    double casovyLimit_s = 20.0;
    // A limit on the whole exchange; nothing = none.
    std::optional<double> celkovyLimit_s;
    // Ends a request in flight at once, as "Server nejde zastihnout".
    std::stop_token zastaveni;
    // The organisation the request acts for, when it is not the active one: a recording's own (its side file);
    // empty text sends no organisation header. Nothing: the active organisation.
    std::optional<std::string> org;
  };

  static constexpr std::string_view kNeprihlaseno = "Nepřihlášeno";
  static constexpr std::string_view kNejdeZastihnout = "Server nejde zastihnout";
  static constexpr std::string_view kNeplatnyPozadavek = "Neplatný požadavek";

  // One exchange with `sluzba`: its address, its token as the source gives it now (none without a token, or
  // for a refused path segment). `telo`, a JSON object, is sent compact with "Content-Type: application/json"
  // by the methods that carry a body; one that cannot be serialised (text that is not UTF-8) is left out with
  // its type and the request still goes. Blocking: a worker thread, never the main thread. Any other thread.
  static Vysledek zavolej(const SluzbaTyrky& sluzba, net::Metoda metoda, const std::vector<std::string>& cesta,
                          const std::optional<nlohmann::json>& telo = std::nullopt,
                          const std::map<std::string, std::string>& dotaz = {});
  // The same with its limits and stop token.
  static Vysledek zavolej(const SluzbaTyrky& sluzba, net::Metoda metoda, const std::vector<std::string>& cesta,
                          const std::optional<nlohmann::json>& telo, const std::map<std::string, std::string>& dotaz,
                          const Volby& volby);

  // The message of an answer other than 200: its "chyba" text with the first character in upper case when
  // the body is a JSON object holding one (an empty text stays empty), else "Chyba " and the status.
  static std::string zpravaChyby(int stav, std::string_view telo);

  OrgApi() = delete;
};

}  // namespace tyrka
