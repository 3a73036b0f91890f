#pragma once
// The live transcript of a running recording, and the speech segments it is made of.
//
// The recorder feeds two tracks of 48 kHz mono samples (0 the microphone, 1 the computer's sound), each
// stamped with seconds from the start of the recording. Every `interval()` seconds a pass on the queue
// "cz.zubrovnik.tyrka.zivy-prepis" decimates both tracks to 16 kHz, levels and mixes them (the microphone
// ducked while the far side speaks), cuts the new audio into segments of at most 20 s at quiet points,
// transcribes the segments that are not silent with the shared on-device engine, rewrites the Markdown
// file `cil` whole and hands the new lines to naRadky. dokonci() runs a last pass over everything left.
//
//   auto z = std::make_shared<ZivyPrepis>(slozka / "prepis-zivy.md", slozka);
//   z->naRadky = [](const std::vector<RadekPrepisu>& r) { ... };  // the transcript's queue
//   z->spust();
//   z->pridej(0, cas_s, vzorky, pocet);                           // capture threads
//   z->dokonci();                                                 // last pass, then naKonec
//
// The statics below the class's state are the speech segments shared with the command-line
// transcription and live cleaning: the decimation filter, the level rule, the cutting at quiet points,
// the transcription of one segment and the grouping of words into timed phrases.
//
// The engine owner and the go-ahead gate (whether a dictation runs; read on the transcript's queue, it must
// not block) come in Zavislosti; the pass length (`nastavInterval`, 60 s) is the one process-wide setting,
// which self-tests shorten.

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/RadekPrepisu.h"
#include "platform/sys/Zivotnost.h"
#include "speech/PrepisSCasy.h"

namespace tyrka {

class Prepisovac;
namespace sys {
class Fronta;
}

// Recognised words grouped into one timed phrase (seconds from the start of the transcribed samples).
struct SkupinaSlov {
  double od = 0;
  double do_ = 0;
  std::string text;
  bool operator==(const SkupinaSlov&) const = default;
};

// One phrase of a transcribed segment: seconds from the segment's start and the text.
struct VysledekUseku {
  double od = 0;
  std::string text;
  bool operator==(const VysledekUseku&) const = default;
};

// A half-open range of sample indices [od, do_).
struct Usek {
  int64_t od = 0;
  int64_t do_ = 0;
  bool operator==(const Usek&) const = default;
};

// The word grouping fed one word at a time, so a long transcription keeps only the open group:
// a group is closed at a pause longer than 1 s, at a sentence end once it spans 10 s, and at 25 s.
class SkladaniSlov final {
 public:
  // Adds a word; returns the groups it closed (before or with it), in order.
  std::vector<SkupinaSlov> pridej(const SlovoSCasem& slovo);
  // Closes the open group, if any.
  std::optional<SkupinaSlov> dokonci();

 private:
  std::vector<std::string> slova_;
  double zacatek_s_ = 0;
  double konecPosledniho_s_ = 0;
};

class ZivyPrepis final : public std::enable_shared_from_this<ZivyPrepis>, public sys::VlastnikVlaken {
 public:
  // Seams of the live transcript; every empty member takes the real one.
  struct Zavislosti {
    // Starts the repeating pass timer: `tik` every `interval` (first after one interval); the returned
    // function cancels it. Default: a timer on the transcript's queue with a leeway of 2 s.
    std::function<std::function<void()>(std::chrono::duration<double> interval, std::function<void()> tik)>
        casovac;
    std::function<std::chrono::system_clock::time_point()> ted;  // wall clock
    std::function<double()> cpu_s;                               // process CPU seconds (user + system)
    // The engine owner the segments are transcribed with (the process's one, shared with dictation); without
    // one nothing is transcribed.
    std::shared_ptr<Prepisovac> prepisovac;
    // Go-ahead gate: false while a dictation is recorded or transcribed. Empty: always yes. Asked on the
    // transcript's queue: it reads published state, it never waits for the main thread.
    std::function<bool()> smiTed;
  };

  // One measurement per pass that consumed audio, in seconds (the self-test reports them).
  struct Mereni {
    double zvuk = 0;      // audio consumed
    double vypocet = 0;   // wall time of the processing
    double cpu = 0;       // process CPU time of the processing
    double hotovoDo = 0;  // audio time transcribed up to
    std::chrono::system_clock::time_point kdy;
  };

  // Empty state, the queue; deletes any existing file at `cil` (errors ignored). Nothing runs before spust().
  ZivyPrepis(std::filesystem::path cil, std::filesystem::path nahravka);
  ZivyPrepis(std::filesystem::path cil, std::filesystem::path nahravka, Zavislosti zavislosti);
  // Stops the timer and finishes the pass in progress; a last pass not yet run is dropped.
  ~ZivyPrepis() override;
  ZivyPrepis(const ZivyPrepis&) = delete;
  ZivyPrepis& operator=(const ZivyPrepis&) = delete;

  // New lines of a pass, in order; called on the transcript's queue. Set before spust().
  std::function<void(const std::vector<RadekPrepisu>& radky)> naRadky;
  // Called once after the last pass, on the transcript's queue. Set before spust().
  std::function<void()> naKonec;

  // Notes the start and starts the pass timer. Any thread; call once. The timer holds the object weakly
  // when it is owned by a shared_ptr, so a released transcript stops its passes.
  void spust();
  // Appends 48 kHz mono samples of one track (0 the microphone, 1 the computer's sound) starting `cas`
  // seconds after the start of the recording. Any thread; the samples are copied during the call.
  void pridej(int stopa, double cas, const float* vzorky, int64_t pocet);
  // Cancels the timer and queues the last pass behind any pass in progress, then the end (further
  // samples are ignored, the buffers released) and naKonec. Returns at once. Any thread; once.
  void dokonci();
  // Blocks until everything queued on the transcript's queue before this call has run. Any thread but
  // the transcript's queue (tests and the self-test wait for a pass or the end with it).
  void pockej() const;

  // ---- the owner's steps of the transcript's queue (sys::VlastnikVlaken); any thread but the queue ----
  std::string nazevVlastnika() const override { return "živý přepis"; }
  // Samples are ignored, the pass timer is cancelled and the queue closed: what is queued (a last pass
  // dokonci() queued already) still runs, nothing queued later does.
  void zastavPrijem() override;
  // A pass in progress ends after the segment it transcribes (its remaining audio stays untranscribed).
  void pozadejZastaveni() override;
  bool pockej(Hodiny::time_point termin) override;

  bool konec() const;                 // the last pass is done. Any thread.
  std::vector<Mereni> mereni() const;  // any thread
  std::vector<std::string> radky() const;  // the file lines written so far, oldest first. Any thread.
  const std::filesystem::path& cil() const { return cil_; }
  const std::filesystem::path& nahravka() const { return nahravka_; }

  // ---- process-wide settings ----
  // The pass interval (60 s); the self-tests shorten it.
  static void nastavInterval(double sekund);
  static double interval();

  // ---- speech segments (16 kHz mono unless stated otherwise); pure, any thread ----
  // The 48 taps of the low-pass filter for decimation by 3 (cut-off at 7/48 of the input rate).
  static const std::array<float, 48>& filtr();
  // The factor that brings speech to a common level: 0.05 ÷ the mean RMS of the loudest 30 % of the
  // 100 ms blocks, limited to 0.3…16; 1 for less than 1,600 samples or near silence.
  static float zesileni(const float* vzorky, int64_t pocet);
  static float zesileni(const std::vector<float>& v) { return zesileni(v.data(), static_cast<int64_t>(v.size())); }
  // The centre of the quietest 300 ms window (50 ms steps) within [u.od, u.do_), raised to at least
  // u.od + 1 and limited to the length; u.do_ when no window fits.
  static int64_t ticho(const float* vzorky, int64_t pocet, Usek u);
  // Segments of at most 20 s cut at the quietest 300 ms between 15 and 20 s. Unless `posledni`, a tail
  // under 1 s gives nothing and a longer tail is cut at its quietest point in its last 8 s: what follows
  // the last segment is left for the caller's next call.
  static std::vector<Usek> rozdel(const float* vzorky, int64_t pocet, bool posledni);
  static std::vector<Usek> rozdel(const std::vector<float>& v, bool posledni) {
    return rozdel(v.data(), static_cast<int64_t>(v.size()), posledni);
  }
  // Transcribes one segment with the engine of `prepisovac` (a segment under 1 s is padded with silence): the
  // word groups as (start, text), or one result at 0 for text without word times. Nothing when the engine
  // failed ("živý přepis: Parakeet selhal (…)" is logged) or there is no engine owner.
  // Blocking: a worker thread, never the main thread.
  static std::optional<std::vector<VysledekUseku>> prepis(const std::vector<float>& vzorky, Prepisovac* prepisovac);
  // Words grouped into phrases (see SkladaniSlov).
  static std::vector<SkupinaSlov> skupinySlov(const std::vector<SlovoSCasem>& slova);

  // "**[MM:SS]** text": whole minutes (not wrapped at 60) and seconds, negative times as 0.
  static std::string radekSouboru(double t, const std::string& text);
  // The whole file: "## Přepis", an empty line, the lines separated by empty lines, a final line feed.
  static std::string textSouboru(const std::vector<std::string>& radky);

 private:
  struct Stopa {
    std::vector<float> surove;
    int64_t suroveOd = 0;
    std::vector<float> historie = std::vector<float>(47, 0.0f);
    std::vector<float> s16;
    int64_t s16Od = 0;
    bool dostal = false;
  };

  void kolo(bool posledni);
  void zpracuj(const std::vector<int>& aktivni, int64_t doX, bool posledni);
  void prevzorkuj();
  std::vector<float> smichej(const std::vector<int>& aktivni, int64_t od, int64_t do_);

  std::filesystem::path cil_;
  std::filesystem::path nahravka_;
  Zavislosti z_;
  mutable std::mutex zamek_;      // guards stopy_, konec_ and what the accessors read
  std::array<Stopa, 2> stopy_;    // guarded by zamek_
  bool konec_ = false;            // guarded by zamek_
  bool dokoncuje_ = false;        // guarded by zamek_: dokonci() was called
  bool prijima_ = true;           // guarded by zamek_: zastavPrijem() was not called
  std::vector<Mereni> mereni_;    // guarded by zamek_
  std::vector<std::string> radky_;  // guarded by zamek_; appended on the queue
  // Queue only:
  bool bezi_ = false;
  bool bezMotoru_ = false;  // the engine can never run with this build: passes drop the audio
  int64_t hotovo_ = 0;
  std::function<void()> zrusCasovac_;  // guarded by zamek_
  std::chrono::system_clock::time_point zacatek_;
  std::unique_ptr<sys::Fronta> vlakno_;
};

}  // namespace tyrka
