#pragma once
// What every self-test mode shares: check lines, the summary line, the report file, the exit status
// and the runner that waits for an asynchronous body while the main thread keeps serving its events.
//
// A check line is a six-character prefix and the check's text ("A: ..."):
//   "OK    " passed, "CHYBA " failed. The meeting-movie test alone writes passed lines with "OK   ";
//   the cleanup tests indent both forms: "  OK   " and "  CHYBA ".
// The four ways a check is recorded:
//   listing and counting   Zprava::over       appended to the report list and printed; failures counted
//   printing and counting  overTiskem         printed only; the caller's failure count grows
//   listing and flagging   overDoSeznamu      appended to the caller's list, not printed ("OK   ");
//                                             the caller's all-passed flag is cleared
//   indented printing      overOdsazene       printed only, indented; a failed text joins the caller's
//                                             list of failures
// Summary: "VŠE OK" with no failure, else "CHYB: " and the count. Exit status: 0 / 1.
// Report file: "zrm-tyrka-test.txt" in the temporary folder; the lines joined by single line feeds,
// no line feed after the last, UTF-8, written atomically; a failed write changes nothing else.

#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace tyrka::samotest {

inline constexpr std::string_view kOk = "OK    ";
inline constexpr std::string_view kChyba = "CHYBA ";
inline constexpr std::string_view kOkSchuzky = "OK   ";
inline constexpr std::string_view kOkOdsazene = "  OK   ";
inline constexpr std::string_view kChybaOdsazene = "  CHYBA ";

// "OK    " or "CHYBA " followed by the text.
std::string radekKontroly(bool prosla, std::string_view text);

// "VŠE OK" for 0, else "CHYB: n".
std::string souhrn(int chyb);

// 0 when nothing failed, else 1.
int stavUkonceni(int chyb);

// The report list and failure count of one run ("listing and counting"). Lines go to `vystup` (standard
// output by default) as they are made. The main thread uses it before starting a body and after the
// body finished; the body in between. Its members lock, so a body may also record from several threads.
class Zprava final {
 public:
  explicit Zprava(std::ostream& vystup);
  Zprava();
  Zprava(const Zprava&) = delete;
  Zprava& operator=(const Zprava&) = delete;

  // A check: the line is appended and printed at once; a failure adds 1 to the count.
  void over(bool prosla, std::string_view text);
  // A plain line: kept for the report file, not printed.
  void poznamka(std::string_view radek);

  int chyb() const;
  std::vector<std::string> radky() const;

  // The end of a run: appends the summary line and prints it; writes the whole list to the report file
  // when `zapsatSoubor`; returns the exit status (0 / 1).
  int dokonci(bool zapsatSoubor = true);

 private:
  mutable std::mutex mutex_;
  std::ostream& vystup_;
  std::vector<std::string> radky_;
  int chyb_ = 0;
};

// "Printing and counting": prints the line at once; a failure adds 1 to `chyb`.
void overTiskem(bool prosla, std::string_view text, int& chyb);
void overTiskem(bool prosla, std::string_view text, int& chyb, std::ostream& vystup);

// "Listing and flagging": appends "OK   "/"CHYBA " + text to `radky` without printing; a failure
// clears `vseProslo`.
void overDoSeznamu(bool prosla, std::string_view text, std::vector<std::string>& radky, bool& vseProslo);

// "Indented printing": prints "  OK   "/"  CHYBA " + text; a failed text is appended to `selhani`.
void overOdsazene(bool prosla, std::string_view text, std::vector<std::string>& selhani);
void overOdsazene(bool prosla, std::string_view text, std::vector<std::string>& selhani, std::ostream& vystup);

// Prints one line on standard output (a line feed added) and flushes it.
void vypis(std::string_view radek);

// "zrm-tyrka-test.txt" in the per-user temporary folder. Throws when that folder cannot be made.
std::filesystem::path souborZpravy();
// Writes the lines joined by line feeds (no final one) as the report file. Returns whether it was
// written; a failure is not an error of the run.
bool zapisZpravu(const std::vector<std::string>& radky);
// Writes one text as the whole report file (the after-launch modes' result text).
bool zapisZpravu(std::string_view text);
// The same into another file (tests, modes that keep their report elsewhere).
bool zapisZpravuDo(const std::filesystem::path& soubor, std::string_view text);

// A new folder "<predpona><UUID>" in the temporary folder; nothing when it cannot be made.
std::optional<std::filesystem::path> docasnaSlozkaTestu(std::string_view predpona);

// Ends the process with the status after flushing standard output. Static objects are not destroyed:
// a mode may leave worker threads behind that still use them.
[[noreturn]] void ukonci(int stav);

// Runs `telo` on a thread of its own and returns when it has finished. Meanwhile the calling thread,
// when it is the thread of a running Qt application, keeps serving its events (work posted to the main
// thread by the body or the components it drives runs); without an application it simply waits.
// An exception that escapes the body is thrown again here. No time limit: a body must always end.
void spustAPockej(std::function<void()> telo);

// The same for a body with a result.
template <class F>
  requires(!std::is_void_v<std::invoke_result_t<F&>>)
auto spustAPockej(F telo) -> std::invoke_result_t<F&> {
  std::optional<std::invoke_result_t<F&>> vysledek;
  spustAPockej(std::function<void()>([&] { vysledek.emplace(telo()); }));
  return std::move(*vysledek);
}

// Turns the calling thread's event loop in slices of `platek` until `podminka` holds or `limit` has
// passed (without an application it sleeps the slices). Returns whether the condition held.
bool tocDokud(const std::function<bool()>& podminka, std::chrono::milliseconds limit,
              std::chrono::milliseconds platek = std::chrono::milliseconds(100));

}  // namespace tyrka::samotest
