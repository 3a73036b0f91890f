#pragma once
// The shim in front of the run-time speech library (sherpa-onnx C API): the library is never linked,
// it is opened at run time from a folder with dlopen, and the program talks to it through five plain
// functions (plus a pair that also returns token timings, for transcripts with word times).
//
//   zrm_sherpa_nacti_knihovnu(folder)   0 loaded (also when already loaded); 1 cannot open ("dlopen: …");
//                                       2 an entry point is missing ("chybí <name>"), library closed again
//   zrm_sherpa_vytvor(model, threads)   recogniser or null ("knihovna není načtená" /
//                                       "rozpoznávač se nevytvořil (model <folder>)")
//   zrm_sherpa_prepis(rec, samples, n)  new UTF-8 text (possibly empty) or null ("proud se nevytvořil");
//                                       a null recogniser or no library gives null, error text untouched
//   zrm_sherpa_uvolni_text(text)        frees a text from zrm_sherpa_prepis
//   zrm_sherpa_chyba()                  the last error text
//
// The shim's state is not locked: its owner calls it from one serial queue only. `Shim` holds that
// state; the C functions use one shared instance, tests make their own.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tyrka::sherpa {

namespace c {
struct SherpaOnnxOfflineRecognizerConfig;
}

// The library's file name inside its folder.
inline constexpr const char* kSouborKnihovny = "libsherpa-onnx-c-api.so";
// The entry points, in the order they are resolved.
inline constexpr const char* kVstupniBody[8] = {
    "SherpaOnnxCreateOfflineRecognizer", "SherpaOnnxDestroyOfflineRecognizer",
    "SherpaOnnxCreateOfflineStream",     "SherpaOnnxDestroyOfflineStream",
    "SherpaOnnxAcceptWaveformOffline",   "SherpaOnnxDecodeOfflineStream",
    "SherpaOnnxGetOfflineStreamResult",  "SherpaOnnxDestroyOfflineRecognizerResult"};

// The recogniser configuration the shim passes, with the path texts it points into (kept alive together).
struct KonfiguraceRozpoznavace {
  KonfiguraceRozpoznavace();
  ~KonfiguraceRozpoznavace();
  KonfiguraceRozpoznavace(const KonfiguraceRozpoznavace&) = delete;
  KonfiguraceRozpoznavace& operator=(const KonfiguraceRozpoznavace&) = delete;

  std::string encoder, decoder, joiner, tokens;
  std::unique_ptr<c::SherpaOnnxOfflineRecognizerConfig> konfigurace;
};

// Zeroed, then: 16 kHz and 80 features; the NeMo transducer files "<folder>/encoder.onnx",
// "decoder.onnx", "joiner.onnx" and "tokens.txt"; `vlakna` threads; provider "cpu", model type
// "nemo_transducer", greedy search. Nothing else (no debug output, no language model, no hot words).
std::unique_ptr<KonfiguraceRozpoznavace> sestavKonfiguraci(const std::string& slozkaModelu, int32_t vlakna);

// A transcription with the token timings the library gives (empty when the model gives none).
struct TokenyPrepisu {
  std::string text;
  std::vector<std::string> tokeny;
  std::vector<float> casy_s;  // start of each token, seconds from the first sample
  bool maCasy = false;        // the library gave a timing list (possibly empty); false: none at all
};

class Shim final {
 public:
  Shim();
  // A loaded library stays loaded for the life of the process (recognisers may still point into it).
  ~Shim();
  Shim(const Shim&) = delete;
  Shim& operator=(const Shim&) = delete;

  // The instance behind the C functions.
  static Shim& sdileny();

  int nactiKnihovnu(const char* slozka);
  void* vytvor(const char* slozkaModelu, int32_t vlakna);
  char* prepis(void* rozpoznavac, const float* vzorky, int32_t pocet);
  // Like prepis, with the token timings; nothing where prepis gives null.
  std::unique_ptr<TokenyPrepisu> prepisSCasy(void* rozpoznavac, const float* vzorky, int32_t pocet);
  const char* chyba() const { return chyba_; }
  bool jeNactena() const { return knihovna_ != nullptr; }

 private:
  struct Funkce;
  void nastavChybu(const char* format, const char* hodnota);
  // Runs the stream steps; calls `prevezmi` with the result (may be null) before it is destroyed.
  template <class F>
  bool dekoduj(void* rozpoznavac, const float* vzorky, int32_t pocet, F&& prevezmi);

  void* knihovna_ = nullptr;
  std::unique_ptr<Funkce> f_;
  char chyba_[512] = {};
};

}  // namespace tyrka::sherpa

extern "C" {
int zrm_sherpa_nacti_knihovnu(const char* slozka);
void* zrm_sherpa_vytvor(const char* slozkaModelu, int32_t vlakna);
char* zrm_sherpa_prepis(void* rozpoznavac, const float* vzorky, int32_t pocet);
void zrm_sherpa_uvolni_text(char* text);
const char* zrm_sherpa_chyba(void);
}
