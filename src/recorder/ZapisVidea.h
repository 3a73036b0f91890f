#pragma once
// The video writer of a screen recording: the picture, the computer's sound and the microphone of the
// capture stream written, sample by sample, into one QuickTime movie (HEVC + two AAC tracks: computer
// sound first, then microphone) in 10-second fragments. A repeater appends the last picture again when the
// screen sends nothing for a second, a sound track that falls 2 s behind the picture is kept fed with
// silence (the movie interleaves its tracks: one silent source would otherwise hold the whole file back),
// a time guard drops frames that would step back in time, and a writer that fails is abandoned with what
// it holds while the recording goes on in the next part file ("B.mov" → "B.cast2.mov" → "B.cast3.mov" …),
// with a log line and the `zapisSelhal` callback. (A forced failure leaves a healthy writer behind: that one
// is finished off the queue, so its part loses nothing.)
//
// How the screen video's pipeline (`NahravaniVidea`) owns and drives it on the recorder's capture queue:
//
//   sys::Fronta fronta_{"cz.zubrovnik.tyrka.audio"};     // declared BEFORE the writer: it must outlive it
//   ZapisVidea video_{fronta_, {.urovne = &urovne_,
//                               .pauza = [this] { const auto& p = osa_.vzorky();  // the recording's timeline
//                                                 return ZapisVidea::StavPauzy{p.zahazovat, p.posun, p.pokracovanoOd}; },
//                               .zivy = [this](int stopa, double s, const float* v, size_t n) { if (zivy_) ... },
//                               .slaby = [this](bool mik, float rms, double t) { zachrana_->mikrofon/system(…) },
//                               .zapisSelhal = [this] { if (zapisSelhal) zapisSelhal(); }}};
//
//   start of a screen video (spust):     video_.zacni(souborVidea);          // any thread
//                                        video_.pripravZapis(sirka, vyska);  // before the capture starts
//   routing on the capture queue, while a video is recorded:
//       obraz    → video_.snimek(std::get<media::SnimekVidea>(vzorek));
//       zvuk     → video_.zvukPocitace(std::get<media::ZvukovyBlok>(vzorek));
//       mikrofon → video_.mikrofon(std::get<media::ZvukovyBlok>(vzorek));
//   stop (zastav), after the capture stream stopped:
//       auto casti = video_.zastav();      // blocks while the last writer finishes; parts in recording order
//       → join them (slepCasti) or keep them as separate videos, then the ".hotovo" markers.
//   the application's watchdogs:          video_.velikostVidea()
//
// Samples arrive UNSHIFTED: the writer applies the recorder's pause itself. The hook `pauza` reads the
// recorder's pause state (samples are being dropped; total pause length; host time of the last resume) on
// the capture queue, where the recorder's pause and resume change it; while paused every sample is dropped
// and both video-mode levels are set to 0. `bezPauzy` is the same shift as a plain function for the
// meeting road. Without the hook nothing is ever paused.
//
// Times are host-clock times (CLOCK_MONOTONIC = steady_clock's time_since_epoch), as the samples carry them.
// Threads: every sample, the repeater and all writer state belong to the capture queue; the list of parts
// and velikostVidea() are any thread (a small lock); `zapisSelhal` is called on the main thread.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/media/SnimekVidea.h"
#include "platform/media/ZapisFilmu.h"
#include "platform/media/ZvukovyBlok.h"

namespace tyrka::sys {
class Fronta;
class PracovniPolozka;
}  // namespace tyrka::sys

namespace tyrka {

class PrevodZvuku;
class UrovneZvuku;

class ZapisVidea final {
 public:
  using Cas = std::chrono::nanoseconds;  // host clock
  using Hodiny = std::function<Cas()>;

  // The recorder's pause state as the capture queue sees it.
  struct StavPauzy {
    bool zahazovat = false;  // paused: every sample is dropped
    Cas posun{0};            // total pause length subtracted from every later sample
    Cas pokracovanoOd{0};    // host time of the last resume; samples taken before it are dropped
  };

  // What the writer feeds besides the movie; every member may be left empty.
  struct Napojeni {
    // The recorder's levels: every audio sample is measured (video mode) before anything is written.
    UrovneZvuku* urovne = nullptr;
    // The pause state; called on the capture queue for every sample and tick.
    std::function<StavPauzy()> pauza;
    // Live transcript: converted samples (48 kHz mono float) of track 0 (microphone) or 1 (computer sound)
    // at a time in seconds since the first frame of the recording. Capture queue.
    std::function<void(int stopa, double cas_s, const float* vzorky, size_t pocet)> zivy;
    // Weak-microphone watch: the RMS of each converted block with the wall-clock time in seconds since
    // 1970; the recorder takes its watch's lock. Capture queue.
    std::function<void(bool mikrofon, float rms, double cas)> slaby;
    // A writer failed and the recording goes on in a new part. Main thread.
    // The writer failed because the disk is full: no new part is opened (it would only be another empty
    // file); the recorder stops the recording. Called on the capture queue with the failure report.
    std::function<void(const std::string& popis)> plnyDisk;
    std::function<void()> zapisSelhal;
    // Host clock (tests inject one); default steady_clock.
    Hodiny hodiny;
    // Seconds since 1970 for the watch (tests inject one); default system_clock.
    std::function<double()> hodinyZdi;
  };

  // The state of the part being written, for reports, tests and the self-test.
  struct Prehled {
    std::optional<std::filesystem::path> videoURL;
    bool maZapisovac = false;
    int stavZapisovace = -1;   // 0 not started, 1 writing, 2 completed, 3 failed, 4 cancelled; -1 none
    int castiPoSelhani = 0;
    int zapsanoSnimku = 0;
    int opakovanychSnimku = 0;
    int zahozenoSnimkuCas = 0;
    int zahozenoSnimkuNepripraven = 0;
    int zahozenoZvuku = 0;
    std::pair<int, int> velikostZapisu{0, 0};
    std::pair<int, int> posledniVelikostSnimku{0, 0};
    std::optional<Cas> posledniCasSnimku;
    std::optional<Cas> posledniPtsVidea;
    std::optional<Cas> posledniPrijemSnimku;
    std::optional<Cas> posledniPtsSystem;
    std::optional<Cas> posledniPtsMikrofon;
    std::optional<Cas> zacatekCasti;
    std::optional<Cas> zivyT0;
    bool opakovacBezi = false;
    bool videoPripraveno = false;  // the picture input has room for a frame now
  };

  // The result of one self-test run of the writer.
  struct VysledekTestu {
    std::filesystem::path soubor;  // the movie the run ended in (a part file after a failure)
    int castiPoSelhani = 0;
    int zahozenoCas = 0;
    int opakovanych = 0;
    std::string chyba;  // empty: no failure; "zapisovač nevznikl"; else the failure report
    int stav = -1;      // the writer's status at the end, -1 without a writer
  };

  // `fronta` is the capture queue and must outlive the writer. Nothing starts here. Any thread.
  ZapisVidea(sys::Fronta& fronta, Napojeni napojeni);
  explicit ZapisVidea(sys::Fronta& fronta);
  // Cancels the repeater and abandons a writer still open (its file stays as written). Any thread.
  ~ZapisVidea();
  ZapisVidea(const ZapisVidea&) = delete;
  ZapisVidea& operator=(const ZapisVidea&) = delete;

  // ------------------------------------------------------------------ recording

  // A screen video starts: `soubor` is the first part's file. On the capture queue: `videoURL` = soubor,
  // no writer, no failures, fresh converters, the live transcript's origin unset; the parts list empties.
  // The file itself is made by the first complete frame. A write of this video's files that finds the disk
  // full asks `dosloMisto` for room (media::VolbyZapisuFilmu::dosloMisto). Any thread (blocks briefly on the
  // queue).
  void zacni(const std::filesystem::path& soubor, std::function<bool()> dosloMisto = {});
  // Opens the first part's encoders and file now for frames of `sirka`×`vyska`, so that the first frame,
  // when it comes, is written at once instead of waiting while the encoder starts. The part begins with
  // its first frame as before; a first frame of another size gets a writer of its own size instead, and a
  // recording stopped before any frame leaves no file. Nothing when no recording runs or a part exists.
  // Any thread but the capture queue; blocks while the encoders open.
  void pripravZapis(int sirka, int vyska);

  // The video stops: cancels the repeater, takes the writer off the queue and finishes it (blocks while
  // the encoders flush). Returns the part files that exist on disk in recording order: the first file,
  // then "…cast2.mov", "…cast3.mov" …; a part announced by a rescue whose first frame never came is left
  // out. After this no sample is written until the next zacni(). Any thread but the capture queue.
  std::vector<std::filesystem::path> zastav();

  // True between zacni() and zastav(). Any thread.
  bool nahrava() const;

  // Samples of the capture stream, as captured (the pause is applied here). Capture queue only.
  void snimek(const media::SnimekVidea& snimek);
  void zvukPocitace(const media::ZvukovyBlok& blok);
  void mikrofon(const media::ZvukovyBlok& blok);

  // One repeater tick with the host time `ted` (the timer's own, or the self-test's). Capture queue only.
  void tikOpakovace(Cas ted);

  // ------------------------------------------------------------------ settings (any thread; applied on the queue)

  // The time guard: drop frames not later than the last written one (default on).
  void nastavOchranuCasu(bool zapnuto);
  // No repeater timer (default off): the self-test ticks the repeater itself.
  void nastavBezCasovaceOpakovace(bool zapnuto);
  // The next sample or tick that finds a writer treats it as failed (once).
  void vynutSelhani();

  // ------------------------------------------------------------------ queries

  // Size in bytes of the part being written: the last rescued part, or the first file while there was no
  // rescue; 0 when no video is recorded or the file does not exist (yet). Any thread.
  int64_t velikostVidea() const;
  // Part files opened after failures, in order, as the application sees them. Any thread.
  std::vector<std::filesystem::path> casti() const;
  // The current part's state. Any thread (runs on the queue).
  Prehled prehled() const;
  // The one-line failure report of the current writer (also of one that did not fail). Capture queue only.
  std::string popisSelhani() const;

  // ------------------------------------------------------------------ plain helpers

  // The error part of the failure report: "bez chyby", or domain, code, description, " (reason)" and
  // " <- domain code" for each error beneath it.
  static std::string textChyby(const std::optional<media::ChybaZapisu>& chyba);

  // A sample time with the pause taken out: itself when nothing was paused; nothing for a sample taken
  // before the last resume; else time − posun.
  static std::optional<Cas> bezPauzy(Cas cas, const StavPauzy& pauza);
  // The next part after the n-th failure (n ≥ 1) of `selhana`: its last two extensions removed, then
  // ".cast<n+1>.mov" ("B.mov" → "B.cast2.mov", "B.cast2.mov" → "B.cast3.mov").
  static std::filesystem::path dalsiCast(const std::filesystem::path& selhana, int castiPoSelhani);
  // Free space of the home folder's volume as the report shows it: "<whole GB> GB", or "?".
  static std::string volnoNaDisku();

  // ------------------------------------------------------------------ the self-test's seam
  // The writer self-test ("--test-zapis-videa", selftest/TestZapisuVidea.cpp) drives this writer with a script
  // of synthetic samples on the capture queue; these calls set it up, reach the repeater's clock and collect
  // the outcome. Call them on a writer that records nothing.

  // Starts a run into `soubor` (removed first) with the time guard on or off: the recorder's pause hook is set
  // aside, the repeater is ticked by the script only. Any thread but the capture queue.
  void zacniSamotest(const std::filesystem::path& soubor, bool ochrana);
  // When the last frame arrived, as the repeater sees it. Capture queue only.
  void nastavPosledniPrijemSnimku(Cas kdy);
  // The time of the last frame written. Capture queue only.
  std::optional<Cas> posledniCasSnimku() const;
  // Ends the run: the outcome, the writer finished, the pause hook back; the writer is clean again. Any thread
  // but the capture queue; blocks while the encoders flush.
  VysledekTestu ukonciSamotest(const std::filesystem::path& soubor);

 private:
  // State shared with the main-thread step of a rescue, which may run after this object is gone.
  struct Spolecne {
    mutable std::mutex m;
    bool nahrava = false;
    std::optional<std::filesystem::path> prvni;  // the first part's file (the recorder's `slozka`)
    std::vector<std::filesystem::path> casti;    // parts after failures, as the application sees them
    std::function<void()> zapisSelhal;
  };

  enum class Zvuk { system, mikrofon };

  Cas ted() const;
  StavPauzy pauza() const;
  bool selhal() const;  // the writer failed, or a failure is forced
  void zvuk(const media::ZvukovyBlok& blok, Zvuk druh);
  bool vytvorZapisovac(const media::SnimekVidea& s);
  // A writer of the part `videoURL_` with its three inputs, started (zacni() done) but without a session.
  struct NovyZapis {
    std::unique_ptr<media::ZapisFilmu> w;
    media::ZapisFilmu::VstupVidea* v = nullptr;
    media::ZapisFilmu::VstupZvuku* sys = nullptr;
    media::ZapisFilmu::VstupZvuku* mik = nullptr;
    int sirka = 0;
    int vyska = 0;
  };
  std::optional<NovyZapis> otevriZapis(int sirka, int vyska);
  // The writer pripravZapis() opened, let go with its file (no frame reached it).
  void zahodPripraveny();
  bool zapisSnimek(const media::SnimekVidea& s, bool opakovany);
  void pripojZvuk(media::ZvukovyBlok blok, Zvuk druh);
  // Silence into each sound track of the part that ends before `doKdy` (from the part's start when the
  // track has no sound yet), so no track holds the movie back.
  void doplnTicho(Cas doKdy);
  void spustOpakovac();
  void zrusOpakovac();
  void zachranZapisovac(const media::ZapisFilmu* zapisovac, const std::filesystem::path& url);
  void novePrevody(const char* system, const char* mikrofon);
  std::unique_ptr<media::ZapisFilmu> odeberZapisovac();

  sys::Fronta& fronta_;
  Napojeni napojeni_;
  std::shared_ptr<Spolecne> spolecne_;

  // ---- capture queue only (the recorder's video fields, with their initial values)
  std::optional<std::filesystem::path> videoURL_;
  std::function<bool()> dosloMisto_;  // capture queue
  std::unique_ptr<media::ZapisFilmu> vw_;
  std::optional<NovyZapis> pripraveny_;  // opened ahead of the first frame (pripravZapis)
  media::ZapisFilmu::VstupVidea* vIn_ = nullptr;  // inputs of vw_, owned by it
  media::ZapisFilmu::VstupZvuku* aSys_ = nullptr;
  media::ZapisFilmu::VstupZvuku* aMic_ = nullptr;
  std::unique_ptr<PrevodZvuku> prevodSystem_;
  std::unique_ptr<PrevodZvuku> prevodMikrofon_;
  std::optional<media::SnimekVidea> posledniSnimek_;
  std::optional<Cas> posledniCasSnimku_;
  int castiPoSelhani_ = 0;
  std::optional<Cas> posledniPtsVidea_;
  std::optional<Cas> posledniPrijemSnimku_;
  std::optional<Cas> posledniPtsSystem_;
  std::optional<Cas> posledniPtsMikrofon_;
  std::optional<Cas> zacatekCasti_;
  int zapsanoSnimku_ = 0;
  int opakovanychSnimku_ = 0;
  int zahozenoSnimkuCas_ = 0;
  int zahozenoSnimkuNepripraven_ = 0;
  std::pair<int, int> velikostZapisu_{0, 0};
  std::pair<int, int> posledniVelikostSnimku_{0, 0};
  bool ochranaCasuVidea_ = true;
  bool bezCasovaceOpakovace_ = false;
  std::shared_ptr<sys::PracovniPolozka> opakovac_;
  int zahozenoZvuku_ = 0;
  std::optional<Cas> zivyT0_;
  bool testSelhani_ = false;
  std::function<StavPauzy()> pauzaPredSamotestem_;  // the recorder's pause hook while a self-test runs
  // The last source format each converter was given, for the failure report.
  std::string formatSystem_;
  std::string formatMikrofon_;
  // Every part of this recording in order, as the stop returns them (the application's list is filled on
  // the main thread and may lag behind).
  std::vector<std::filesystem::path> vsechnyCasti_;
  // Writers of earlier parts being finished off the queue after a forced failure; joined by zastav(), the
  // self-test's end or the destructor. A finish is never cut short: its part would lose its end.
  std::vector<std::jthread> dokoncovani_;
};

}  // namespace tyrka
