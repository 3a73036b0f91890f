/*
 * Gathers one microphone take as 16 kHz mono samples and switches to the built-in microphone when
 * the first input proves useless. The capture callback converts each block, updates the level,
 * appends the samples and runs the silence watch, while a timer on the main thread checks for a
 * starved input. Both sides meet in one shared state, which callbacks and timers hold only weakly,
 * so late work finds it gone and does nothing. A switch replaces the source but keeps the samples
 * gathered so far.
 */
#include "speech/Diktovac.h"

#include "platform/audio/PevneBloky.h"
#include "platform/audio/PulseMikrofon.h"
#include "platform/media/Prevzorkovac.h"
#include "platform/sys/Log.h"
#include "speech/Pozdeji.h"
#include "speech/ChybaDiktatu.h"


#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>

namespace tyrka {

// State shared by the main thread and the capture callback: the samples need the lock, the
// counters and flags are atomic, and the owner pointer is used only in work run on the main
// thread.
struct Diktovac::Sdilene {
  std::mutex zamek;
  std::vector<float> vzorky;  // guarded by zamek
  std::atomic<bool> bezi{false};
  std::atomic<float> uroven{0.0f};
  std::atomic<long long> pocetOdStartu{0};
  std::atomic<float> spickaOdStartu{0.0f};
  // The choice of microphone for this take is settled: neither watch acts any more.
  std::atomic<bool> zalozniPouzit{false};
  // The owner, for work scheduled by the capture thread; cleared by the destructor on the main thread.
  Diktovac* vlastnik = nullptr;
};

namespace {

constexpr long long kTichoPo = 12799;     // more samples than this (0.8 s) end the silence watch
constexpr float kTicho = 0.0005f;
constexpr long long kHladovePo1s = 3999;  // at most this many samples in the first second: starved

media::ZvukovyBlok prvniKanal(const media::ZvukovyBlok& b) {
  if (b.kanaly <= 1) return b;
  std::vector<float> mono(static_cast<size_t>(b.snimku));
  for (int64_t i = 0; i < b.snimku; ++i) mono[static_cast<size_t>(i)] = b.vzorek(0, i);
  return media::ZvukovyBlok::monoFloat(mono, b.frekvence_hz, b.cas);
}

// Fills each empty dependency, so the rest of the class calls them without testing.
Diktovac::Zavislosti doplnene(Diktovac::Zavislosti z) {
  if (!z.otevri) {
    z.otevri = [](const std::optional<std::string>& vstup) -> std::unique_ptr<audio::ZdrojZvuku> {
      // The level and the watches work per buffer of 2048 frames of the input, whatever the server's
      // fragments are.
      return std::make_unique<audio::PevneBloky>(
          std::make_unique<audio::PulseMikrofon>(vstup, audio::ParametryZaznamu{.frekvence_hz = 48000, .kanaly = 0}),
          Diktovac::kBlok_snimku);
    };
  }
  if (!z.vychoziJeBluetooth) z.vychoziJeBluetooth = [] { return false; };
  if (!z.vestavenyMikrofon) z.vestavenyMikrofon = [] { return std::optional<std::string>(); };
  if (!z.naMono) z.naMono = prvniKanal;
  if (!z.pozdeji) z.pozdeji = pozdejiNaHlavnim;
  return z;
}

}  // namespace

// An rms of 0.1 is -20 dB, so the level is (-20 + 50) / 40 = 0.75; if silence follows, the next
// value is 0.75 × 0.85 = 0.6375, a gradual fall. The floor of 0.00001 keeps the logarithm finite,
// and an empty chunk divides by 1 instead of 0.
float urovenDiktatu(const float* vzorky, std::size_t n, float predchozi) {
  double soucet = 0;
  for (std::size_t i = 0; i < n; ++i) soucet += static_cast<double>(vzorky[i]) * vzorky[i];
  const double rms = std::sqrt(soucet / static_cast<double>(std::max<std::size_t>(n, 1)));
  const double uroven = std::clamp((20.0 * std::log10(std::max(rms, 0.00001)) + 50.0) / 40.0, 0.0, 1.0);
  return std::max(static_cast<float>(uroven), predchozi * 0.85f);
}

Diktovac::Diktovac() : Diktovac(Zavislosti{}) {}

Diktovac::Diktovac(Zavislosti zavislosti) : z_(doplnene(std::move(zavislosti))), s_(std::make_shared<Sdilene>()) {
  s_->vlastnik = this;
}

Diktovac::~Diktovac() {
  // The capture is stopped before the owner pointer is cleared and the members go away.
  if (zdroj_) zdroj_->zastav();
  s_->vlastnik = nullptr;
}

bool Diktovac::bezi() const { return s_->bezi.load(); }
float Diktovac::uroven() const { return s_->uroven.load(); }

void Diktovac::spust() {
  s_->zalozniPouzit = false;
  {
    std::lock_guard l(s_->zamek);
    s_->vzorky.clear();
  }
  if (z_.vychoziJeBluetooth()) {
    if (const auto vestaveny = z_.vestavenyMikrofon()) {
      napoj(vestaveny);
      s_->zalozniPouzit = true;
    } else {
      napoj(std::nullopt);
    }
  } else {
    // If the default input does not open, the built-in microphone is tried; without one the
    // original error reaches the caller.
    try {
      napoj(std::nullopt);
    } catch (...) {
      const auto vestaveny = z_.vestavenyMikrofon();
      if (!vestaveny) throw;
      napoj(vestaveny);
    }
  }
  // Set only after an input has started, so an exception from napoj() leaves the take marked as
  // not running.
  s_->bezi = true;
  std::weak_ptr<Sdilene> slabe = s_;
  // The starvation watch needs a timer because an input that delivers nothing never calls the
  // capture callback, where the silence watch lives.
  z_.pozdeji(1.0, [slabe] {
    auto s = slabe.lock();
    if (!s || !s->vlastnik) return;
    if (!s->bezi || s->zalozniPouzit || s->pocetOdStartu > kHladovePo1s) return;
    if (!s->vlastnik->z_.vestavenyMikrofon()) return;
    s->zalozniPouzit = true;
    s->vlastnik->prepniNaVestaveny();
  });
}

void Diktovac::napoj(const std::optional<std::string>& vstup) {
  // The old source is stopped and destroyed before the new one is opened; if opening then fails,
  // zdroj_ stays empty.
  if (zdroj_) {
    zdroj_->zastav();
    zdroj_.reset();
  }
  auto zdroj = z_.otevri(vstup);
  // Both watch values start again for the new input, while the samples are left alone because a
  // switch continues the same take.
  s_->pocetOdStartu = 0;
  s_->spickaOdStartu = 0.0f;
  std::shared_ptr<media::Prevzorkovac> prevod;
  try {
    prevod = std::make_shared<media::Prevzorkovac>(media::VolbyPrevzorkovani{.frekvence_hz = kFrekvence_hz, .kanaly = 1});
  } catch (const std::exception&) {
    throw ChybaDiktatu("tyrka", 2, "Mikrofon nejde otevřít.");
  }
  std::weak_ptr<Sdilene> slabe = s_;
  // The callback gets its own copies of these functions, so the capture thread does not reach into
  // the owner's members.
  auto naMono = z_.naMono;
  auto pozdeji = z_.pozdeji;
  zdroj->spust(
      [slabe, naMono, pozdeji, prevod](media::ZvukovyBlok blok) {
        auto s = slabe.lock();
        if (!s) return;
        std::vector<float> ven;
        try {
          prevod->preved(naMono(blok), ven);
        } catch (const std::exception&) {
          return;  // a block that cannot be converted is dropped alone
        }
        s->uroven = urovenDiktatu(ven.data(), ven.size(), s->uroven.load());
        {
          std::lock_guard l(s->zamek);
          s->vzorky.insert(s->vzorky.end(), ven.begin(), ven.end());
        }
        // The silence watch: acts once per take, after 0.8 s of audio.
        if (s->zalozniPouzit) return;
        float spicka = s->spickaOdStartu;
        for (float x : ven) spicka = std::max(spicka, std::fabs(x));
        s->spickaOdStartu = spicka;
        s->pocetOdStartu += static_cast<long long>(ven.size());
        if (s->pocetOdStartu <= kTichoPo) return;
        // Set before the peak is tested, so a loud enough input settles the choice as well. At 48
        // kHz a block of 2048 frames gives about 683 samples, so the decision falls at roughly the
        // 19th block.
        s->zalozniPouzit = true;
        if (spicka >= kTicho) return;
        // The switch is handed to the main thread because napoj() stops and destroys the very
        // source whose callback is running here.
        pozdeji(0.0, [slabe] {
          auto s = slabe.lock();
          if (!s || !s->vlastnik || !s->bezi) return;
          if (!s->vlastnik->z_.vestavenyMikrofon()) return;
          s->vlastnik->prepniNaVestaveny();
        });
      },
      [](const std::string& duvod) { zapisDoLogu("diktování: mikrofon přestal nahrávat: " + duvod); });
  zdroj_ = std::move(zdroj);
}

void Diktovac::prepniNaVestaveny() {
  const auto vestaveny = z_.vestavenyMikrofon();
  if (!vestaveny) return;
  try {
    napoj(vestaveny);
  } catch (const std::exception& e) {
    // The take goes on without an input; zastav() still hands out what was gathered.
    zapisDoLogu(std::string("diktování: vestavěný mikrofon nejde otevřít: ") + e.what());
  }
}

// A second call returns an empty vector, since bezi is already false. The source is gone before
// the samples are copied, and the copy is made while the lock is still held.
std::vector<float> Diktovac::zastav() {
  if (!s_->bezi) return {};
  if (zdroj_) {
    zdroj_->zastav();
    zdroj_.reset();
  }
  s_->bezi = false;
  s_->uroven = 0.0f;
  std::lock_guard l(s_->zamek);
  return s_->vzorky;
}

}  // namespace tyrka
