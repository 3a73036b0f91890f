#pragma once
// The local dictation engine over the run-time speech library (sherpa-onnx, opened through our shim): an
// offline NeMo transducer over the Czech-capable parakeet model (version 3, int8, per-channel), whose
// four files are downloaded once into the user's data folder and verified by SHA-256.
//
// Callers: test maKnihovny(), call priprav() once (it loads the library and the model, downloading
// what is missing), then prepis() per dictation. jePripraven() only tells whether the recogniser exists.
// Every call into the library runs on the serial queue "sherpa-diktat"; downloads and hashing run in the
// preparing caller's thread. Errors: ChybaDiktatu ("sherpa", 1) with the Czech text, or the platform's.
//
// The engine is an owner of its queue's thread (sys::VlastnikVlaken): whoever makes it (the application's
// core, the command line's transcript) stops it; a call after zastavPrijem() fails with "aplikace končí".
// A call inside the library is never cut off: the wait ends when the take it transcribes is done.

#include "platform/sys/Zivotnost.h"
#include "speech/JednoNacteni.h"
#include "speech/ModelSherpa.h"
#include "speech/PrepisSCasy.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tyrka {

namespace sherpa {
class Shim;
}
namespace sys {
class Fronta;
}

class SherpaDiktat final : public sys::VlastnikVlaken {
 public:
  struct Volby {
    std::filesystem::path slozkaKnihoven;
    std::filesystem::path slozkaModelu;
    std::string zdrojModelu;            // empty: the build names no model host
    std::vector<SouborModelu> tabulka;  // empty: the build names no model
    std::function<void(std::chrono::seconds)> cekej;  // waits between download tries; default sleeps
    sherpa::Shim* shim = nullptr;       // default: the process's one shim
    unsigned procesory = 0;             // 0: the machine's count
    // The clock a failed preparation is remembered on (10 minutes); default: the steady clock.
    std::function<std::chrono::steady_clock::time_point()> hodiny;
  };

  // The locations below, the build's model table and the defaults.
  static Volby vychoziVolby();
  explicit SherpaDiktat(Volby volby);
  // Closes the queue and joins its thread (a call in progress finishes first).
  ~SherpaDiktat() override;
  SherpaDiktat(const SherpaDiktat&) = delete;
  SherpaDiktat& operator=(const SherpaDiktat&) = delete;

  // "ZRM_SHERPA_LIB" when set, else "Contents/Frameworks/sherpa-onnx" of the bundle the program runs from.
  static std::filesystem::path slozkaKnihoven();
  // "ZRM_SHERPA_MODEL" when set, else "ZRMTyrka/model/parakeet-v3-int8-perchannel" in the user's data
  // folder ($XDG_DATA_HOME, else ".local/share" in the home folder).
  static std::filesystem::path slozkaModelu();
  // https://<host>/model/parakeet-v3-int8/perchannel/ with the host of the build's default service address
  // (never the ZRM_SERVER setting). Empty when that address has no host.
  static std::string zdrojModelu();
  // "libsherpa-onnx-c-api.so" exists in slozkaKnihoven(); loads nothing. Any thread.
  static bool maKnihovny();

  // The same test for this engine's own library folder.
  bool maKnihovnyZde() const;
  // Why priprav() cannot succeed on this computer (no library, the build names no model), as priprav()
  // would fail; nothing when it may (downloads and loading can still fail). Loads nothing. Any thread.
  std::optional<std::string> proCoNelzePripravit() const;
  // Loads once; concurrent callers share one preparation; a failed one is forgotten, so the next call
  // tries again. Blocking: a worker thread, never the main thread.
  void priprav();
  // The recogniser exists (read under the engine's lock; starts nothing). Any thread.
  bool jePripraven() const;
  // 16 kHz mono samples → trimmed text. Fails with "model ještě není načtený" before priprav() succeeded.
  // Blocking (waits its turn on the engine's queue).
  std::string prepis(const std::vector<float>& vzorky);
  // The same with word times, for transcripts.
  PrepisSCasy prepisSCasy(const std::vector<float>& vzorky);

  // ---- the owner's steps (sys::VlastnikVlaken); any thread but the engine's queue ----
  std::string nazevVlastnika() const override { return "motor přepisu řeči"; }
  void zastavPrijem() override;
  void pozadejZastaveni() override;
  bool pockej(Hodiny::time_point termin) override;

  // The thread count of the recogniser: processors, at least 1, at most 4.
  static int pocetVlaken(unsigned procesory);

 private:
  void* pripravTed();
  void* rozpoznavac() const;
  // Runs `prace` on the engine's queue and waits; a closed queue fails with "aplikace končí".
  void naFronte(const std::function<void()>& prace);

  Volby volby_;
  sherpa::Shim* shim_;
  std::unique_ptr<sys::Fronta> fronta_;
  // The recogniser once prepared (never released), and the one preparation callers share.
  rec::JednoNacteni<void*> priprava_;
};

}  // namespace tyrka
