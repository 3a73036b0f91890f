#include "speech/ZivyPrepis.h"

#include "platform/dsp/Vektory.h"
#include "platform/sys/AtomickyZapis.h"
#include "platform/sys/Fronta.h"
#include "platform/sys/HlavniVlakno.h"
#include "platform/sys/Log.h"
#include "platform/sys/Vlakna.h"
#include "speech/Prepisovac.h"

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

namespace tyrka {

namespace fs = std::filesystem;

namespace {

constexpr int64_t kPoslednyNejmene = 8000;   // 0.5 s: less new audio at the stop is not transcribed
constexpr int64_t kKoloNejmene = 240000;     // 15 s: less new audio waits for a later pass
constexpr int64_t kNejvicZa = 80000;         // 5 s: how far a lagging track may hold the others back
constexpr int64_t kMezeraNejvic = 28800000;  // 600 s at 48 kHz: a later block is dropped
constexpr double kCasNejvic_s = 43200;       // 12 h
constexpr float kTicho = 0.002f;             // RMS of a segment not worth recognising
constexpr int64_t kBlokDuckingu = 320;       // 20 ms

// Process-wide settings.
std::atomic<double> delkaKola{60.0};

double cpuProcesu() {
  rusage r{};
  ::getrusage(RUSAGE_SELF, &r);
  return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
         static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

float rms(const float* x, int64_t n) {
  return n > 0 ? std::sqrt(dsp::sumaCtvercu(x, n) / static_cast<float>(n)) : 0.0f;
}

}  // namespace

// ---- process-wide settings -------------------------------------------------------------------------------

void ZivyPrepis::nastavInterval(double sekund) {
  if (std::isfinite(sekund) && sekund > 0) delkaKola.store(sekund);
}

double ZivyPrepis::interval() { return delkaKola.load(); }

// ---- life --------------------------------------------------------------------------------------------------

ZivyPrepis::ZivyPrepis(fs::path cil, fs::path nahravka) : ZivyPrepis(std::move(cil), std::move(nahravka), {}) {}

ZivyPrepis::ZivyPrepis(fs::path cil, fs::path nahravka, Zavislosti z)
    : cil_(std::move(cil)),
      nahravka_(std::move(nahravka)),
      z_(std::move(z)),
      vlakno_(std::make_unique<sys::Fronta>("zivy-prepis")) {
  if (!z_.ted) z_.ted = [] { return std::chrono::system_clock::now(); };
  if (!z_.cpu_s) z_.cpu_s = cpuProcesu;
  if (!z_.casovac) {
    sys::Fronta* fronta = vlakno_.get();
    z_.casovac = [fronta](std::chrono::duration<double> interval, std::function<void()> tik) {
      auto polozka = fronta->opakuj(std::chrono::duration_cast<std::chrono::nanoseconds>(interval), std::move(tik));
      return std::function<void()>([polozka] { polozka->zrus(); });
    };
  }
  zacatek_ = z_.ted();
  std::error_code ec;
  fs::remove(cil_, ec);
}

ZivyPrepis::~ZivyPrepis() {
  std::function<void()> zrus;
  {
    std::lock_guard l(zamek_);
    zrus = std::move(zrusCasovac_);
  }
  if (zrus) zrus();
  if (vlakno_ && vlakno_->jsemNaFronte()) {
    // The last reference went with work on our own queue (the last pass held it): a queue cannot join
    // itself, so it is closed on the main thread once that work has returned (nothing is queued after the
    // last pass).
    sys::naHlavnimVlakne([f = std::shared_ptr<sys::Fronta>(std::move(vlakno_))] {});
  } else {
    vlakno_.reset();  // runs what is queued, then joins
  }
}

void ZivyPrepis::spust() {
  zacatek_ = z_.ted();
  // Queued work holds the transcript weakly when it is shared, so a released transcript stops its passes;
  // otherwise the destructor cancels the timer and drains the queue before anything is released.
  std::weak_ptr<ZivyPrepis> slaby = weak_from_this();
  const bool sdileny = !slaby.expired();
  sys::Fronta* fronta = vlakno_.get();
  auto tik = [this, slaby, sdileny, fronta] {
    fronta->async([this, slaby, sdileny] {
      std::shared_ptr<ZivyPrepis> drzeni;
      if (sdileny && !(drzeni = slaby.lock())) return;
      kolo(false);
    });
  };
  // A build without a model (or a bundle without the library) can never transcribe: the transcript says so
  // once, in its file where the user reads it, and its passes drop the audio instead of failing each time.
  fronta->async([this, slaby, sdileny] {
    std::shared_ptr<ZivyPrepis> drzeni;
    if (sdileny && !(drzeni = slaby.lock())) return;
    const auto proc = z_.prepisovac ? z_.prepisovac->proCoNelzeMistne() : std::nullopt;
    if (!proc) return;
    bezMotoru_ = true;
    zapisDoLogu("živý přepis: nepřepisuje, " + *proc);
    try {
      sys::zapisAtomicky(cil_, textSouboru({"_Živý přepis tu není: " + *proc + "._"}));
    } catch (...) {
      // The log line stays; the recording goes on.
    }
  });
  auto zrus = z_.casovac(std::chrono::duration<double>(interval()), std::move(tik));
  std::lock_guard l(zamek_);
  if (dokoncuje_ || !prijima_) {
    if (zrus) zrus();
    return;
  }
  zrusCasovac_ = std::move(zrus);
}

void ZivyPrepis::dokonci() {
  std::function<void()> zrus;
  {
    std::lock_guard l(zamek_);
    if (dokoncuje_) return;
    dokoncuje_ = true;
    zrus = std::move(zrusCasovac_);
  }
  if (zrus) zrus();
  // The last pass keeps the transcript alive until it is written: the recorder lets go of it at the stop.
  std::shared_ptr<ZivyPrepis> drzeni = weak_from_this().lock();
  vlakno_->async([this, drzeni]() mutable {
    kolo(true);
    {
      std::lock_guard l(zamek_);
      konec_ = true;
      stopy_ = {};
    }
    if (naKonec) naKonec();
    drzeni.reset();
  });
}

void ZivyPrepis::pockej() const { vlakno_->pockej(); }

void ZivyPrepis::zastavPrijem() {
  std::function<void()> zrus;
  {
    std::lock_guard l(zamek_);
    prijima_ = false;
    zrus = std::move(zrusCasovac_);
  }
  if (zrus) zrus();
  vlakno_->zastavPrijem();
}

void ZivyPrepis::pozadejZastaveni() { vlakno_->pozadejZastaveni(); }

bool ZivyPrepis::pockej(Hodiny::time_point termin) { return vlakno_->pockej(termin); }

bool ZivyPrepis::konec() const {
  std::lock_guard l(zamek_);
  return konec_;
}

std::vector<ZivyPrepis::Mereni> ZivyPrepis::mereni() const {
  std::lock_guard l(zamek_);
  return mereni_;
}

std::vector<std::string> ZivyPrepis::radky() const {
  std::lock_guard l(zamek_);
  return radky_;
}

// ---- samples in --------------------------------------------------------------------------------------------

void ZivyPrepis::pridej(int stopa, double cas, const float* vzorky, int64_t pocet) {
  if (stopa < 0 || stopa > 1 || vzorky == nullptr || pocet <= 0 || !std::isfinite(cas) || cas >= kCasNejvic_s)
    return;
  std::lock_guard l(zamek_);
  if (konec_ || !prijima_) return;
  Stopa& s = stopy_[static_cast<std::size_t>(stopa)];
  s.dostal = true;
  const int64_t p = std::llround(cas * 48000.0);
  const int64_t e = s.suroveOd + static_cast<int64_t>(s.surove.size());
  if (p > e) {
    const int64_t mezera = p - e;
    if (mezera >= kMezeraNejvic) return;
    s.surove.insert(s.surove.end(), static_cast<std::size_t>(mezera), 0.0f);
    s.surove.insert(s.surove.end(), vzorky, vzorky + pocet);
    return;
  }
  const int64_t preskoc = e - p;
  if (preskoc >= pocet) return;
  s.surove.insert(s.surove.end(), vzorky + preskoc, vzorky + pocet);
}

// ---- a pass ------------------------------------------------------------------------------------------------

void ZivyPrepis::prevzorkuj() {
  const auto& taps = filtr();
  for (Stopa& s : stopy_) {
    // The samples leave the lock at once; only they are decimated, so capture never waits for the filter.
    std::vector<float> vstup;
    int64_t od = 0;
    {
      std::lock_guard l(zamek_);
      const int64_t n = static_cast<int64_t>(s.surove.size()) / 3;
      if (n == 0) continue;
      od = s.suroveOd;
      vstup.reserve(47 + static_cast<std::size_t>(3 * n));
      vstup = s.historie;
      vstup.insert(vstup.end(), s.surove.begin(), s.surove.begin() + 3 * n);
      s.surove.erase(s.surove.begin(), s.surove.begin() + 3 * n);
      s.suroveOd += 3 * n;
    }
    const int64_t n = (static_cast<int64_t>(vstup.size()) - 47) / 3;
    std::vector<float> ven(static_cast<std::size_t>(n));
    for (int64_t k = 0; k < n; ++k) {
      const float* c = vstup.data() + 3 * k;
      float a = 0.0f;
      for (std::size_t j = 0; j < 48; ++j) a += c[j] * taps[j];
      ven[static_cast<std::size_t>(k)] = a;
    }
    // s16 and historie belong to the queue.
    s.historie.assign(vstup.end() - 47, vstup.end());
    if (s.s16.empty()) s.s16Od = od / 3;
    s.s16.insert(s.s16.end(), ven.begin(), ven.end());
  }
}

std::vector<float> ZivyPrepis::smichej(const std::vector<int>& aktivni, int64_t od, int64_t do_) {
  const int64_t n = std::max<int64_t>(0, do_ - od);
  std::array<std::vector<float>, 2> buf{std::vector<float>(static_cast<std::size_t>(n), 0.0f),
                                        std::vector<float>(static_cast<std::size_t>(n), 0.0f)};
  for (int i : aktivni) {
    const Stopa& s = stopy_[static_cast<std::size_t>(i)];
    auto& b = buf[static_cast<std::size_t>(i)];
    const int64_t z = std::max(od, s.s16Od);
    const int64_t k = std::min(do_, s.s16Od + static_cast<int64_t>(s.s16.size()));
    if (k > z) std::copy(s.s16.begin() + (z - s.s16Od), s.s16.begin() + (k - s.s16Od), b.begin() + (z - od));
    dsp::vynasob(b.data(), n, zesileni(b));
  }
  if (aktivni.size() == 2 && n > 0) {
    // The far side speaking ducks the microphone, which would otherwise repeat it through the speakers.
    float g = 1.0f;
    int h = 0;
    auto& mic = buf[0];
    const auto& sys = buf[1];
    for (int64_t b = 0; b < n; b += kBlokDuckingu) {
      const int64_t m = std::min(kBlokDuckingu, n - b);
      const float S = rms(sys.data() + b, m);
      const float M = rms(mic.data() + b, m);
      float cil;
      if (S > 0.01f && S > 0.5f * M) {
        cil = 0.2f;
        h = 25;
      } else {
        cil = h >= 2 ? 0.2f : 1.0f;
        h = std::max(0, h - 1);
      }
      for (int64_t i = b; i < b + m; ++i) {
        g += (cil - g) * 0.01f;
        mic[static_cast<std::size_t>(i)] *= g;
      }
    }
  }
  std::vector<float> smes(static_cast<std::size_t>(n));
  for (std::size_t i = 0; i < smes.size(); ++i) smes[i] = std::clamp(buf[0][i] + buf[1][i], -1.0f, 1.0f);
  return smes;
}

void ZivyPrepis::kolo(bool posledni) {
  if (bezi_) return;
  bezi_ = true;
  struct Konec {
    bool& b;
    ~Konec() { b = false; }
  } konec{bezi_};

  prevzorkuj();
  std::error_code ec;
  if (!fs::exists(nahravka_, ec)) {
    // A discarded recording loses its live transcript.
    fs::remove(cil_, ec);
    return;
  }
  std::vector<int> aktivni;
  int64_t E = 0, F = 0;
  for (int i = 0; i < 2; ++i) {
    const Stopa& s = stopy_[static_cast<std::size_t>(i)];
    bool dostal;
    {
      std::lock_guard l(zamek_);
      dostal = s.dostal;
    }
    if (!dostal) continue;
    const int64_t k = s.s16Od + static_cast<int64_t>(s.s16.size());
    E = aktivni.empty() ? k : std::max(E, k);
    F = aktivni.empty() ? k : std::min(F, k);
    aktivni.push_back(i);
  }
  if (aktivni.empty()) return;
  if (bezMotoru_) {
    // Nothing will ever transcribe it: the audio goes, so a long meeting holds none.
    hotovo_ = E;
    for (Stopa& s : stopy_) {
      const int64_t pryc = std::clamp<int64_t>(hotovo_ - s.s16Od, 0, static_cast<int64_t>(s.s16.size()));
      s.s16.erase(s.s16.begin(), s.s16.begin() + pryc);
      s.s16Od += pryc;
    }
    return;
  }
  if (posledni) {
    if (E - hotovo_ >= kPoslednyNejmene) zpracuj(aktivni, E, true);
    return;
  }
  const int64_t X = std::max(F, E - kNejvicZa);
  if (X - hotovo_ < kKoloNejmene) return;
  if (z_.smiTed && !z_.smiTed()) return;  // the audio stays buffered for a later pass
  zpracuj(aktivni, X, false);
}

void ZivyPrepis::zpracuj(const std::vector<int>& aktivni, int64_t X, bool posledni) {
  const auto t0 = z_.ted();
  const double c0 = z_.cpu_s();
  const int64_t od = hotovo_;
  const std::vector<float> K = smichej(aktivni, od, X);
  std::vector<std::string> nove;
  std::vector<RadekPrepisu> zaznamy;
  for (const Usek& u : rozdel(K, posledni)) {
    if (!posledni && z_.smiTed && !z_.smiTed()) break;  // the rest waits for a later pass, with its own times
    if (sys::aktualniZastaveni().stop_requested()) break;  // the application ends
    const float* a = K.data() + u.od;
    const int64_t delka = u.do_ - u.od;
    if (rms(a, delka) > kTicho && z_.prepisovac) {
      if (auto vysledek = prepis(std::vector<float>(a, a + delka), z_.prepisovac.get())) {
        for (const auto& v : *vysledek) {
          const double t = v.od + static_cast<double>(u.od + od) / 16000.0;
          nove.push_back(radekSouboru(t, v.text));
          zaznamy.push_back({t, v.text});
        }
      }
    }
    hotovo_ = od + u.do_;  // consumed once, transcribed, silent or failed
  }
  if (hotovo_ != od) {
    Mereni m;
    m.zvuk = static_cast<double>(hotovo_ - od) / 16000.0;
    m.kdy = z_.ted();
    m.vypocet = std::chrono::duration<double>(m.kdy - t0).count();
    m.cpu = z_.cpu_s() - c0;
    m.hotovoDo = static_cast<double>(hotovo_) / 16000.0;
    std::lock_guard l(zamek_);
    mereni_.push_back(m);
  }
  for (Stopa& s : stopy_) {
    const int64_t pryc = std::clamp<int64_t>(hotovo_ - s.s16Od, 0, static_cast<int64_t>(s.s16.size()));
    s.s16.erase(s.s16.begin(), s.s16.begin() + pryc);
    s.s16Od += pryc;
  }
  if (nove.empty()) return;
  if (naRadky) naRadky(zaznamy);
  std::vector<std::string> vse;
  {
    std::lock_guard l(zamek_);
    radky_.insert(radky_.end(), nove.begin(), nove.end());
    vse = radky_;
  }
  try {
    sys::zapisAtomicky(cil_, textSouboru(vse));
  } catch (...) {
    // The next pass with lines writes the whole file again.
  }
}

}  // namespace tyrka
