// A stand-in for libsherpa-onnx-c-api.so built by the tests: the eight entry points record their calls
// and the configuration they receive, and answer as the test sets them up (falesna_* functions).
// Built twice: complete, and with FALESNA_BEZ_VYSLEDKU without SherpaOnnxGetOfflineStreamResult.

#include "platform/speech/SherpaC.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

using namespace tyrka::sherpa::c;

namespace {

// The falesna_* functions write the settings here, the entry points read them and add what they
// received. The initial values describe a plain success: a recogniser, a stream and a result with
// text but no tokens.
struct Stav {
  std::mutex mutex;
  std::string zaznam;       // calls, each followed by ';'
  std::string konfigurace;  // the last configuration received, as text
  std::string text = "ahoj svete";
  bool maText = true;
  bool odmitnout = false, bezProudu = false, bezVysledku = false;
  bool bezCasu = false;  // tokens without their timing list
  std::vector<std::string> tokeny;
  std::vector<float> casy;
  // Backing array for tokens_arr. It points into the strings of tokeny, so it holds only until
  // that list changes, and it is rebuilt for each result.
  std::vector<const char*> ukazatele;
  // -1 means that no audio has arrived yet, which keeps it apart from a call with 0 samples.
  int prijatoVzorku = -1, frekvence = -1;
  float prvniVzorek = 0;
};

Stav& stav() {
  static Stav s;
  return s;
}

// Takes no lock itself: SherpaOnnxCreateOfflineRecognizer calls it while holding the mutex, and
// std::mutex must not be locked twice by one thread.
void zapis(const std::string& volani) { stav().zaznam += volani + ";"; }

// Null prints as a bare null and an empty string as a pair of quotes, so a comparison of the text
// tells the two apart.
std::string t(const char* s) { return s ? std::string("\"") + s + "\"" : "null"; }

// Only the addresses matter: they serve as the opaque handles given to the caller, and nothing
// reads the numbers.
int rozpoznavac = 1, proud = 2;
#ifndef FALESNA_BEZ_VYSLEDKU
// One result serves all calls, so a pointer handed out earlier shows the newest content, and
// destroying a result has nothing to free.
SherpaOnnxOfflineRecognizerResult vysledek;
#endif

}  // namespace

extern "C" {

// Clears the call record along with the settings. A test that resets after creating its recogniser
// therefore expects a record starting with "proud;", not "vytvor;".
__attribute__((visibility("default"))) void falesna_vynuluj() {
  Stav& s = stav();
  std::lock_guard l(s.mutex);
  s.zaznam.clear();
  s.konfigurace.clear();
  s.text = "ahoj svete";
  s.maText = true;
  s.odmitnout = s.bezProudu = s.bezVysledku = s.bezCasu = false;
  s.tokeny.clear();
  s.casy.clear();
  s.prijatoVzorku = s.frekvence = -1;
}
// text null = a result without text
__attribute__((visibility("default"))) void falesna_nastav(const char* text, int odmitnout, int bezProudu,
                                                            int bezVysledku) {
  Stav& s = stav();
  std::lock_guard l(s.mutex);
  // The null is kept as a flag, because a std::string cannot hold it and must not be built from
  // it.
  s.maText = text != nullptr;
  s.text = text ? text : "";
  s.odmitnout = odmitnout;
  s.bezProudu = bezProudu;
  s.bezVysledku = bezVysledku;
}
// Adds to both lists at once, so index i is the same token in each of them.
__attribute__((visibility("default"))) void falesna_pridej_token(const char* token, float cas) {
  Stav& s = stav();
  std::lock_guard l(s.mutex);
  s.tokeny.emplace_back(token);
  s.casy.push_back(cas);
}
// Hides the timings from the next result without deleting them, so they can be switched on again.
__attribute__((visibility("default"))) void falesna_bez_casu(int bez) { stav().bezCasu = bez; }
// The pointer leads into the live string and may dangle after the next recorded call; the caller
// has to copy the text at once.
__attribute__((visibility("default"))) const char* falesna_zaznam() { return stav().zaznam.c_str(); }
__attribute__((visibility("default"))) const char* falesna_konfigurace() { return stav().konfigurace.c_str(); }
__attribute__((visibility("default"))) int falesna_prijato_vzorku() { return stav().prijatoVzorku; }
__attribute__((visibility("default"))) int falesna_frekvence() { return stav().frekvence; }

__attribute__((visibility("default"))) const SherpaOnnxOfflineRecognizer* SherpaOnnxCreateOfflineRecognizer(
    const SherpaOnnxOfflineRecognizerConfig* k) {
  Stav& s = stav();
  std::lock_guard l(s.mutex);
  zapis("vytvor");
  const auto& m = k->model_config;
  // Every field we know by name, then whether any other byte is set.
  SherpaOnnxOfflineRecognizerConfig zbytek;
  // A byte copy also carries padding, which the scan below reads too. What remains non-zero after
  // the known fields are cleared was set by the caller elsewhere: debug = 1, for instance, gives
  // "ostatni=nenulove".
  std::memcpy(&zbytek, k, sizeof zbytek);
  zbytek.feat_config = {};
  zbytek.model_config.transducer = {};
  zbytek.model_config.tokens = nullptr;
  zbytek.model_config.num_threads = 0;
  zbytek.model_config.provider = nullptr;
  zbytek.model_config.model_type = nullptr;
  zbytek.decoding_method = nullptr;
  const auto* bajty = reinterpret_cast<const unsigned char*>(&zbytek);
  bool jinak = false;
  for (std::size_t i = 0; i < sizeof zbytek; ++i) jinak = jinak || bajty[i] != 0;
  // Stored before the refusal is decided, so a test can read the configuration of a refused
  // recogniser as well.
  s.konfigurace = "sample_rate=" + std::to_string(k->feat_config.sample_rate) +
                  " feature_dim=" + std::to_string(k->feat_config.feature_dim) +
                  " encoder=" + t(m.transducer.encoder) + " decoder=" + t(m.transducer.decoder) +
                  " joiner=" + t(m.transducer.joiner) + " tokens=" + t(m.tokens) +
                  " num_threads=" + std::to_string(m.num_threads) + " provider=" + t(m.provider) +
                  " model_type=" + t(m.model_type) + " decoding_method=" + t(k->decoding_method) +
                  " ostatni=" + (jinak ? "nenulove" : "nulove");
  return s.odmitnout ? nullptr : reinterpret_cast<const SherpaOnnxOfflineRecognizer*>(&rozpoznavac);
}
__attribute__((visibility("default"))) void SherpaOnnxDestroyOfflineRecognizer(const SherpaOnnxOfflineRecognizer*) {
  zapis("zrus");
}
__attribute__((visibility("default"))) const SherpaOnnxOfflineStream* SherpaOnnxCreateOfflineStream(
    const SherpaOnnxOfflineRecognizer* r) {
  // A handle other than the one given out shows up in the record as "proud(cizi)", and a test
  // comparing the record fails on it.
  zapis(r == reinterpret_cast<const SherpaOnnxOfflineRecognizer*>(&rozpoznavac) ? "proud" : "proud(cizi)");
  return stav().bezProudu ? nullptr : reinterpret_cast<const SherpaOnnxOfflineStream*>(&proud);
}
__attribute__((visibility("default"))) void SherpaOnnxDestroyOfflineStream(const SherpaOnnxOfflineStream*) {
  zapis("zrus_proud");
}
__attribute__((visibility("default"))) void SherpaOnnxAcceptWaveformOffline(const SherpaOnnxOfflineStream*,
                                                                             int32_t frekvence, const float* v,
                                                                             int32_t n) {
  zapis("zvuk");
  stav().frekvence = frekvence;
  stav().prijatoVzorku = n;
  // With no samples v is not read, so it may be null then.
  stav().prvniVzorek = n > 0 ? v[0] : 0;
}
__attribute__((visibility("default"))) void SherpaOnnxDecodeOfflineStream(const SherpaOnnxOfflineRecognizer*,
                                                                           const SherpaOnnxOfflineStream*) {
  zapis("dekoduj");
}
#ifndef FALESNA_BEZ_VYSLEDKU
__attribute__((visibility("default"))) const SherpaOnnxOfflineRecognizerResult* SherpaOnnxGetOfflineStreamResult(
    const SherpaOnnxOfflineStream*) {
  zapis("vysledek");
  Stav& s = stav();
  // The call is already recorded here, so a missing result leaves "vysledek;" with no
  // "zrus_vysledek;" after it when the caller rightly has nothing to destroy.
  if (s.bezVysledku) return nullptr;
  // Starts from zeros so that no field of the previous result survives.
  vysledek = {};
  vysledek.text = s.maText ? s.text.c_str() : nullptr;
  s.ukazatele.clear();
  for (const auto& tk : s.tokeny) s.ukazatele.push_back(tk.c_str());
  vysledek.count = static_cast<int32_t>(s.tokeny.size());
  // data() of an empty vector may be non-null, hence the explicit null for no tokens.
  vysledek.tokens_arr = s.ukazatele.empty() ? nullptr : s.ukazatele.data();
  // Null both when there are no tokens and when timings are switched off; only count tells these
  // cases apart.
  vysledek.timestamps = s.casy.empty() || s.bezCasu ? nullptr : s.casy.data();
  return &vysledek;
}
#endif
__attribute__((visibility("default"))) void SherpaOnnxDestroyOfflineRecognizerResult(
    const SherpaOnnxOfflineRecognizerResult*) {
  zapis("zrus_vysledek");
}
}
