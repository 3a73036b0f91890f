#pragma once
// The pipeline of a meeting: the computer's sound from the capture stream into "system.m4a", the microphone
// through its own recorder into "mic.m4a", optionally the audio-only meeting movie "schuzka.mov", the live
// transcript's and live cleaning's feeds, and at the stop the tracks finished, "mov.json", the mix
// "smichano.m4a", the first "metadata.json" and the cleaning queue. It makes the meeting folder (exclusive
// name, its lock ".nahravani.zamek", the organisation side file, the disk reserve) and consults the recording's
// timeline (CasovaOsa, owned by the recorder's front) for the start, pauses and the samples' shift.
//
// The front (`Nahravac`) builds the capture stream and the live transcript between the steps of the start and
// runs the common steps of the stop; this pipeline owns its writers:
//
//   start:  zaloz() → [front: live transcript] napojZivyPrepis() → [front: stream] spustMikrofon()
//           a start that fails: zastavPoSelhani() → [front: its state] → smaz(slozka)
//   stop:   [front: stream stops] zastavMikrofon() → [front: live transcript ends] odpojMikrofon()
//           → [front: idle] dokonci(…)
//
// As an owner of threads (sys::VlastnikVlaken): zastavPrijem() refuses a new meeting; pozadejZastaveni()
// reaches the mix of a stop that runs (a mix cut short leaves the meeting without "metadata.json" for the next
// launch's recovery; the tracks are whole by then); pockej() waits until no meeting is recorded or saved, then
// closes the microphone's and the computer sound's queues and joins them. Nothing already recorded is cut:
// a running recording goes on until its stop.
//
// Threads: the start and stop steps run on the front's start or stop thread (never the capture queue);
// naVzorek() is the capture queue only; movSchuzky(), mic() and the owner's steps are any thread.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

#include "base/ZaznamNahravky.h"
#include "platform/sys/Zivotnost.h"
#include "recorder/KrokZastaveni.h"
#include "recorder/MicNahravac.h"
#include "recorder/RezervaNahravani.h"
#include "recorder/SelhaniStopy.h"
#include "recorder/Sousede.h"
#include "recorder/ZachytavaciStream.h"

namespace tyrka::sys {
class Fronta;
class RezervaMista;
}  // namespace tyrka::sys

namespace tyrka {

class CasovaOsa;
class PrevodZvuku;
class UrovneZvuku;
class ZapisSchuzky;
class ZapisSystemu;

class NahravaniSchuzky final : public sys::VlastnikVlaken {
 public:
  using Cesta = std::filesystem::path;

  // What the front hands the pipeline; every callable is set by the front.
  struct Napojeni {
    std::function<std::chrono::system_clock::time_point()> ted;   // wall clock
    std::function<std::chrono::nanoseconds()> host;              // host clock (steady_clock's epoch)
    std::function<void(std::chrono::nanoseconds)> spi;           // waits for the next second of a folder name
    std::function<Cesta()> koren;                                // the recordings root
    // A track could not be written any more (a full disk stops the recording). Any thread.
    std::function<void(const SelhaniStopy&)> stopaSelhala;
    // The microphone's RMS for the weak-microphone watch. Microphone queue.
    std::function<void(float rms)> rmsMikrofonu;
    // The microphone went away for good (the sound server's reason) or came back (nothing). Microphone queue.
    std::function<void(const std::optional<std::string>& duvod)> mikrofonVypadl;
    // The live transcript of the running recording (capture queue).
    std::function<std::shared_ptr<ZivyPrepisNahravky>()> zivy;
    // The neighbours, as in Nahravac::Zavislosti (may be empty).
    std::function<std::shared_ptr<CisteniZiveNahravky>(const Cesta& slozka)> cisteniZive;
    std::function<void(const ZaznamNahravky&)> movHotov;   // the meeting movie is complete; from the stop's thread
    std::function<void(const Cesta& slozka)> zaradCisteni;
    // The mix; false when `stop` cut it short.
    std::function<bool(const Cesta& slozka, std::stop_token stop)> smichej;
    std::function<void(KrokZastaveni)> krok;                 // after each step of the stop
  };

  // `fronta` (the capture queue), `osa` and `urovne` belong to the front and outlive the pipeline.
  NahravaniSchuzky(sys::Fronta& fronta, CasovaOsa& osa, UrovneZvuku& urovne, ZarizeniZvuku& zarizeni,
                   MicNahravac::Volby volbyMic, Napojeni napojeni);
  ~NahravaniSchuzky() override;
  NahravaniSchuzky(const NahravaniSchuzky&) = delete;
  NahravaniSchuzky& operator=(const NahravaniSchuzky&) = delete;

  // ---- the owner's steps (sys::VlastnikVlaken); any thread but the pipeline's queues ----
  std::string nazevVlastnika() const override { return "nahrávání schůzky"; }
  void zastavPrijem() override;
  void pozadejZastaveni() override;
  bool pockej(Hodiny::time_point termin) override;

  // ---- the start ----
  // The meeting's folder under "schuzky" (named by its start; a name taken waits for the next second and
  // moves the timeline's start), locked, stamped with the active organisation, its disk reserve, the meeting
  // movie when the service wants one, live cleaning, "system.m4a" ready and the capture's sound routed here.
  // Throws the file system's error, or ChybaNahravani after zastavPrijem().
  ZaznamNahravky zaloz();
  // The microphone feeds the live transcript (nullptr: none), live cleaning and the meeting movie.
  void napojZivyPrepis(const std::shared_ptr<ZivyPrepisNahravky>& zivy);
  // Starts "mic.m4a" in `slozka` with the meeting's start `od`. Throws the microphone's error.
  void spustMikrofon(const Cesta& slozka, std::chrono::system_clock::time_point od);
  // A start that failed: the movie and live cleaning cancelled, "system.m4a" closed, the microphone's
  // listeners dropped; then (after the front's own state) smaz() removes the files and the folder when empty.
  void zastavPoSelhani();
  void smaz(const Cesta& slozka);

  // ---- the stop ----
  // Closes "mic.m4a" (the volume a rescue raised goes back).
  void zastavMikrofon();
  // The microphone stops feeding the side writers and the watch.
  void odpojMikrofon();
  // Finishes the tracks, the movie with "mov.json" (movHotov when it is complete, `delka` ≥ 3 s and `spicka` ≥
  // 0.25), the mix, "metadata.json" and the cleaning (live cleaning's or the queue's), then unlocks the folder.
  // Returns the folder; nothing without one.
  std::optional<Cesta> dokonci(const std::optional<Cesta>& slozka, int delka, std::chrono::system_clock::time_point start,
                               const std::optional<ZaznamNahravky>& nahravka, float spicka);
  // The reserve's room goes back (also after a stop that failed). Any thread.
  void vratRezervu();
  // The front's stop failed before dokonci(): nothing of this pipeline is saved any more.
  void zastaveniSelhalo() { bezi_.store(false); }

  // ---- samples (capture queue only) ----
  void naVzorek(const ZachytavaciStream::Vzorek& vzorek, TypVystupu typ);

  // ---- state (any thread) ----
  MicNahravac& mic() { return *mic_; }
  // The meeting movie while it grows; nothing after its stop.
  std::optional<Cesta> movSchuzky() const;

 private:
  Cesta vytvorSlozku();  // exclusive; throws
  void krok(KrokZastaveni k) {
    if (napojeni_.krok) napojeni_.krok(k);
  }

  sys::Fronta& fronta_;
  CasovaOsa& osa_;
  UrovneZvuku& urovne_;
  Napojeni napojeni_;

  std::atomic<bool> prijima_{true};
  std::atomic<bool> bezi_{false};  // from zaloz() until the stop or a failed start is done
  std::stop_source zastaveni_;

  mutable std::mutex zamek_;
  std::optional<Cesta> movSchuzky_;
  int zamekSlozky_ = -1;                        // descriptor of the meeting's lock file
  RezervaNahravani rezerva_;  // the meeting's room for a full disk

  // ---- capture queue only ----
  bool smeruje_ = false;                 // the capture's sound goes to this meeting's tracks
  std::chrono::nanoseconds t0_{0};       // the meeting's time 0 on the host clock
  std::shared_ptr<ZapisSchuzky> zapisSchuzky_;
  std::shared_ptr<CisteniZiveNahravky> cisteniZive_;  // the microphone's callback holds it weakly
  std::unique_ptr<PrevodZvuku> prevodZivy_;

  std::unique_ptr<ZapisSystemu> system_;  // "system.m4a", on its own queue
  std::unique_ptr<MicNahravac> mic_;
};

}  // namespace tyrka
