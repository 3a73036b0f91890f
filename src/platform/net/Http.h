#pragma once
// HTTP requests over libcurl: one blocking call per request, meant for worker threads.
//
// Rules every request obeys: https only, except plain http to this computer (127.0.0.0/8, ::1,
// "localhost") for tests; TLS peers are verified; redirects are followed only when asked, only to
// https (or http on this computer), and the "Authorization" header never travels to another host.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tyrka::net {

// Lower-case names: system headers define macros such as DELETE.
enum class Metoda { get, post, put, patch, head, delete_ };

// "GET", "POST", "PATCH", …
const char* nazevMetody(Metoda metoda);

struct Hlavicka {
  std::string nazev;
  std::string hodnota;
};
using Hlavicky = std::vector<Hlavicka>;

// The value of the first header of that name (compared without regard to case), or nothing.
std::optional<std::string> najdiHlavicku(const Hlavicky& hlavicky, std::string_view nazev);

// A body read from a file while it is sent, piece by piece; the file is never loaded whole.
struct TeloZeSouboru {
  TeloZeSouboru() = default;
  TeloZeSouboru(std::filesystem::path cesta_, std::uint64_t posun_ = 0, std::optional<std::uint64_t> delka_ = std::nullopt)
      : cesta(std::move(cesta_)), posun(posun_), delka(delka_) {}

  std::filesystem::path cesta;
  std::uint64_t posun = 0;              // first byte sent
  std::optional<std::uint64_t> delka;   // bytes sent; nothing = up to the end of the file
};

// The kinds of exchange, each with its own limits (mezePozadavku). The kind follows from the request: a body
// into a file is a download, a body read from a file an upload, anything else a query whose answer is held in
// memory (JSON, small texts).
enum class DruhPozadavku { dotaz, odeslani, stazeni };

// Set the fields one by one: GCC 12 warns about designated initializers that leave members out.
struct Pozadavek {
  Metoda metoda = Metoda::get;
  std::string url;
  Hlavicky hlavicky;  // sent in this order
  // No body, bytes from memory, or a file slice. GET and HEAD take no body.
  std::variant<std::monostate, std::string, TeloZeSouboru> telo;
  // Idle time-out: the request fails when no byte moves for this long (also the connect limit).
  double casovyLimit_s = 60.0;
  // Limit on the whole exchange, redirects included; nothing = the kind's own (mezePozadavku).
  std::optional<double> celkovyLimit_s;
  // Most bytes of the answer's body, counted after decompression (into memory or into the file); past it the
  // request fails with ChybaPrenosu::prilisVelke. Nothing = the kind's own (mezePozadavku).
  std::optional<std::uint64_t> nejviceBajtu;
  bool sledujPresmerovani = false;
  // When set, the body of a 2xx answer goes into this file (written under a temporary name in the
  // same folder, then renamed) and `Odpoved::telo` stays empty. Any other answer leaves the file
  // untouched and its body lands in `Odpoved::telo` (at most 1 MiB of it).
  std::optional<std::filesystem::path> cilovySoubor;

  DruhPozadavku druh() const;

  // Replaces every header of that name (any case) with one of this value.
  void nastavHlavicku(std::string nazev, std::string hodnota);
};

struct Odpoved {
  int stav = 0;           // HTTP status code
  Hlavicky hlavicky;      // of the final answer, in the order received
  std::string telo;       // bytes of the body
  std::string konecnaUrl; // address of the final answer, after followed redirects

  std::optional<std::string> hlavicka(std::string_view nazev) const { return najdiHlavicku(hlavicky, nazev); }
};

// The limits a request runs under. Everything from outside is bounded: a hostile or broken server can neither
// fill memory or disk nor hold a worker (and the shutdown that waits for it) longer than its kind allows.
struct MezePozadavku {
  std::uint64_t nejviceBajtu = 0;  // of the body after decompression
  double celkem_s = 0;             // the whole exchange, redirects included
};

// Queries: an answer in memory of at most 8 MiB; the whole exchange one and a half times the idle limit, at
// least 5 s more (a 5 s query ends within 10 s, a 20 s one within 30 s, however slowly the answer drips).
inline constexpr std::uint64_t kNejviceDotaz_B = 8ull << 20;
// A body sent along (any kind) may move at 32 KiB/s on top of that time; uploads have a query's answer limit.
inline constexpr double kNejpomalejsiOdeslani_Bps = 32.0 * 1024;
// Downloads into a file: 4 GiB and 3 hours unless the caller knows better (an update states its size).
inline constexpr std::uint64_t kNejviceStazeni_B = 4ull << 30;
inline constexpr double kNejdeleStazeni_s = 3 * 3600.0;
// Headers of one answer, all lines together.
inline constexpr std::size_t kNejviceHlavicek_B = 256 * 1024;

// The limits `pozadavek` runs under: its own fields where set, else its kind's. `velikostTela`: bytes of the
// body it sends (uploads). Any thread.
MezePozadavku mezePozadavku(const Pozadavek& pozadavek, std::uint64_t velikostTela = 0);

// Why a request got no HTTP answer.
enum class ChybaPrenosu {
  zadna,
  casovyLimit,        // no progress within the idle limit, or past the total limit
  spojeniOdmitnuto,   // nobody listens there / no route
  nenalezenServer,    // the host name does not resolve
  spojeniPreruseno,   // the connection broke or closed without a (complete) answer
  tls,                // TLS handshake or certificate check failed
  zruseno,            // cancelled through the stop token
  nepovolenaAdresa,   // refused before any connection: not https, bad address, forbidden redirect
  prilisVelke,        // the answer grew past the request's size limit (body after decompression, or headers)
  jina,               // anything else (local file errors, protocol errors, …)
};

// Short stable name for logs: "casovyLimit", …
const char* nazevChyby(ChybaPrenosu druh);

// A request that ended without an HTTP answer. what() is what we were doing plus libcurl's own text;
// it names the method and host only, never the path or query (they may carry links or ids).
class ChybaSite : public std::runtime_error {
 public:
  ChybaSite(ChybaPrenosu druh, const std::string& text, int kodKnihovny = 0)
      : std::runtime_error(text), druh_(druh), kodKnihovny_(kodKnihovny) {}
  ChybaPrenosu druh() const noexcept { return druh_; }
  // The CURLcode behind it, 0 when the refusal is ours.
  int kodKnihovny() const noexcept { return kodKnihovny_; }

 private:
  ChybaPrenosu druh_;
  int kodKnihovny_;
};

// Sends the request and waits for the whole answer. Blocking: call it from a worker thread, never
// the main thread. A stop requested on `zastaveni` (from any thread) ends the request within
// milliseconds, even while the server is silent, with ChybaPrenosu::zruseno. Without a token the
// thread's current one (sys::aktualniZastaveni(): that of the owned job or queue it runs in) is used.
// Any HTTP status is an answer (returned); throws ChybaSite when there is none. Any thread.
Odpoved proved(const Pozadavek& pozadavek, std::stop_token zastaveni = {});

// Throws ChybaSite(nepovolenaAdresa) unless the address is https, or http to a loopback host.
// Looks at the text only: no name lookup, no connection. Any thread.
void overAdresu(std::string_view url);

// Throws ChybaSite(nepovolenaAdresa) unless a redirect from `odkud` to `kam` (absolute or relative) may be
// followed: the target passes overAdresu, and it leads to this computer only when `odkud` already does
// (a server out there must not steer us at a local service). Text only. Any thread.
void overPresmerovani(std::string_view odkud, std::string_view kam);

// Whether `url` is a well-formed address of this computer: http or https, no user info, a loopback host
// (jeLoopback). Text only. Any thread.
bool jeAdresaTohotoPocitace(std::string_view url);

// 127.0.0.0/8 in dotted form, "::1" (with or without brackets) or "localhost" in any case. Any thread.
bool jeLoopback(std::string_view host);

// Percent-encodes everything but the unreserved characters A-Z a-z 0-9 - . _ ~ (so "/" too).
std::string zakodujSegment(std::string_view segment);

// Base address + "/" + each segment percent-encoded; slashes at the join are not doubled.
// spojUrl("https://x.cz/", {"api", "video", "a b"}) == "https://x.cz/api/video/a%20b"
std::string spojUrl(std::string_view zaklad, const std::vector<std::string>& segmenty);

// Base address + "/" + a relative path taken as it is ("api/aktualizace/stahnout").
std::string pripojCestu(std::string_view zaklad, std::string_view relativniCesta);

}  // namespace tyrka::net
