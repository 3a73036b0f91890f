#pragma once
// Recording files reach the service as numbered 4 MiB pieces, each identified by the SHA-256 of its bytes, so
// an interrupted upload resumes by sending only what the service lacks and a growing file can be sent piece
// by piece.
//
// Exchanges ("base" is "/api/video" for screen videos or "/api/n" for a meeting's "schuzka.mov"; the id is
// one percent-encoded path segment):
//   GET  <base>/<id>/kusy                       → {"hashe": {"0": "<hex>", …}}  pieces the service holds
//   PUT  <base>/<id>/kus?i=<n>                  piece bytes as application/octet-stream
//   POST <base>/<id>/hotovo?velikost=&kontrola=&<caller's items>   → the answer's JSON; 409: pieces do
//                                               not match size and checksum
// Every request carries "X-Uxo-Klient", "Authorization: Bearer <token>" and, when the recording has one,
// "x-uxo-org" (OrgNahravky::pridej), with an idle time-out of 120 s. The organisation is the recording's
// (ZaznamNahravky::org, as it was when the recording started, handed in through Zavislosti::org), else its
// side file beside the uploaded file; it is never derived from the request's address.
//
// File checksum ("kontrola"): SHA-256 (lower-case hex) of the piece digests joined by single line feeds.
//
// Everything here blocks: call it from a worker thread. A stop token cancels promptly: a request in flight,
// a wait between attempts or rounds. Errors are net::ChybaSite (no HTTP answer; `zruseno` for a
// cancellation), Sdileni::Chyba and the file system's exceptions.
//
// Users: the finishing of a screen video (`dokonci`), the catch-up of unsent videos, the live upload of a
// growing file (`precti`, `posliJednou`, `opakovat`, `popis`, `Zavislosti::odstupy`, `cekej`) and the meeting uploader
// (`dorovnej` under "/api/n").

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Sluzba.h"

namespace tyrka {

namespace sys {
class Vlakna;
}

// Failure simulation: while a piece's `pocet` is above 0, each send of that piece fails without a request
// (status `kod`, or a dropped connection for 0) and `pocet` goes down by one.
struct SimulaceKusu {
  int pocet = 0;
  int kod = 0;
};

// The counts one upload (or a run of them) works through; shared by its piece threads, read back by the
// caller afterwards. Any thread.
class SimulaceChybKusu final {
 public:
  explicit SimulaceChybKusu(std::map<std::int64_t, SimulaceKusu> mapa = {}) : mapa_(std::move(mapa)) {}
  // The failure the next send of piece i meets (counting it down): its status, 0 for a dropped connection;
  // nothing when the send is made.
  std::optional<int> selze(std::int64_t i);
  std::map<std::int64_t, SimulaceKusu> zbyva() const;

 private:
  mutable std::mutex zamek_;
  std::map<std::int64_t, SimulaceKusu> mapa_;
};

// The timing and fault seams of an upload (KusyVidea::Zavislosti); the program uses the defaults, tests and
// self-tests pass their own.
struct ZavislostiKusu {
  // Pauses between upload rounds in seconds; their number is the number of rounds after the first.
  std::vector<double> pauzyKol{10, 30, 60};
  // Waits between attempts to send one piece in seconds; their number is the attempts after the first.
  std::vector<double> odstupy{2, 5, 15, 30, 60};
  // None: every send is made.
  std::shared_ptr<SimulaceChybKusu> simulace{};
  // How the waits above are made: `cekani(sekund, stop)` returns false when the stop came first. Empty: a wait
  // on a condition cut short by the stop. Tests pass one that records the waits and returns at once.
  std::function<bool(double sekund, std::stop_token stop)> cekani{};
  // The recording's organisation as its value carries it (ZaznamNahravky::org: the one it was recorded for, an
  // empty text for none), sent with every request of the upload. Nothing: the organisation side file of the
  // uploaded file (KusyVidea::orgSouboru), read once when the upload starts.
  std::optional<std::string> org{};
};

class KusyVidea final {
 public:
  KusyVidea() = delete;

  static constexpr std::uint64_t kVelikostKusu = 4'194'304;            // 4 MiB
  static constexpr std::uint64_t kNejvetsiSoubor = 3'221'225'472;      // 3 GiB; one byte more is refused
  static constexpr int kKusuNaraz = 3;                                  // pieces in flight per upload
  static constexpr double kCasovyLimit_s = 120.0;

  // Progress of the current round from 0 to 1; called from the uploading thread.
  using Prubeh = std::function<void(double)>;
  // A failure the upload will try again (a piece, the holdings query or the finishing request): the service
  // is in trouble now, the upload goes on. Called from the uploading threads, any of them, at each such
  // failure.
  using Potiz = std::function<void(const std::exception&)>;
  // Extra query items of the finishing request, sent in this order after "velikost" and "kontrola".
  using Dotaz = std::vector<std::pair<std::string, std::string>>;

  // The failure simulation and the timing and fault seams of an upload (defined below the class).
  using Simulace = SimulaceKusu;
  using SimulaceChyb = SimulaceChybKusu;
  using Zavislosti = ZavislostiKusu;

  // How waits are made (Zavislosti::cekani): `cekani(sekund, stop)` returns false when the stop came first.
  using Cekani = std::function<bool(double sekund, std::stop_token stop)>;
  // Waits through `cekani`, or when it is empty on a condition cut short by the stop; throws
  // net::ChybaSite(zruseno) when the stop came first. Any thread.
  static void cekej(double sekund, std::stop_token stop, const Cekani& cekani = {});

  // The organisation of an uploaded file when no value carries it: its own side file (a movie's
  // "<name>.org"; a part "<time>.castN.mov" without one takes its movie's), or the meeting folder's for a
  // meeting's movie under "/api/n". Nothing when none can be read. Reads small files; any thread.
  static std::optional<std::string> orgSouboru(const std::filesystem::path& soubor, const std::string& zaklad);

  // Whether the summary tool is ready to write a video's summary (asked only when the setting
  // "shrnutiPresClaude" is on): the summaries' own, plugged in by the application. Empty: not ready.
  using ShrnutiPripraveno = std::function<bool()>;

  // ---- Pieces, digests, checksum ------------------------------------------------------------------------

  // ⌈velikost ÷ 4 MiB⌉.
  static std::uint64_t pocetKusu(std::uint64_t velikost);
  // Bytes of piece i of a file of that size (0 past the end).
  static std::uint64_t velikostKusu(std::uint64_t velikost, std::int64_t i);
  // The digest of every piece of the file, in order, streaming it in 4 MiB reads; an empty file gives an
  // empty list. Throws the file error, or net::ChybaSite(zruseno) on a stop.
  static std::vector<std::string> hashe(const std::filesystem::path& soubor, std::stop_token stop = {});
  // SHA-256 (hex) of the digests joined by line feeds.
  static std::string kontrolniSoucet(const std::vector<std::string>& hashe);
  // Piece i's bytes (at most 4 MiB); nothing at or past the end of the file. Opens and closes the file, so
  // a file still being written can be read at any time. Throws the file error.
  static std::optional<std::string> precti(const std::filesystem::path& soubor, std::int64_t i);

  // ---- The exchanges ----------------------------------------------------------------------------------------
  // Each goes to the service at `adresa` (its base address) with `token`, the one its job took when it started.

  // The pieces the service holds: index → digest as sent (a key that is not a number is skipped; an answer
  // without "hashe" or not JSON gives nothing). Throws the exchange's errors.
  // `org`: the recording's organisation, as OrgNahravky::pridej takes it (nothing: the active one).
  static std::map<std::int64_t, std::string> naServeru(const std::string& id, const std::string& adresa,
                                                       const std::string& token, const std::string& zaklad,
                                                       std::stop_token stop = {},
                                                       const std::optional<std::string>& org = std::nullopt);
  // Sends one piece once (after the failure simulation, when there is one), with the organisation as
  // naServeru. Throws the exchange's errors.
  static void posliJednou(const std::string& data, std::int64_t i, const std::string& id, const std::string& adresa,
                          const std::string& token, const std::string& zaklad, std::stop_token stop = {},
                          SimulaceChyb* simulace = nullptr, const std::optional<std::string>& org = std::nullopt);

  // Whether a failure is worth another attempt: network failures except a cancellation; statuses 0, 400,
  // 408, 429, 499 and from 500 up. Nothing else.
  static bool opakovat(const std::exception& chyba);
  static bool opakovat(const std::exception_ptr& chyba);
  // A short text for the program log: "HTTP 503", "HTTP 401 <message>", "síť -1005", or the description.
  static std::string popis(const std::exception& chyba);
  static std::string popis(const std::exception_ptr& chyba);

  // ---- A whole file --------------------------------------------------------------------------------------

  // Brings a complete file onto the service and returns the finishing answer's body (status 200). Each
  // round asks what the service holds, sends the missing or differing pieces (three at a time, each with
  // up to 1 + `z.odstupy` attempts) and then the finishing request; a failed round is repeated after the
  // next pause of `z.pauzyKol`. A piece whose bytes no longer match the digest taken at the start ends the
  // upload with Sdileni::Chyba::prevod("soubor se změnil"): the file is not the one being finished.
  static std::string dorovnej(const std::filesystem::path& soubor, const std::string& id, const std::string& zaklad,
                              const Dotaz& dotaz, const std::string& adresa, const std::string& token,
                              const Prubeh& prubeh, std::stop_token stop = {}, const Potiz& potiz = {}, const Zavislosti& z = {});

  // A screen video's id: the movie's file name without its last extension.
  static std::string idVidea(const std::filesystem::path& video);

  // Finishes a screen video under "/api/video" with its title ("nazev"), its length in whole seconds
  // ("delka", when known) and "prepis"="mac" when the setting "shrnutiPresClaude" is on and
  // `shrnutiPripraveno` says the summary tool will write the summary; returns the share
  // link. The organisation side file follows the organisation the service names (a valid id only).
  // Throws the upload's errors, and Sdileni::Chyba::odpoved when the answer holds no usable link (none, blank,
  // or not an address Sdileni::odkazPrijatelny accepts).
  static std::string dokonci(const std::filesystem::path& video, const std::string& nazev,
                             std::optional<std::int64_t> delka, const std::string& adresa, const std::string& token,
                             const Prubeh& prubeh,
                             std::stop_token stop = {}, const Potiz& potiz = {},
                             const ShrnutiPripraveno& shrnutiPripraveno = {}, const Zavislosti& z = {});

  // Stores the link beside the movie ("<name>.odkaz", atomically) and only then deletes the upload-pending
  // marker ("<name>.odeslat"). A link Sdileni::odkazPrijatelny refuses (blank included) is not stored.
  // Returns whether the link is stored; the marker stays when it is not, so the catch-up tries again. When it
  // is not stored, `duvod` (when given) gets the file system's reason. Any thread.
  static bool ulozOdkaz(const std::filesystem::path& video, const std::string& odkaz, std::string* duvod = nullptr);

  // "<full file name>.odeslat" beside the movie.
  static std::filesystem::path souborZnacky(const std::filesystem::path& video);

  // Sends a new title for a video already on the service, once, as a job of `ulohy`; returns at once.
  // Without a login token nothing is sent. Best effort: the outcome is not reported.
  static void prejmenuj(const std::filesystem::path& video, const std::string& nazev, const SluzbaTyrky& sluzba,
                        sys::Vlakna& ulohy);
};

}  // namespace tyrka
