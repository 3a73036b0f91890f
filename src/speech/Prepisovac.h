#pragma once
// Turns the samples of one dictation (16 kHz, mono, float) into text, choosing among the local engine
// (the run-time speech library), the on-device engine, the service's "api/diktat" and, last, the system
// recogniser. It also owns the one shared on-device engine that the live transcript, the uploader,
// live cleaning and the self-tests use through pripravParakeet().
//
// The application makes one Prepisovac at launch and hands it to every user. Every operation blocks
// and is meant for worker threads, never the main thread; any number of threads may call at once.
//
// Engine names of prepisDiktat: "-" (too short, nothing ran), "sherpa", "parakeet", "server",
// "server (Mac se připravuje)", "server (Mac pomalý)", "server (Mac selhal)", "apple (nouze)".

#include "base/Sluzba.h"
#include "base/Nastaveni.h"
#include "platform/sys/Vlakna.h"
#include "platform/sys/Zivotnost.h"
#include "speech/JednoNacteni.h"
#include "speech/PrepisSCasy.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <future>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace tyrka {

class SherpaDiktat;

// The local dictation engine over the run-time library (SherpaDiktat in the program).
class MotorDiktatu {
 public:
  virtual ~MotorDiktatu() = default;
  virtual bool maKnihovny() const = 0;                               // its library file is present
  virtual void priprav() = 0;                                        // loads once; blocking; throws
  virtual bool jePripraven() const = 0;                              // loaded (starts nothing)
  // Why a preparation can never succeed here (no library in the bundle, no model in this build), in Czech
  // for the user; nothing when it could: its files are present or can be fetched (starts nothing). Any thread.
  virtual std::optional<std::string> proCoNelzePripravit() const {
    if (maKnihovny()) return std::nullopt;
    return std::string("v appce chybí knihovny sherpa-onnx");
  }
  bool lzePripravit() const { return !proCoNelzePripravit(); }
  virtual std::string prepis(const std::vector<float>& vzorky) = 0;  // trimmed text; blocking; throws
};

// The shared on-device engine: 16 kHz mono samples in, text and word times out. Blocking, any thread.
class MotorZarizeni {
 public:
  virtual ~MotorZarizeni() = default;
  virtual PrepisSCasy prepis(const std::vector<float>& vzorky) = 0;
};

struct VysledekDiktatu {
  std::string text;
  std::string motor;  // engine name, logged by the caller
  bool operator==(const VysledekDiktatu&) const = default;
};

// Whether the local engine is the run-time library (its file is present). The mode is the setting
// prepisDiktovani() of base/Nastaveni.h. Any thread.
bool mistniMotorJeSherpa();

// As an owner of threads (sys::VlastnikVlaken) it stops its background transcriptions and preparations, and
// the speech engine when it made that engine itself (the application's core makes the engine, hands it in and
// stops it after this).
class Prepisovac final : public sys::VlastnikVlaken {
 public:
  struct Zavislosti {
    // The speech engine over the run-time library; default: one of its own over the default locations.
    std::shared_ptr<SherpaDiktat> motor{};
    std::shared_ptr<MotorDiktatu> sherpa{};  // default: `motor`
    // Loads (downloading when missing) the on-device engine; default: over the same library and model, or
    // the stand-in that "ZRM_TEST_MOTOR" names (speech/TestovaciMotor.h).
    std::function<std::shared_ptr<MotorZarizeni>()> nactiZarizeni{};
    std::function<std::optional<std::string>()> token{};  // default: sluzba.token (none: never signed in)
    std::function<std::string()> server{};                // default: sluzba.adresa
    std::function<PrepisDiktovani()> rezim{};             // default: the setting
    // The race's wait: true when the time passed, false when the stop came first. Default: a real wait.
    std::function<bool(std::stop_token, std::chrono::duration<double>)> cekej{};
    std::function<bool()> systemJdePouzit{};                                  // default: AppleDiktat
    std::function<std::string(const std::vector<float>&)> systemPrepis{};    // default: AppleDiktat
    // The clock a failed load of the on-device engine is remembered on (10 minutes); default: steady clock.
    std::function<std::chrono::steady_clock::time_point()> hodiny{};
    // The service of the server transcription.
    SluzbaTyrky sluzba{};
  };

  Prepisovac();
  explicit Prepisovac(Zavislosti zavislosti);
  // Waits for the local transcriptions and preparations still running in the background.
  ~Prepisovac() override;
  Prepisovac(const Prepisovac&) = delete;
  Prepisovac& operator=(const Prepisovac&) = delete;

  // The speech engine this object transcribes with (given or its own). Any thread.
  const std::shared_ptr<SherpaDiktat>& motor() const { return z_.motor; }

  // ---- the owner's steps (sys::VlastnikVlaken) ----
  std::string nazevVlastnika() const override { return "přepis řeči"; }
  // No background work starts any more: a dictation that needs it fails at once instead of waiting.
  void zastavPrijem() override;
  // Background work is asked to stop (a transcription inside the engine finishes its take).
  void pozadejZastaveni() override;
  bool pockej(Hodiny::time_point termin) override;

  // The shared on-device engine, loaded on first use; concurrent callers wait for the same load. A
  // failed load answers every call for 10 minutes with its error; the first call after that loads anew.
  std::shared_ptr<MotorZarizeni> pripravParakeet();
  // On-device transcription: input under one second is padded with silence to 16,000 samples.
  std::string prepisBalikem(const std::vector<float>& vzorky);
  std::string prepisFluid(const std::vector<float>& vzorky) { return prepisBalikem(vzorky); }
  // Local engine: the run-time library when its file is present, else the on-device engine. When the library
  // fails, a different on-device engine (the caller's loader, the test stand-in) takes over; the default
  // on-device engine is that same library, so its error is passed on instead of running it again.
  VysledekDiktatu prepisMistne(const std::vector<float>& vzorky);
  // The engine choice of one dictation by the setting "prepisDiktovani".
  VysledekDiktatu prepisDiktat(const std::vector<float>& vzorky);
  // Why no engine could transcribe a dictation now (the local engine cannot be prepared and the service is
  // out of the mode's reach or without a login), in Czech for the user; nothing when one could. Starts and
  // loads nothing: a few file tests, quick enough for the main thread. Any thread.
  std::optional<std::string> nelzeDiktovat();
  // Why the on-device engine (the live transcript's) can never run with this build, in Czech; nothing when
  // it may (its files present or fetchable, a caller's own engine, the test stand-in). Starts and loads
  // nothing. Any thread.
  std::optional<std::string> proCoNelzeMistne();
  // The service's "api/diktat". Throws ChybaDiktatu ("tyrka" 3 without token, 4 for an unusable answer),
  // net::ChybaSite without an answer, nlohmann::json::parse_error for a body that is not JSON.
  std::string prepisCloudem(const std::vector<float>& vzorky);

  // The request body: 16-bit 16 kHz mono WAV, samples limited to −1…1, × 32767, truncated toward zero.
  static std::string wavData(const std::vector<float>& vzorky);
  // The race limit: max(2, 3·n/16000) s; the service's time-out: min(60, 8 + 0.5·n/16000) s.
  static double limitZavodu_s(std::size_t vzorku);
  static double casovyLimitServeru_s(std::size_t vzorku);
  // Fewer samples than this (a third of a second) are not transcribed.
  static constexpr std::size_t kNejmeneVzorku = 5334;

 private:
  using Vzorky = std::shared_ptr<const std::vector<float>>;
  VysledekDiktatu zavod(const Vzorky& vzorky, double limit_s, bool server);
  std::string prepisCloudem(const std::vector<float>& vzorky, std::stop_token zastaveni);
  bool mistniPripraven();
  bool mistniLzePouzit();  // the local engine could be prepared (or the caller supplied its own)
  // Runs work on a thread of its own, joined at the latest by the destructor; false (nothing runs) once the
  // object takes no more work.
  bool naPozadi(std::function<void()> prace);

  Zavislosti z_;
  bool vlastniZarizeni_ = false;  // the caller supplied the on-device engine's loader
  rec::JednoNacteni<std::shared_ptr<MotorZarizeni>> asr_;  // the shared on-device engine
  bool vlastniMotor_ = false;  // the engine was made here and is stopped with this object
  sys::Vlakna pozadi_{"přepis řeči"};  // last: joined before the rest goes
};

}  // namespace tyrka
