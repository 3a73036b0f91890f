#pragma once
// Cleaning and transcription of a running call in 2-minute blocks, so that after the stop only the last
// block is left to clean. Track 0 is the microphone, track 1 the computer's sound (the far side).
//
//   auto c = CisteniZive::vytvor("2025-03-01_10-00-00");   // nullptr: no work folder (logged)
//   c->spust();                                            // the 10 s clock
//   c->pridej(0, cas_s, vzorky, pocet);                    // capture threads
//   c->dokonci(slozka / "smichano.m4a", [](std::optional<CisteniZive::Vysledek> v) { ... });
//   // or c->zrus() when the recording is thrown away
//
// Every 10 s the cleaner's queue "cz.zubrovnik.tyrka.cisteni-zive" checks whether 120 s plus 1 s of
// look-ahead are available on both tracks and cleans each such block with the offline pipeline's steps
// (pre-gain, delay estimate, echo canceller, one noise-suppression run over 10 s of history + block +
// look-ahead, crossfade of the look-ahead tails, filter chain), appends it to one cleaned file per track and
// hands both cleaned blocks to the block transcript (PrepisBloku). The finish cleans what is left, mixes
// the two cleaned files into the recording's mix and returns a description and the transcript; it has 300 s.
//
// It protects the computer and the call: no block while the user dictates or the load average is above the
// cores less 2; switched off for the rest of the call when the computer runs hot, when it falls more than
// 300 s behind, when a block takes longer than maxBlokS (90 s), or when any step fails. Switched off, it
// frees its buffers and work files and the finish returns nothing: the owner then has the recording
// cleaned whole by the cleaning queue.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cleaning/Filtr.h"
#include "cleaning/OsaZive.h"
#include "cleaning/PrepisBloku.h"

namespace tyrka::media {
struct ZvukovyBlok;
}
namespace tyrka::sys {
class Fronta;
class PracovniPolozka;
}  // namespace tyrka::sys
namespace tyrka::CisteniZvuku {
class Hlidac;
class Zapis;
}  // namespace tyrka::CisteniZvuku

namespace tyrka {

class CisteniZive final : public std::enable_shared_from_this<CisteniZive> {
 public:
  using Hodiny = std::chrono::steady_clock;

  struct Vysledek {
    std::string popis;                  // "živě po 120 s, 3 bloků; repro→mikrofon 31 ms / 0.412; …"
    std::optional<std::string> prepis;  // the lines' texts joined by " "; nothing when a piece failed
    double trvaniPoStopce = 0;          // seconds the finish worked
    int bloku = 0;                      // blocks cleaned live and at the finish
  };

  // One entry per cleaned block, in seconds.
  struct Mereni {
    int blok = 0;        // 1-based
    double zvuk = 0;     // audio in the block
    double cisteni = 0;  // wall time of the cleaning
    double prepis = 0;   // wall time of the transcript
    double cpu = 0;      // processor time of the process and its finished children
  };

  static constexpr double kMaxBlok_s = 90;  // the slow-block limit

  // Seams; every empty member takes the real one.
  struct Zavislosti {
    std::function<Hodiny::time_point()> ted;
    std::function<double()> cpu_s;                           // user + system, also of finished children
    std::function<std::optional<std::string>()> vytizeno;    // the load note, or nothing when idle enough
    std::function<bool()> prehraty;                          // the computer runs hot
    std::function<std::optional<std::filesystem::path>()> deepFilter;
    // The speech pieces of the block transcript (the live transcript's, plugged in by the application);
    // nothing: no transcript (every piece counts as failed).
    std::optional<CisteniZvuku::RecProCisteni> rec;
    std::filesystem::path slozka;  // where the work folder goes; default the per-user temporary folder on
                                   // the recordings' file system
    // The slow-block limit in seconds: a block of the running call that took longer switches live cleaning
    // off (the self-test and tests lower or raise it).
    double maxBlok_s = kMaxBlok_s;
  };

  static constexpr int64_t kBlok = 5'760'000;        // 120 s
  static constexpr int64_t kVyhled = 48'000;         // 1 s after the block
  static constexpr int64_t kHistorie = 480'000;      // 10 s before the block
  static constexpr int64_t kPrelinani = 12'000;      // 0.25 s crossfade and tail
  static constexpr int64_t kRamec = 4'800;           // energy frame
  static constexpr double kZpozdeni_s = 300;         // backlog limit
  static constexpr std::chrono::seconds kTik{10};
  static constexpr std::chrono::seconds kLhutaDokonceni{300};
  static constexpr int64_t kNejkratsi = 48'000;      // a shorter recording is not worth a live result

  // Makes the cleaner of the recording `nazev` (used only in log lines): the work folder
  // "zrm-cisteni-zive-<UUID>" and the two cleaned track files. Nothing when they cannot be made (logged
  // "schůzka <nazev>: čištění během hovoru se nespustilo (…), vyčistí se po hovoru"). Any thread.
  static std::shared_ptr<CisteniZive> vytvor(const std::string& nazev);
  static std::shared_ptr<CisteniZive> vytvor(const std::string& nazev, Zavislosti zavislosti);
  // Removes the work folder; a finish or block in progress holds the cleaner until it ends.
  ~CisteniZive();
  CisteniZive(const CisteniZive&) = delete;
  CisteniZive& operator=(const CisteniZive&) = delete;

  // Starts the 10 s clock (first tick 10 s from now); a second call does nothing. Any thread.
  void spust();

  // 48 kHz mono samples of one track starting `cas` seconds after the start of the recording; copied.
  // Ignored once switched off or finishing. Any thread.
  void pridej(int stopa, double cas, const float* vzorky, int64_t pocet);
  // A captured block of the working format (48 kHz mono float); `od` is the host time where the
  // recording's timeline begins. Any thread.
  void pridej(const media::ZvukovyBlok& blok, int stopa, std::chrono::nanoseconds od);

  // Cancels live cleaning; nothing is logged and the finish returns nothing. Any thread.
  void zrus();

  // The finish: closes the input and, on the cleaner's queue after any block in progress, cleans what is
  // left, transcribes what is pending and mixes the cleaned tracks into `vystup` (AAC m4a, replaced only by a
  // finished mix). `hotovo` gets the result on the cleaner's queue; nothing when live cleaning was switched
  // off or the finish failed (then switched off with the reason). Returns at once; any thread; once.
  void dokonci(const std::filesystem::path& vystup, std::function<void(std::optional<Vysledek>)> hotovo);
  // The same with the result in a future (self-tests and tests wait on it; never the main thread).
  std::future<std::optional<Vysledek>> dokonci(const std::filesystem::path& vystup);

  // Waits until the work queued on the cleaner's queue so far has run (a finish after zrus() returns soon).
  // Any thread but the cleaner's queue; blocks.
  void pockej();

  // Runs one tick synchronously on the cleaner's queue (what the 10 s clock does). Any thread but the
  // cleaner's queue; blocks.
  void tikProTest();

  // Why live cleaning was switched off ("zrušeno" after a cancel); nothing while it runs. Any thread.
  std::optional<std::string> vypnutoDuvod() const;
  // The per-block measurements so far. Any thread.
  std::vector<Mereni> mereni() const;
  // The work folder (gone once switched off or finished). Any thread.
  const std::filesystem::path& prac() const { return prac_; }


  // The processor time (user + system) of the process and of its finished children, in seconds.
  static double cpu();

 private:
  struct Blok {
    int64_t a, b, s1;  // block start, block end, end of look-ahead (absolute sample indices)
  };

  CisteniZive(std::string nazev, Zavislosti z, std::filesystem::path prac);

  void tik();
  void zpracuj(const Blok& blok);
  void vypni(const std::string& duvod, bool tise);
  std::optional<Vysledek> dokonciTed(const std::filesystem::path& vystup);
  bool smi() const;
  CisteniZvuku::Hlidac& hlidac();
  static std::string popis(const std::exception_ptr& e);

  const std::string nazev_;
  Zavislosti z_;
  const std::filesystem::path prac_;
  std::vector<std::filesystem::path> soubory_;  // "mic-cisty.caf", "system-cisty.caf" in prac_
  std::vector<std::unique_ptr<CisteniZvuku::Zapis>> zapisy_;  // queue only

  mutable std::mutex zamek_;  // guards what follows up to the queue-only state
  CisteniZvuku::OsaZive osa_;
  std::optional<std::string> vypnutoDuvod_;
  bool konecVstupu_ = false;
  Hodiny::time_point termin_ = Hodiny::time_point::max();
  std::vector<Mereni> mereni_;
  std::shared_ptr<sys::PracovniPolozka> casovac_;
  bool spusteno_ = false;

  // Queue only:
  std::shared_ptr<CisteniZvuku::Hlidac> hlidac_;
  int64_t hotovo_ = 0;
  int blok_ = 0;
  struct Odhad {
    int64_t d = 0;
    float c = 0;
  };
  std::optional<Odhad> zpozdeni_[2];
  std::vector<double> ramce_[2];
  CisteniZvuku::Filtr filtry_[2];
  std::vector<float> ocasy_[2];
  bool slyset_[2] = {false, false};
  CisteniZvuku::PrepisBloku prepis_;
  std::optional<std::string> posledniVytizeni_;

  std::unique_ptr<sys::Fronta> vlakno_;  // last: its destructor runs what is queued while the rest still exists
};

}  // namespace tyrka
