/*
 * Runs a real share, a recorded video and a growing file through the upload to the configured
 * server and turns each run into one line of text. Each run first needs the token, then works
 * inside one try block, so whatever is thrown there comes back as text and not as an exception.
 * The two live runs follow the same order: start the live upload, let time pass, stop it, ask the
 * server which pieces it holds, and only then finish the upload. Live starts and stops are handed
 * to the main thread while the calling thread waits.
 */
#include "selftest/SamotestySdileni.h"

#include "base/Cas.h"
#include "base/Sluzba.h"
#include "platform/sys/DocasnaSlozka.h"
#include "platform/sys/HlavniVlakno.h"
#include "platform/sys/Spanek.h"
#include "recorder/Nahravac.h"
#include "video-upload/KusyVidea.h"
#include "video-upload/Sdileni.h"
#include "video-upload/ZiveNahravani.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace tyrka::samotest {

namespace {

namespace fs = std::filesystem;
using Hodiny = std::chrono::steady_clock;

// Returned before anything is recorded, written or sent; it begins with "chyba: " like the texts
// made from exceptions.
constexpr const char* kBezTokenu = "chyba: bez tokenu";
constexpr std::uint64_t kMiB = 1'048'576;

// Runs the step on the main thread and waits for it (the live upload is started and stopped there).
void naHlavnim(const std::function<void()>& krok) {
  // On the main thread the step must run directly: posting it and then waiting would block the
  // very loop that has to run it.
  if (sys::jsemNaHlavnimVlakne()) {
    krok();
    return;
  }
  // The promise and the captured references live on this stack frame, so the wait below must not
  // be dropped or given a time limit.
  std::promise<void> hotovo;
  sys::naHlavnimVlakne([&] {
    krok();
    hotovo.set_value();
  });
  hotovo.get_future().wait();
}

// A quit ends the wait at once and the run with it: the program's ordered shutdown stops and saves what is
// recorded, and a step on the main thread would wait for a loop that is ending.
void spi(const Spanek& spanek, double sekund) {
  // A sleeper passed in by the caller replaces the wait completely, including the check for a
  // quitting program.
  if (spanek) {
    spanek(std::chrono::duration<double>(sekund));
    return;
  }
  const auto doba = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(sekund));
  // The exception unwinds to the run's own catch, so the run ends with this text as its result and
  // its remaining steps are skipped.
  if (!sys::spiDokudBezi(doba)) throw std::runtime_error("program končí");
}

// One decimal place for the report, so 2.34 becomes "2.3".
std::string jednoMisto(double s) {
  char b[32];
  std::snprintf(b, sizeof b, "%.1f", s);
  return b;
}

// Uses the steady clock, so a change of the system time during a run does not distort the measured
// seconds.
double sekundOd(Hodiny::time_point od) { return std::chrono::duration<double>(Hodiny::now() - od).count(); }

std::string chyba(const std::exception_ptr& e) { return "chyba: " + Sdileni::lidsky(e); }

// A whole decimal number, or nothing.
std::optional<long long> cislo(const std::string& text) {
  // The whole text must be consumed: "40" gives 40, while "40x", " 40" and an empty text give
  // nothing. A minus sign is accepted here, so the caller checks the range.
  long long n = 0;
  const auto [konec, ch] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ch != std::errc() || konec != text.data() + text.size()) return std::nullopt;
  return n;
}

}  // namespace

// For digests {a, b, c} and a server holding 0:a and 1:x the result is 1: index 1 differs and
// index 2 is missing. Indexes the server holds beyond the list are not looked at.
int platnychNaServeru(const std::vector<std::string>& hashe, const std::map<std::int64_t, std::string>& naServeru) {
  int platnych = 0;
  for (std::size_t i = 0; i < hashe.size(); ++i) {
    const auto it = naServeru.find(static_cast<std::int64_t>(i));
    if (it != naServeru.end() && it->second == hashe[i]) ++platnych;
  }
  return platnych;
}

std::string testSdileni(const std::vector<std::string>& argumenty, const ShrnutiPripraveno& shrnuti) {
  const auto token = tokenTyrky();
  if (!token) return kBezTokenu;
  try {
    // The clock starts before the file check, so the reported time covers the whole share.
    const auto start = Hodiny::now();
    if (argumenty.empty()) throw std::runtime_error("chybí soubor");
    const fs::path soubor = argumenty[0];
    if (!fs::is_regular_file(soubor)) {
      throw fs::filesystem_error("soubor nejde přečíst", soubor, std::make_error_code(std::errc::no_such_file_or_directory));
    }
    const auto odkaz = Sdileni::prevedANahraj(soubor, "Test sdílení (smazat)", std::nullopt, serverTyrky(), *token, {}, {}, {}, shrnuti);
    // The cast drops the fraction: 12.9 seconds are reported as "12".
    return odkaz + " za " + std::to_string(static_cast<long long>(sekundOd(start))) + " s";
  } catch (...) {
    return chyba(std::current_exception());
  }
}

// Records for `delka` seconds with the live upload following the film, then measures how long the
// saving and the link take after the stop.
std::string testVideoOdkaz(Nahravac& nahravac, ZiveNahravani& zive, double delka, Spanek spanek,
                           const ShrnutiPripraveno& shrnuti) {
  const auto token = tokenTyrky();
  if (!token) return kBezTokenu;
  try {
    nahravac.spust(RezimNahravani::video);
    // The recorder must be started first, because the path to follow comes from it; without a path
    // the run goes on with no live upload.
    if (const auto film = nahravac.slozka()) naHlavnim([&] { zive.spust(*film, std::nullopt, "/api/video"); });
    spi(spanek, delka);
    // The live upload stops before the recorder does.
    naHlavnim([&] { zive.zastav(); });
    const auto stopka = Hodiny::now();
    const auto video = nahravac.zastav();
    if (!video) throw Sdileni::Chyba::odpoved();
    const double ulozeni = sekundOd(stopka);
    // The server is asked before the upload is finished, so the count shows what the live upload
    // had managed and not what the finish added.
    const auto naServeru = KusyVidea::naServeru(KusyVidea::idVidea(*video), serverTyrky(), *token, "/api/video");
    const auto odkaz = KusyVidea::dokonci(*video, "Test videa s odkazem (smazat)",
                                          static_cast<std::int64_t>(delka), serverTyrky(), *token, {}, {}, {}, shrnuti);
    // Digests are taken from the saved file, so a piece sent live counts only if its bytes are
    // still the same after the saving.
    const auto hashe = KusyVidea::hashe(*video);
    // Both times count from the same moment, so the link's time includes the saving.
    return odkaz + " | video " + video->string() + " | kusů " + std::to_string(hashe.size()) +
           ", na serveru už bylo " + std::to_string(platnychNaServeru(hashe, naServeru)) + " | uložení " +
           jednoMisto(ulozeni) + " s, odkaz " + jednoMisto(sekundOd(stopka)) + " s po stopce";
  } catch (...) {
    return chyba(std::current_exception());
  }
}

std::string testZiveSoubor(ZiveNahravani& zive, const std::vector<std::string>& argumenty, Spanek spanek,
                           const ShrnutiPripraveno& shrnuti) {
  const auto token = tokenTyrky();
  if (!token) return kBezTokenu;
  try {
    if (argumenty.empty()) throw std::runtime_error("chybí soubor");
    std::uint64_t limit = 40 * kMiB;
    if (argumenty.size() > 1) {
      const auto n = cislo(argumenty[1]);
      // A text that is not a number, a negative number or one whose product would overflow leaves
      // the 40 MiB default; "5" gives 5 × 1048576 = 5242880 bytes. Zero is accepted and leaves no
      // data to copy.
      if (n && *n >= 0 && static_cast<std::uint64_t>(*n) <= UINT64_MAX / kMiB) limit = static_cast<std::uint64_t>(*n) * kMiB;
    }
    std::string data;
    {
      std::ifstream vstup(argumenty[0], std::ios::binary);
      if (!vstup) {
        throw fs::filesystem_error("soubor nejde přečíst", fs::path(argumenty[0]),
                                   std::make_error_code(std::errc::no_such_file_or_directory));
      }
      data.assign(std::istreambuf_iterator<char>(vstup), std::istreambuf_iterator<char>());
      if (vstup.bad()) throw std::runtime_error("čtení souboru selhalo");
    }
    if (data.size() > limit) data.resize(limit);

    const fs::path soubor = sys::docasnaSlozka() / ("test-zive-" + casovaZnacka() + ".mov");
    // The file is created before the live upload starts, so there is a file to follow, though
    // still an empty one. The stream stays open until the bytes near the start are rewritten.
    std::ofstream vystup(soubor, std::ios::binary | std::ios::trunc);
    if (!vystup) throw std::runtime_error("soubor nejde vytvořit");
    naHlavnim([&] { zive.spust(soubor, std::nullopt, "/api/video"); });
    constexpr std::size_t kKrok = 2 * kMiB;
    // Each turn adds at most 2 MiB and the last one only what remains: 5 MiB is written as 2, 2
    // and 1. The default 40 MiB takes 20 turns, so about 20 seconds.
    for (std::size_t od = 0; od < data.size(); od += kKrok) {
      vystup.write(data.data() + od, static_cast<std::streamsize>(std::min(kKrok, data.size() - od)));
      // Without the flush, bytes could stay in the stream's buffer, unseen by the live upload, and
      // a failed write could show up late.
      vystup.flush();
      if (!vystup) throw std::runtime_error("zápis souboru selhal");
      spi(spanek, 1);
    }
    // The live upload runs on for 12 seconds after the last write before it is stopped.
    spi(spanek, 12);
    naHlavnim([&] { zive.zastav(); });
    // What finishing a movie does: bytes near its start change after the live upload stopped.
    vystup.seekp(30);
    // Sixteen bytes from offset 30 cover offsets 30 to 45. The live upload must already be
    // stopped, otherwise it could pick up the change and the run would no longer show a stale
    // piece.
    const std::string sedmicky(16, '\x07');
    vystup.write(sedmicky.data(), static_cast<std::streamsize>(sedmicky.size()));
    // Closing writes out what is still buffered, so the check below also covers that, and the
    // digests are computed from the complete file.
    vystup.close();
    if (!vystup) throw std::runtime_error("zápis souboru selhal");

    const auto stopka = Hodiny::now();
    const auto naServeru = KusyVidea::naServeru(KusyVidea::idVidea(soubor), serverTyrky(), *token, "/api/video");
    // Computed after the rewrite, so a piece sent with the earlier bytes does not match and is
    // left out of the valid count.
    const auto hashe = KusyVidea::hashe(soubor);
    const auto odkaz =
        KusyVidea::dokonci(soubor, "Test průběžného posílání (smazat)", std::nullopt, serverTyrky(), *token, {}, {}, {}, shrnuti);
    return odkaz + " | kusů " + std::to_string(hashe.size()) + ", při stopce na serveru platných " +
           std::to_string(platnychNaServeru(hashe, naServeru)) + " | odkaz " + jednoMisto(sekundOd(stopka)) +
           " s po stopce | " + soubor.filename().string();
  } catch (...) {
    return chyba(std::current_exception());
  }
}

}  // namespace tyrka::samotest
