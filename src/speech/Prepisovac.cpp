/*
 * Picks an engine for one dictation, runs it and falls back to another when it fails. prepisDiktat
 * reads the login and the mode, then takes the local path, the server path or the race of both in
 * zavod. The local path tries the run-time library first and the shared on-device engine second.
 * In the race a background job and a delayed server thread report into one state under a mutex,
 * and the first outcome stored there decides. The constructor fills in the engines and functions
 * the caller left out, so the methods call them through z_ without asking who supplied them.
 */
#include "speech/Prepisovac.h"

#include "base/Sluzba.h"
#include "platform/net/Http.h"
#include "platform/sys/Log.h"
#include "speech/AppleDiktat.h"
#include "speech/ChybaDiktatu.h"
#include "speech/SherpaDiktat.h"
#include "speech/TestovaciMotor.h"
#include "speech/Text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tyrka {

namespace {

// Lets a SherpaDiktat serve as the local dictation engine. The library test asks this engine's own
// folder, not the default one that mistniMotorJeSherpa looks in.
class SherpaJakoMotor final : public MotorDiktatu {
 public:
  explicit SherpaJakoMotor(std::shared_ptr<SherpaDiktat> m) : m_(std::move(m)) {}
  bool maKnihovny() const override { return m_->maKnihovnyZde(); }
  void priprav() override { m_->priprav(); }
  bool jePripraven() const override { return m_->jePripraven(); }
  std::optional<std::string> proCoNelzePripravit() const override { return m_->proCoNelzePripravit(); }
  std::string prepis(const std::vector<float>& v) override { return m_->prepis(v); }

 private:
  std::shared_ptr<SherpaDiktat> m_;
};

// The on-device engine on Linux: the same library and model as dictation, with word times.
class ZarizeniNaSherpe final : public MotorZarizeni {
 public:
  explicit ZarizeniNaSherpe(std::shared_ptr<SherpaDiktat> m) : m_(std::move(m)) {}
  PrepisSCasy prepis(const std::vector<float>& v) override { return m_->prepisSCasy(v); }

 private:
  std::shared_ptr<SherpaDiktat> m_;
};

// Pads a copy, so the caller's recording keeps its own length for the server and the system
// recogniser.
std::vector<float> naSekundu(const std::vector<float>& v) {
  std::vector<float> s = v;
  if (s.size() < 16000) s.resize(16000, 0.0f);
  return s;
}

// Lowest byte first, as WAV wants it: 16000 is 0x3E80 and is written as 80 3E 00 00.
void pridej32(std::string& s, std::uint32_t x) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((x >> (8 * i)) & 0xFF));
}
void pridej16(std::string& s, std::uint16_t x) {
  s.push_back(static_cast<char>(x & 0xFF));
  s.push_back(static_cast<char>(x >> 8));
}

// Nothing notifies the condition and its predicate stays false, so only the time or the stop ends
// the wait. wait_for returns false in both cases; the second test tells them apart and gives true
// only for time that passed without a stop.
bool pockejDoopravdy(std::stop_token stop, std::chrono::duration<double> doba) {
  std::mutex m;
  std::condition_variable_any cv;
  std::unique_lock l(m);
  return !cv.wait_for(l, stop, doba, [] { return false; }) && !stop.stop_requested();
}

}  // namespace

bool mistniMotorJeSherpa() { return SherpaDiktat::maKnihovny(); }

Prepisovac::Prepisovac() : Prepisovac(Zavislosti{}) {}

// vlastniZarizeni_ is taken before the body fills in a default loader; read later, it would be
// true for every object.
Prepisovac::Prepisovac(Zavislosti z)
    : z_(std::move(z)),
      vlastniZarizeni_(static_cast<bool>(z_.nactiZarizeni)),
      asr_(rec::JednoNacteni<std::shared_ptr<MotorZarizeni>>::kOdstup, z_.hodiny) {
  // An engine is made only when a default below needs it. A caller who gives both sherpa and
  // nactiZarizeni without an engine leaves z_.motor empty, and vlastniMotor_ then stays false,
  // which keeps the stopping steps away from the null pointer.
  if (!z_.motor && (!z_.sherpa || !z_.nactiZarizeni)) {
    z_.motor = std::make_shared<SherpaDiktat>(SherpaDiktat::vychoziVolby());
    vlastniMotor_ = true;
  }
  if (!z_.sherpa) z_.sherpa = std::make_shared<SherpaJakoMotor>(z_.motor);
  if (!z_.nactiZarizeni)
    z_.nactiZarizeni = [motor = z_.motor]() -> std::shared_ptr<MotorZarizeni> {
      if (auto zastupce = TestovaciMotor::zProstredi()) return zastupce;
      motor->priprav();
      return std::make_shared<ZarizeniNaSherpe>(motor);
    };
  if (!z_.token) z_.token = [sluzba = z_.sluzba] { return sluzba.tokenTed(); };
  if (!z_.server) z_.server = [adresa = z_.sluzba.adresa] { return adresa; };
  if (!z_.rezim) z_.rezim = [] { return prepisDiktovani(); };
  if (!z_.cekej) z_.cekej = pockejDoopravdy;
  if (!z_.systemJdePouzit) z_.systemJdePouzit = [] { return AppleDiktat::jdePouzit(); };
  if (!z_.systemPrepis) z_.systemPrepis = [](const std::vector<float>& v) { return AppleDiktat::prepisNahrane(v); };
}

// pozadi_ (the last member) goes first: it stops taking work, asks its jobs to stop and joins them (a local
// transcription ends with its take: the engine is never cut off mid-call); an engine made here goes after it.
Prepisovac::~Prepisovac() = default;

// An engine handed in by the caller is left running here, because its owner stops it.
void Prepisovac::zastavPrijem() {
  pozadi_.zastavPrijem();
  if (vlastniMotor_) z_.motor->zastavPrijem();
}

void Prepisovac::pozadejZastaveni() {
  pozadi_.pozadejZastaveni();
  if (vlastniMotor_) z_.motor->pozadejZastaveni();
}

// The first result is kept and tested last, so the engine gets its wait even when the background
// work missed the deadline.
bool Prepisovac::pockej(Hodiny::time_point termin) {
  const bool pozadi = pozadi_.pockej(termin);
  return (!vlastniMotor_ || z_.motor->pockej(termin)) && pozadi;
}

// Errors of the work end here, so work whose failure matters must store it itself, as the job in
// zavod does.
bool Prepisovac::naPozadi(std::function<void()> prace) {
  return pozadi_.spust("přepis na pozadí", [prace = std::move(prace)](std::stop_token) {
    try {
      prace();
    } catch (...) {
    }
  });
}

// 5 s of sound (80000 samples) give the local engine 15 s; half a second would give 1.5 s and is
// raised to 2 s.
double Prepisovac::limitZavodu_s(std::size_t n) { return std::max(2.0, 3.0 * static_cast<double>(n) / 16000.0); }

// 10 s of sound allow 13 s; the cap of 60 s is reached at 104 s of sound.
double Prepisovac::casovyLimitServeru_s(std::size_t n) {
  return std::min(60.0, 8.0 + 0.5 * static_cast<double>(n) / 16000.0);
}

// Both lengths in the header follow from the sample count: one second makes 32000 bytes of data, a
// RIFF length of 32036 and a string of 32044 bytes.
std::string Prepisovac::wavData(const std::vector<float>& vzorky) {
  const auto n = static_cast<std::uint32_t>(vzorky.size());
  std::string s;
  s.reserve(44 + 2 * vzorky.size());
  s += "RIFF";
  pridej32(s, 36 + 2 * n);
  s += "WAVEfmt ";
  // The format block has 16 bytes: PCM, one channel, 16000 samples and therefore 32000 bytes a
  // second, 2 bytes a frame, 16 bits a sample.
  pridej32(s, 16);
  pridej16(s, 1);
  pridej16(s, 1);
  pridej32(s, 16000);
  pridej32(s, 32000);
  pridej16(s, 2);
  pridej16(s, 16);
  s += "data";
  pridej32(s, 2 * n);
  for (float x : vzorky) {
    // A sample that is not a number (a broken block) is written as silence.
    const float omezeny = std::isnan(x) ? 0.0f : std::clamp(x, -1.0f, 1.0f);
    // Goes through the signed type first, because converting a negative float straight to an
    // unsigned one is undefined. 0.5 gives 16383 and -1 gives -32767.
    pridej16(s, static_cast<std::uint16_t>(static_cast<std::int16_t>(omezeny * 32767.0f)));
  }
  return s;
}

std::shared_ptr<MotorZarizeni> Prepisovac::pripravParakeet() { return asr_.ziskej(z_.nactiZarizeni); }

std::string Prepisovac::prepisBalikem(const std::vector<float>& vzorky) {
  auto m = pripravParakeet();
  return rec::orizni(m->prepis(naSekundu(vzorky)).text);
}

VysledekDiktatu Prepisovac::prepisMistne(const std::vector<float>& vzorky) {
  if (!z_.sherpa->maKnihovny()) return {prepisBalikem(vzorky), "parakeet"};
  try {
    // Loading stands inside the try, so a library that cannot be loaded is handled like one that
    // fails while transcribing.
    z_.sherpa->priprav();
    return {rec::orizni(z_.sherpa->prepis(naSekundu(vzorky))), "sherpa"};
  } catch (const std::exception& e) {
    if (!vlastniZarizeni_ && !TestovaciMotor::zProstredi()) throw;
    zapisDoLogu(std::string("diktování: sherpa selhala (") + e.what() + "), přepisuje parakeet");
  }
  return {prepisBalikem(vzorky), "parakeet"};
}

// Asks about the engine that prepisMistne would try first, and starts no load.
bool Prepisovac::mistniPripraven() {
  if (z_.sherpa->maKnihovny()) return z_.sherpa->jePripraven();
  return asr_.hotove().has_value();
}

bool Prepisovac::mistniLzePouzit() {
  if (vlastniZarizeni_ || z_.sherpa->lzePripravit()) return true;
  return TestovaciMotor::zProstredi() != nullptr;
}

std::optional<std::string> Prepisovac::proCoNelzeMistne() {
  if (vlastniZarizeni_ || TestovaciMotor::zProstredi()) return std::nullopt;
  return z_.sherpa->proCoNelzePripravit();
}

std::optional<std::string> Prepisovac::nelzeDiktovat() {
  if (mistniLzePouzit()) return std::nullopt;
  const PrepisDiktovani rezim = z_.rezim();
  const bool server = z_.token().has_value();
  if (rezim != PrepisDiktovani::pocitac && server) return std::nullopt;
  if (rezim == PrepisDiktovani::automaticky && z_.systemJdePouzit()) return std::nullopt;
  // The cause as it stands (a build without a model, a bundle without the library): it does not pass.
  const std::string proc = z_.sherpa->proCoNelzePripravit().value_or("tento počítač přepisovat neumí");
  // A login gets this far only in the mode pocitac, since the other modes have returned above;
  // hence the advice to choose the server.
  if (server) return "Přepis je nastavený jen na tento počítač, ale " + proc + ". Zvol přepis na serveru.";
  return "Na tomto počítači přepis nejde (" + proc + ") a přepis na serveru chce přihlášení. Přihlas se (menu týrky).";
}

VysledekDiktatu Prepisovac::prepisDiktat(const std::vector<float>& vzorky) {
  const std::size_t n = vzorky.size();
  if (n < kNejmeneVzorku) return {"", "-"};
  // Login and mode are read once, so a change of setting midway does not mix two paths.
  // prepisCloudem still reads the token anew and throws if it has gone.
  const bool server = z_.token().has_value();
  const PrepisDiktovani rezim = z_.rezim();
  if (rezim == PrepisDiktovani::pocitac) return prepisMistne(vzorky);
  if (rezim == PrepisDiktovani::server) {
    if (!server) return prepisMistne(vzorky);
    try {
      return {prepisCloudem(vzorky), "server"};
    } catch (const std::exception& e) {
      zapisDoLogu(std::string("diktování: server selhal (") + e.what() + "), přepisuje Mac");
    }
    return prepisMistne(vzorky);
  }

  const double limit = limitZavodu_s(n);
  // Shared ownership, because the local job may still read the samples after the server has won
  // and this call has returned.
  auto sdilene = std::make_shared<const std::vector<float>>(vzorky);
  // While the local engine loads in the background, the server is asked at once. If it fails, the
  // race below follows, and its local side has to wait for the load.
  if (server && !mistniPripraven()) {
    auto motor = z_.sherpa;
    if (motor->maKnihovny())
      naPozadi([motor] { motor->priprav(); });
    else
      naPozadi([this] { pripravParakeet(); });
    try {
      return {prepisCloudem(vzorky), "server (Mac se připravuje)"};
    } catch (const std::exception& e) {
      zapisDoLogu(std::string("diktování: server selhal (") + e.what() + "), čekám na Mac");
    }
  }
  std::exception_ptr chybaZavodu;
  try {
    return zavod(sdilene, limit, server);
  } catch (const std::exception& e) {
    zapisDoLogu(std::string("diktování: Mac selhal (") + e.what() + ")");
    // Kept for the end: when the later fallbacks give nothing either, the caller gets the error of
    // the race and not theirs.
    chybaZavodu = std::current_exception();
  }
  if (server) {
    try {
      return {prepisCloudem(vzorky), "server (Mac selhal)"};
    } catch (const std::exception&) {
    }
  }
  if (z_.systemJdePouzit()) {
    std::string text = z_.systemPrepis(vzorky);
    // An empty text from the system recogniser counts as a failure.
    if (!text.empty()) return {text, "apple (nouze)"};
  }
  std::rethrow_exception(chybaZavodu);
}

VysledekDiktatu Prepisovac::zavod(const Vzorky& vzorky, double limit_s, bool server) {
  struct Stav {
    std::mutex m;
    std::condition_variable cv;
    std::optional<VysledekDiktatu> vitez;
    std::exception_ptr chybaMistni;
  };
  // On the heap and shared, because the local job may outlive this call and still write its result
  // here.
  auto stav = std::make_shared<Stav>();
  // The local transcription is never interrupted; when the service wins its result is dropped.
  const bool bezi = naPozadi([this, vzorky, stav] {
    try {
      VysledekDiktatu v = prepisMistne(*vzorky);
      std::lock_guard l(stav->m);
      if (!stav->vitez && !stav->chybaMistni) stav->vitez = std::move(v);
    } catch (...) {
      std::lock_guard l(stav->m);
      if (!stav->vitez) stav->chybaMistni = std::current_exception();
    }
    stav->cv.notify_all();
  });
  // The wait below relies on the local job to report an outcome; without that job a failed server
  // request would leave it waiting forever.
  if (!bezi) throw std::runtime_error("přepis končí s aplikací");

  std::jthread zavodnikServeru;
  if (server) {
    zavodnikServeru = std::jthread([this, vzorky, stav, limit_s](std::stop_token stop) {
      // The server gets its chance only after the limit. If the local engine finishes earlier, the
      // stop ends this wait and no request is sent.
      if (!z_.cekej(stop, std::chrono::duration<double>(limit_s)) || stop.stop_requested()) return;
      zapisDoLogu("diktování: Mac nestihl " + rec::desetinne(limit_s, 1) + " s, zkouším i server");
      try {
        std::string text = prepisCloudem(*vzorky, stop);
        std::lock_guard l(stav->m);
        // A text that comes after the local engine's failure is dropped, since that error has
        // already settled the race; prepisDiktat then asks the server again.
        if (!stav->vitez && !stav->chybaMistni) stav->vitez = VysledekDiktatu{std::move(text), "server (Mac pomalý)"};
      } catch (...) {
        // The service yields nothing; the local engine still decides.
      }
      stav->cv.notify_all();
    });
  }
  std::unique_lock l(stav->m);
  // Has no time limit of its own: the local job stores either a text or an error, whatever it
  // throws.
  stav->cv.wait(l, [&] { return stav->vitez || stav->chybaMistni; });
  std::optional<VysledekDiktatu> vitez = stav->vitez;
  std::exception_ptr chyba = stav->chybaMistni;
  // The lock must be released before the join, because the server thread takes the same mutex to
  // store its text; joining with it held could block both for good.
  l.unlock();
  if (zavodnikServeru.joinable()) {
    zavodnikServeru.request_stop();
    zavodnikServeru.join();
  }
  if (vitez) return *vitez;
  std::rethrow_exception(chyba);
}

std::string Prepisovac::prepisCloudem(const std::vector<float>& vzorky) { return prepisCloudem(vzorky, {}); }

std::string Prepisovac::prepisCloudem(const std::vector<float>& vzorky, std::stop_token zastaveni) {
  const std::optional<std::string> token = z_.token();
  if (!token) throw ChybaDiktatu("tyrka", 3, "diktování přes server: chybí přihlášení");
  net::Pozadavek p = pozadavekTyrky(net::pripojCestu(z_.server(), "api/diktat"), casovyLimitServeru_s(vzorky.size()));
  p.metoda = net::Metoda::post;
  p.nastavHlavicku("Authorization", "Bearer " + *token);
  p.nastavHlavicku("Content-Type", "audio/wav");
  p.telo = wavData(vzorky);
  const net::Odpoved odp = net::proved(p, zastaveni);
  // The status is tested before parsing, so an error page is reported with its HTTP status and not
  // as broken JSON.
  if (odp.stav != 200)
    throw ChybaDiktatu("tyrka", 4, "diktování přes server: nepoužitelná odpověď (HTTP " + std::to_string(odp.stav) + ")");
  const nlohmann::json j = nlohmann::json::parse(odp.telo);
  if (!j.is_object() || !j.contains("text") || !j["text"].is_string())
    throw ChybaDiktatu("tyrka", 4, "diktování přes server: odpověď bez textu");
  return rec::orizni(j["text"].get<std::string>());
}

}  // namespace tyrka
