#pragma once
// A real HTTP server on loopback for tests: routes that tests add, a record of every request,
// and faults injected per route (status, delay, dropped connection, stalled or slow answers).
//
//   FakeService sluzba;
//   sluzba.nastav("GET", "/api/ja", [](const ZaznamPozadavku& z) { return OdpovedSluzby::json({{"jmeno", "A"}}); });
//   sluzba.nastavPoruchu("PUT", "/api/video/.*", {.stav = 503, .kolikrat = 2});
//   … request sluzba.adresa() + "/api/ja" …
//   EXPECT_EQ(sluzba.pocet("/api/ja"), 1);

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tyrka::test {

// One request as the server received it.
struct ZaznamPozadavku {
  std::string metoda;   // "GET", "HEAD", "POST", …
  std::string cesta;    // path, percent-decoded, without the query
  std::string cil;      // the request target exactly as sent (still encoded, with the query)
  std::multimap<std::string, std::string> dotaz;                // query parameters, decoded
  std::vector<std::pair<std::string, std::string>> hlavicky;    // as the client sent them (httplib drops empty ones)
  std::string telo;               // the whole body, or empty when it was larger than the service keeps
  std::uint64_t velikostTela = 0; // always the full size
  std::string sha256Tela;         // lower-case hex SHA-256 of the full body, always
  bool teloUlozeno = true;        // false when only size and digest were kept
  std::vector<std::string> shody; // groups of the route pattern that matched

  // First header of that name, any case.
  std::optional<std::string> hlavicka(std::string_view nazev) const;
  // First query parameter of that name.
  std::optional<std::string> parametr(std::string_view nazev) const;
  // The body parsed as JSON; throws nlohmann::json::exception when it is not.
  nlohmann::json json() const;
};

// What a route answers.
struct OdpovedSluzby {
  int stav = 200;
  std::string telo;
  std::string typ = "text/plain";
  std::vector<std::pair<std::string, std::string>> hlavicky;
  bool bezDelky = false;  // the body goes in chunks: the answer states no Content-Length
  // A hostile server: the body is sent again and again in chunks, without end, until the client hangs up (or
  // the service stops). With `pomaluPoBajtech` of a fault it drips. Give it a type the server does not compress
  // ("application/octet-stream"): a compressed stream holds small pieces back.
  bool bezKonce = false;

  static OdpovedSluzby json(const nlohmann::json& hodnota, int stav = 200);
};

using Obsluha = std::function<OdpovedSluzby(const ZaznamPozadavku&)>;

// A fault for requests matching a route. Fields combine: the delay comes first, then either the
// dropped connection, or the answer (the fault's status or the route's own) sent stalled or slowly.
struct Porucha {
  std::optional<int> stav;                    // answer with this status (and `telo`) instead of the route
  std::string telo;
  std::chrono::milliseconds zpozdeni{0};      // silence before answering (no headers yet)
  bool zavritSpojeni = false;                 // close the connection without any answer
  std::chrono::milliseconds zaseknuti{0};     // send headers and half the body, then go silent this long
  std::size_t pomaluPoBajtech = 0;            // send the body in pieces of this many bytes…
  std::chrono::milliseconds pomaluPauza{0};   // …with this pause before each piece
  std::optional<int> kolikrat;                // applies to this many requests; nothing = to all
};

class FakeService final {
 public:
  // Listens on `adresaNaslouchani` (loopback: "127.0.0.1", "127.0.0.2", …) on a free port, in its own thread.
  explicit FakeService(std::string adresaNaslouchani = "127.0.0.1");
  // Stops at once: stalled and delayed answers are cut short.
  ~FakeService();
  FakeService(const FakeService&) = delete;
  FakeService& operator=(const FakeService&) = delete;

  // "http://127.0.0.1:<port>". Any thread.
  std::string adresa() const;
  int port() const;

  // Adds a route: `metoda` "GET", "POST", … ("GET" routes answer HEAD too); `vzor` a regular
  // expression the whole decoded path must match (a plain path matches itself). Routes added later
  // win over earlier ones. Unrouted requests get 404. Any thread.
  void nastav(std::string metoda, std::string vzor, Obsluha obsluha);

  // The summary prompt route, "POST /api/shrnuti/prompt", as the service speaks it: a request with
  // "Authorization: Bearer <something>", "X-Uxo-Klient" and a JSON object body holding exactly "druh",
  // "id", "nazev" (strings), "delka" (integer) and "prepis" (string) gets {"prompt": prompt, "model":
  // model} ("model" left out when none); no token gives 401, any other body 400 {"chyba": …}. Any thread.
  void nastavPromptShrnuti(std::string prompt, std::optional<std::string> model = std::string("sonnet"));

  // Adds a fault for requests of that method whose path matches `vzor`; later faults win. Any thread.
  void nastavPoruchu(std::string metoda, std::string vzor, Porucha porucha);
  void zrusPoruchy();

  // Bodies larger than this keep only their size and SHA-256 in the record (default: keep all).
  void nastavLimitUlozeniTela(std::size_t bajtu);

  // The record, oldest first; a copy. Any thread.
  std::vector<ZaznamPozadavku> pozadavky() const;
  // The last request whose decoded path equals `cesta` exactly.
  std::optional<ZaznamPozadavku> posledni(std::string_view cesta) const;
  std::size_t pocet(std::string_view cesta) const;
  void vymazZaznam();

 private:
  struct Stav;
  std::shared_ptr<Stav> stav_;
};

}  // namespace tyrka::test
