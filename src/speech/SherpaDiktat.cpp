/*
 * Runs the sherpa-onnx library for dictation and for transcripts with word times. Preparation
 * checks that the files can be had, gets the model, loads the library and creates a recogniser,
 * which priprava_ keeps. Both transcribing methods only fetch that recogniser and throw when it is
 * absent, so priprav must have succeeded first. Calls that load the library, create the recogniser
 * or transcribe go through the one queue fronta_, and the caller waits there for the result.
 */
#include "speech/SherpaDiktat.h"

#include "base/Sluzba.h"
#include "platform/speech/SherpaShim.h"
#include "platform/sys/Cesty.h"
#include "platform/sys/Fronta.h"
#include "platform/sys/Log.h"
#include "speech/ChybaDiktatu.h"
#include "speech/Text.h"

#include <QUrl>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <system_error>
#include <thread>

namespace tyrka {
namespace fs = std::filesystem;

namespace {

fs::path cestaSpustitelneho() {
  std::error_code ec;
  auto p = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : p;
}

// "https://host[:port]" of an address, or empty.
std::string hostAdresy(const std::string& adresa) {
  const QUrl u(QString::fromStdString(adresa));
  if (!u.isValid() || u.host().isEmpty()) return {};
  std::string s = u.scheme().toStdString() + "://" + u.host(QUrl::FullyEncoded).toStdString();
  if (u.port() > 0) s += ":" + std::to_string(u.port());
  return s;
}

}  // namespace

fs::path SherpaDiktat::slozkaKnihoven() {
  if (const char* p = std::getenv("ZRM_SHERPA_LIB")) return fs::path(p);
  // Contents/MacOS/ZRMTyrka → Contents/Frameworks/sherpa-onnx
  const fs::path exe = cestaSpustitelneho();
  return exe.parent_path().parent_path() / "Frameworks" / "sherpa-onnx";
}

fs::path SherpaDiktat::slozkaModelu() {
  if (const char* p = std::getenv("ZRM_SHERPA_MODEL")) return fs::path(p);
  fs::path data;
  // A relative XDG_DATA_HOME is ignored, so that the model's place does not depend on the working
  // folder.
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && fs::path(x).is_absolute())
    data = x;
  else
    data = sys::domovskaSlozka() / ".local" / "share";
  return data / "ZRMTyrka" / "model" / "parakeet-v3-int8-perchannel";
}

// Only scheme, host and port of the server address are used; a path in it is dropped. An address
// without a host gives an empty source, which proCoNelzePripravit reports as a build without a
// model.
std::string SherpaDiktat::zdrojModelu() {
  const std::string host = hostAdresy(std::string(vychoziServerTyrky()));
  if (host.empty()) return {};
  return host + "/model/parakeet-v3-int8/perchannel/";
}

bool SherpaDiktat::maKnihovny() {
  std::error_code ec;
  // With the error code a folder that cannot be examined counts as a missing library instead of
  // throwing.
  return fs::exists(slozkaKnihoven() / sherpa::kSouborKnihovny, ec);
}

SherpaDiktat::Volby SherpaDiktat::vychoziVolby() {
  // The values go by position and must follow the order of the fields in Volby. The null shim
  // selects the shared one and 0 processors means asking the system.
  return Volby{slozkaKnihoven(), slozkaModelu(), zdrojModelu(), tabulkaModeluSestaveni(), {}, nullptr, 0, {}};
}

// The later initialisers read volby_, because the parameter has been moved from by then.
SherpaDiktat::SherpaDiktat(Volby volby)
    : volby_(std::move(volby)),
      shim_(volby_.shim ? volby_.shim : &sherpa::Shim::sdileny()),
      fronta_(std::make_unique<sys::Fronta>("sherpa-diktat")),
      priprava_(rec::JednoNacteni<void*>::kOdstup, volby_.hodiny) {}

SherpaDiktat::~SherpaDiktat() = default;

void SherpaDiktat::zastavPrijem() { fronta_->zastavPrijem(); }

void SherpaDiktat::pozadejZastaveni() { fronta_->pozadejZastaveni(); }

bool SherpaDiktat::pockej(Hodiny::time_point termin) { return fronta_->pockej(termin); }

// Blocks until the work has run, which is why callers may capture their locals by reference. A
// closed queue becomes an ordinary dictation error.
void SherpaDiktat::naFronte(const std::function<void()>& prace) {
  try {
    fronta_->sync(prace);
  } catch (const sys::FrontaZavrena&) {
    throw chybaSherpa("aplikace končí");
  }
}

bool SherpaDiktat::maKnihovnyZde() const {
  std::error_code ec;
  return fs::exists(volby_.slozkaKnihoven / sherpa::kSouborKnihovny, ec);
}

// hardware_concurrency may answer 0, which becomes 1 thread; 16 processors give 4.
int SherpaDiktat::pocetVlaken(unsigned procesory) { return static_cast<int>(std::clamp(procesory, 1u, 4u)); }

bool SherpaDiktat::jePripraven() const { return rozpoznavac() != nullptr; }

void* SherpaDiktat::rozpoznavac() const { return priprava_.hotove().value_or(nullptr); }

void SherpaDiktat::priprav() {
  priprava_.ziskej([this] { return pripravTed(); });
}

std::optional<std::string> SherpaDiktat::proCoNelzePripravit() const {
  if (!maKnihovnyZde()) return "v appce chybí knihovny sherpa-onnx";
  if (volby_.tabulka.empty() || volby_.zdrojModelu.empty())
    return "toto sestavení nemá model pro přepis řeči";
  return std::nullopt;
}

void* SherpaDiktat::pripravTed() {
  // Lasting obstacles are tested first, so no model is downloaded for a library that is not there.
  if (const auto proc = proCoNelzePripravit()) throw chybaSherpa(*proc);
  stahniModel({volby_.slozkaModelu, volby_.zdrojModelu, volby_.tabulka, volby_.cekej});

  const auto start = std::chrono::steady_clock::now();
  const int vlakna = pocetVlaken(volby_.procesory ? volby_.procesory : std::thread::hardware_concurrency());
  void* r = nullptr;
  std::string chyba;
  naFronte([&] {
    if (shim_->nactiKnihovnu(volby_.slozkaKnihoven.c_str()) == 0)
      r = shim_->vytvor(volby_.slozkaModelu.c_str(), vlakna);
    // Read within the same job, so that the message belongs to this call; it covers a library that
    // did not load as well as a recogniser that was not created.
    if (!r) chyba = shim_->chyba();
  });
  if (!r) throw chybaSherpa(chyba);
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  zapisDoLogu("diktování: sherpa-onnx načten za " + rec::desetinne(s, 1) + " s (" + std::to_string(vlakna) +
              " vlákna)");
  return r;
}

std::string SherpaDiktat::prepis(const std::vector<float>& vzorky) {
  void* r = rozpoznavac();
  if (!r) throw chybaSherpa("model ještě není načtený");
  // The shim takes the count as a 32-bit number; at 16 kHz that is reached after about 37 hours.
  if (vzorky.size() > static_cast<std::size_t>(INT32_MAX)) throw chybaSherpa("nahrávka je na přepis příliš dlouhá");
  char* text = nullptr;
  std::string chyba;
  naFronte([&] {
    text = shim_->prepis(r, vzorky.data(), static_cast<int32_t>(vzorky.size()));
    if (!text) chyba = shim_->chyba();
  });
  if (!text) throw chybaSherpa(chyba);
  // Copied before the release, since the shim's buffer must not be read after it.
  std::string vysledek = rec::orizni(text);
  zrm_sherpa_uvolni_text(text);
  return vysledek;
}

PrepisSCasy SherpaDiktat::prepisSCasy(const std::vector<float>& vzorky) {
  void* r = rozpoznavac();
  if (!r) throw chybaSherpa("model ještě není načtený");
  if (vzorky.size() > static_cast<std::size_t>(INT32_MAX)) throw chybaSherpa("nahrávka je na přepis příliš dlouhá");
  std::unique_ptr<sherpa::TokenyPrepisu> t;
  std::string chyba;
  naFronte([&] {
    t = shim_->prepisSCasy(r, vzorky.data(), static_cast<int32_t>(vzorky.size()));
    if (!t) chyba = shim_->chyba();
  });
  if (!t) throw chybaSherpa(chyba);
  PrepisSCasy p;
  p.text = rec::orizni(t->text);
  // Word times count from the first sample passed in, and the length given here includes any
  // padding: 24000 samples are 1.5 s.
  p.slova = slovaZTokenu(t->tokeny, t->casy_s, static_cast<double>(vzorky.size()) / 16000.0);
  // Set when the engine gave no times, so that a caller can tell this from a result without words;
  // frazeProudu then puts the text aside.
  p.bezCasu = !t->maCasy;
  return p;
}

}  // namespace tyrka
