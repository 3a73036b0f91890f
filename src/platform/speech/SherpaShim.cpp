#include "platform/speech/SherpaShim.h"

#include "platform/speech/SherpaC.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tyrka::sherpa {

struct Shim::Funkce {
  c::FVytvor vytvor = nullptr;
  c::FZrus zrus = nullptr;  // resolved, never called: a recogniser lives as long as the process
  c::FProud proud = nullptr;
  c::FZrusProud zrusProud = nullptr;
  c::FZvuk zvuk = nullptr;
  c::FDekoduj dekoduj = nullptr;
  c::FVysledek vysledek = nullptr;
  c::FZrusVysledek zrusVysledek = nullptr;
};

KonfiguraceRozpoznavace::KonfiguraceRozpoznavace() : konfigurace(std::make_unique<c::SherpaOnnxOfflineRecognizerConfig>()) {
  std::memset(konfigurace.get(), 0, sizeof(c::SherpaOnnxOfflineRecognizerConfig));
}
KonfiguraceRozpoznavace::~KonfiguraceRozpoznavace() = default;

std::unique_ptr<KonfiguraceRozpoznavace> sestavKonfiguraci(const std::string& slozkaModelu, int32_t vlakna) {
  auto k = std::make_unique<KonfiguraceRozpoznavace>();
  k->encoder = slozkaModelu + "/encoder.onnx";
  k->decoder = slozkaModelu + "/decoder.onnx";
  k->joiner = slozkaModelu + "/joiner.onnx";
  k->tokens = slozkaModelu + "/tokens.txt";
  c::SherpaOnnxOfflineRecognizerConfig& konf = *k->konfigurace;
  konf.feat_config.sample_rate = 16000;
  konf.feat_config.feature_dim = 80;
  konf.model_config.transducer.encoder = k->encoder.c_str();
  konf.model_config.transducer.decoder = k->decoder.c_str();
  konf.model_config.transducer.joiner = k->joiner.c_str();
  konf.model_config.tokens = k->tokens.c_str();
  konf.model_config.num_threads = vlakna;
  konf.model_config.provider = "cpu";
  konf.model_config.model_type = "nemo_transducer";
  konf.decoding_method = "greedy_search";
  return k;
}

Shim::Shim() : f_(std::make_unique<Funkce>()) {}
Shim::~Shim() = default;

Shim& Shim::sdileny() {
  static Shim* shim = new Shim();  // never destroyed: worker threads may still use it at exit
  return *shim;
}

void Shim::nastavChybu(const char* format, const char* hodnota) {
  std::snprintf(chyba_, sizeof chyba_, format, hodnota ? hodnota : "");
}

int Shim::nactiKnihovnu(const char* slozka) {
  if (knihovna_) return 0;
  const std::string cesta = std::string(slozka ? slozka : "") + "/" + kSouborKnihovny;
  void* h = dlopen(cesta.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    nastavChybu("dlopen: %s", dlerror());
    return 1;
  }
  void* body[8];
  for (int i = 0; i < 8; ++i) {
    body[i] = dlsym(h, kVstupniBody[i]);
    if (!body[i]) {
      nastavChybu("chybí %s", kVstupniBody[i]);
      dlclose(h);
      return 2;
    }
  }
  f_->vytvor = reinterpret_cast<c::FVytvor>(body[0]);
  f_->zrus = reinterpret_cast<c::FZrus>(body[1]);
  f_->proud = reinterpret_cast<c::FProud>(body[2]);
  f_->zrusProud = reinterpret_cast<c::FZrusProud>(body[3]);
  f_->zvuk = reinterpret_cast<c::FZvuk>(body[4]);
  f_->dekoduj = reinterpret_cast<c::FDekoduj>(body[5]);
  f_->vysledek = reinterpret_cast<c::FVysledek>(body[6]);
  f_->zrusVysledek = reinterpret_cast<c::FZrusVysledek>(body[7]);
  knihovna_ = h;  // only once every entry point was found
  return 0;
}

void* Shim::vytvor(const char* slozkaModelu, int32_t vlakna) {
  if (!knihovna_) {
    nastavChybu("%s", "knihovna není načtená");
    return nullptr;
  }
  const std::string slozka = slozkaModelu ? slozkaModelu : "";
  auto k = sestavKonfiguraci(slozka, vlakna);
  const c::SherpaOnnxOfflineRecognizer* r = f_->vytvor(k->konfigurace.get());
  if (!r) {
    nastavChybu("rozpoznávač se nevytvořil (model %s)", slozka.c_str());
    return nullptr;
  }
  return const_cast<c::SherpaOnnxOfflineRecognizer*>(r);
}

template <class F>
bool Shim::dekoduj(void* rozpoznavac, const float* vzorky, int32_t pocet, F&& prevezmi) {
  if (!rozpoznavac || !knihovna_) return false;
  auto* rec = static_cast<const c::SherpaOnnxOfflineRecognizer*>(rozpoznavac);
  const c::SherpaOnnxOfflineStream* proud = f_->proud(rec);
  if (!proud) {
    nastavChybu("%s", "proud se nevytvořil");
    return false;
  }
  f_->zvuk(proud, 16000, vzorky, pocet);
  f_->dekoduj(rec, proud);
  const c::SherpaOnnxOfflineRecognizerResult* v = f_->vysledek(proud);
  prevezmi(v);
  if (v) f_->zrusVysledek(v);
  f_->zrusProud(proud);
  return true;
}

char* Shim::prepis(void* rozpoznavac, const float* vzorky, int32_t pocet) {
  char* text = nullptr;
  const bool ok = dekoduj(rozpoznavac, vzorky, pocet, [&](const c::SherpaOnnxOfflineRecognizerResult* v) {
    text = strdup(v && v->text ? v->text : "");
  });
  return ok ? text : nullptr;
}

std::unique_ptr<TokenyPrepisu> Shim::prepisSCasy(void* rozpoznavac, const float* vzorky, int32_t pocet) {
  auto vysledek = std::make_unique<TokenyPrepisu>();
  const bool ok = dekoduj(rozpoznavac, vzorky, pocet, [&](const c::SherpaOnnxOfflineRecognizerResult* v) {
    if (!v) return;
    if (v->text) vysledek->text = v->text;
    // No tokens is an empty list of timings; tokens without their times are timings that are missing.
    vysledek->maCasy = v->count <= 0 || v->timestamps != nullptr;
    if (v->count > 0 && v->tokens_arr) {
      for (int32_t i = 0; i < v->count; ++i) vysledek->tokeny.emplace_back(v->tokens_arr[i] ? v->tokens_arr[i] : "");
      if (v->timestamps) vysledek->casy_s.assign(v->timestamps, v->timestamps + v->count);
    }
  });
  if (!ok) return nullptr;
  return vysledek;
}

}  // namespace tyrka::sherpa

extern "C" {
int zrm_sherpa_nacti_knihovnu(const char* slozka) { return tyrka::sherpa::Shim::sdileny().nactiKnihovnu(slozka); }
void* zrm_sherpa_vytvor(const char* slozkaModelu, int32_t vlakna) {
  return tyrka::sherpa::Shim::sdileny().vytvor(slozkaModelu, vlakna);
}
char* zrm_sherpa_prepis(void* rozpoznavac, const float* vzorky, int32_t pocet) {
  return tyrka::sherpa::Shim::sdileny().prepis(rozpoznavac, vzorky, pocet);
}
void zrm_sherpa_uvolni_text(char* text) { std::free(text); }
const char* zrm_sherpa_chyba(void) { return tyrka::sherpa::Shim::sdileny().chyba(); }
}
