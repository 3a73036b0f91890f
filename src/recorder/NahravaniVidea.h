#pragma once
// The pipeline of a screen video: the picture, the computer's sound and the microphone of the capture stream
// into one movie through the video writer (ZapisVidea: part files after writer failures), and at the stop the
// writer finished, the parts joined (the video assembly's slepCasti) or kept as separate videos, and the
// ".hotovo" markers. It picks the movie's name under "videa" (reserved by the organisation side file), holds
// the video's lock and disk reserve, and consults the recording's timeline (CasovaOsa, owned by the front) for
// the pauses of every sample.
//
// The front (`Nahravac`) builds the capture stream and the live transcript between the steps:
//
//   start:  zaloz() → zacni() → [front: live transcript, stream] pripravZapis(k) → [front: stream runs]
//           a start that fails: zastavPoSelhani() → [front: its state] → smaz(film)
//   stop:   [front: stream stops, microphone volume back, idle] dokonci(…)
//
// As an owner of threads (sys::VlastnikVlaken): zastavPrijem() refuses a new video; pozadejZastaveni() cuts
// nothing short (a writer being finished keeps its part whole); pockej() waits until no video is recorded or
// saved: by then the writer's finishing threads are joined. The writer works on the front's capture queue.
//
// Threads: the start and stop steps run on the front's start or stop thread (never the capture queue);
// naVzorek() is the capture queue only; the queries are any thread.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/ZaznamNahravky.h"
#include "platform/sys/Zivotnost.h"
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
class UrovneZvuku;
class ZapisVidea;

class NahravaniVidea final : public sys::VlastnikVlaken {
 public:
  using Cesta = std::filesystem::path;

  // What the front hands the pipeline; every callable but slepCasti is set by the front.
  struct Napojeni {
    std::function<std::chrono::system_clock::time_point()> ted;   // wall clock
    std::function<std::chrono::nanoseconds()> host;              // host clock (steady_clock's epoch)
    std::function<void(std::chrono::nanoseconds)> spi;           // waits for the next second of a movie name
    std::function<Cesta()> koren;                                // the recordings root
    // The movie could not be written any more because the disk is full (stops the recording). Any thread.
    std::function<void(const SelhaniStopy&)> stopaSelhala;
    // The live transcript of the running recording (capture queue).
    std::function<std::shared_ptr<ZivyPrepisNahravky>()> zivy;
    // The weak-microphone watch: RMS of a converted block with the wall time in seconds since 1970. Capture queue.
    std::function<void(bool mikrofon, float rms, double cas)> slaby;
    // A writer failed and the video goes on in a new part. Main thread.
    std::function<void()> zapisSelhal;
    // Joins the parts (Nahravac::Zavislosti::slepCasti); empty: the parts stay as written.
    std::function<std::vector<Cesta>(const std::vector<Cesta>& casti, std::chrono::system_clock::time_point start)>
        slepCasti;
  };

  // `fronta` (the capture queue), `osa` and `urovne` belong to the front and outlive the pipeline.
  NahravaniVidea(sys::Fronta& fronta, CasovaOsa& osa, UrovneZvuku& urovne, Napojeni napojeni);
  ~NahravaniVidea() override;
  NahravaniVidea(const NahravaniVidea&) = delete;
  NahravaniVidea& operator=(const NahravaniVidea&) = delete;

  // ---- the owner's steps (sys::VlastnikVlaken); any thread but the capture queue ----
  std::string nazevVlastnika() const override { return "nahrávání videa"; }
  void zastavPrijem() override;
  void pozadejZastaveni() override {}
  bool pockej(Hodiny::time_point termin) override;

  // ---- the start ----
  // The movie's name under "videa" (named by the start; a name taken waits for the next second and moves the
  // timeline's start), locked, stamped with the active organisation, its disk reserve. Throws the file
  // system's error, or ChybaNahravani after zastavPrijem().
  ZaznamNahravky zaloz();
  // The writer takes the movie and the capture's samples are routed to it.
  void zacni(const Cesta& film);
  // The encoder opens for the stream's size before the first frame is due.
  void pripravZapis(int sirka, int vyska);
  // A start that failed: nothing is routed any more; then (after the front's own state) smaz() removes the
  // movie, its parts, its organisation side file and live transcript.
  void zastavPoSelhani();
  void smaz(const Cesta& film);

  // ---- the stop ----
  // Finishes the writer, joins the parts or keeps them (samostatneCasti), marks every finished file with its
  // ".hotovo" and unlocks the movie. Returns `film`.
  std::optional<Cesta> dokonci(const std::optional<Cesta>& film, std::chrono::system_clock::time_point start);
  // The reserve's room goes back (also after a stop that failed). Any thread.
  void vratRezervu();
  // The front's stop failed before dokonci(): nothing of this pipeline is saved any more.
  void zastaveniSelhalo() { bezi_.store(false); }

  // ---- samples (capture queue only) ----
  // False when no video is routed here (the sample is a meeting's).
  bool naVzorek(const ZachytavaciStream::Vzorek& vzorek, TypVystupu typ);

  // ---- state (any thread) ----
  // The parts opened after writer failures, in order.
  std::vector<Cesta> casti() const;
  // The parts that stayed separate videos at the last stop.
  std::vector<Cesta> samostatneCasti() const;
  // Size of the file being written now; 0 without a video.
  int64_t velikostVidea() const;
  // Self-test hook: the next write of the writer takes the path of a failed writer.
  void testSelhani();

 private:
  Cesta vyberNazev();  // a movie name not taken yet; throws

  sys::Fronta& fronta_;
  CasovaOsa& osa_;
  Napojeni napojeni_;

  std::atomic<bool> prijima_{true};
  std::atomic<bool> bezi_{false};  // from zaloz() until the stop or a failed start is done

  mutable std::mutex zamek_;
  std::optional<Cesta> film_;                   // the movie of the running video
  int zamekFilmu_ = -1;                         // descriptor of the video's lock file
  RezervaNahravani rezerva_;  // the video's room for a full disk
  std::vector<Cesta> samostatneCasti_;

  bool smeruje_ = false;  // capture queue only: the samples go to the writer

  std::unique_ptr<ZapisVidea> video_;  // on the capture queue
};

}  // namespace tyrka
