#include "recorder/Smichani.h"
#include "base/ZapisSouctu.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "platform/media/CteckaZvuku.h"
#include "platform/media/ZapisZvuku.h"
#include "platform/media/ZvukovyBlok.h"
#include "platform/sys/Log.h"
#include "recorder/HlidacSlabehoMikrofonu.h"
#include "base/VyrovnaniMikrofonu.h"

namespace tyrka {

namespace {

namespace fs = std::filesystem;

constexpr int kRate = 48000;
constexpr int64_t kBlok = 48000;

// "+3", "-12", "+0" (truncated toward zero; an absent gain is +0).
std::string celeDb(std::optional<float> g) {
  long long v = 0;
  if (g && std::isfinite(*g)) v = static_cast<long long>(std::trunc(*g));
  char text[32];
  std::snprintf(text, sizeof text, "%+lld", v);
  return text;
}

// One source of the mix: its frames at 48 kHz mono from its own start time on.
class Zdroj final {
 public:
  explicit Zdroj(const fs::path& soubor) {
    media::VolbyCteniZvuku v;
    v.stopa = 0;
    v.frekvence_hz = kRate;
    v.kanaly = 1;
    v.kus_snimku = kBlok;
    ctecka_ = std::make_unique<media::CteckaZvuku>(soubor, v);
    const double zacatek = ctecka_->zacatek_s();
    predstih_ = zacatek > 0 ? static_cast<int64_t>(std::llround(zacatek * kRate)) : 0;
  }

  // Adds up to `n` next frames onto `mix`; returns how many frames this source still had (0 at its end).
  // Throws on a read error.
  int64_t pricti(float* mix, int64_t n) {
    int64_t hotovo = 0;
    while (hotovo < n) {
      if (predstih_ > 0) {  // the track starts later: its leading silence adds nothing
        const int64_t kus = std::min(predstih_, n - hotovo);
        predstih_ -= kus;
        hotovo += kus;
        continue;
      }
      if (pozice_ >= static_cast<int64_t>(zasoba_.size())) {
        if (konec_) break;
        auto kus = ctecka_->dalsi();
        if (!kus) {
          konec_ = true;
          break;
        }
        zasoba_ = std::move(kus->vzorky);
        zasoba_.resize(static_cast<size_t>(kus->snimku));
        pozice_ = 0;
        continue;
      }
      const int64_t k = std::min<int64_t>(n - hotovo, static_cast<int64_t>(zasoba_.size()) - pozice_);
      const float* x = zasoba_.data() + pozice_;
      for (int64_t i = 0; i < k; ++i) mix[hotovo + i] += x[i];
      pozice_ += k;
      hotovo += k;
    }
    return hotovo;
  }

 private:
  std::unique_ptr<media::CteckaZvuku> ctecka_;
  int64_t predstih_ = 0;
  std::vector<float> zasoba_;
  int64_t pozice_ = 0;
  bool konec_ = false;
};

}  // namespace

void smichej(const fs::path& slozka) {
  const fs::path mic = slozka / "mic.m4a";
  const fs::path system = slozka / "system.m4a";
  const fs::path micVyrovnany = slozka / "mic-vyrovnany.caf";
  const fs::path systemVyrovnany = slozka / "system-vyrovnany.caf";
  const fs::path docasny = slozka / "smichano.tmp.m4a";
  const fs::path smichano = slozka / "smichano.m4a";

  const std::optional<float> gMic = VyrovnaniMikrofonu::zapis(mic, micVyrovnany);
  const std::optional<float> gSys = VyrovnaniMikrofonu::zapis(system, systemVyrovnany);
  if (gMic || gSys) {
    zapisDoLogu("schůzka " + slozka.filename().string() + ": vyrovnáno, průměrně mikrofon " + celeDb(gMic) +
                " dB, zvuk počítače " + celeDb(gSys) + " dB");
  }

  // Computer sound first, then the microphone; each levelled when that worked.
  std::vector<std::unique_ptr<Zdroj>> zdroje;
  for (const fs::path& soubor : {gSys ? systemVyrovnany : system, gMic ? micVyrovnany : mic}) {
    try {
      zdroje.push_back(std::make_unique<Zdroj>(soubor));
    } catch (const std::exception&) {
      // Unreadable or without sound: left out of the mix.
    }
  }

  std::error_code chyba;
  if (!zdroje.empty()) {
    fs::remove(docasny, chyba);  // left by an earlier mix that was interrupted
    bool hotovo = false;
    try {
      // The tracks themselves are 64 kbit/s mono; a mix of them gains nothing from more.
      zapisSoucet(zdroje, docasny, kRate, 64000, kBlok);
      hotovo = true;
    } catch (const std::exception& e) {
      zapisDoLogu("schůzka " + slozka.filename().string() + ": smíchání selhalo (" + e.what() + ")");
    }
    if (hotovo) {
      // rename(2) replaces the earlier mix in one step: there is never a moment without a complete file.
      fs::rename(docasny, smichano, chyba);
      if (chyba) fs::remove(docasny, chyba);
    } else {
      fs::remove(docasny, chyba);
    }
  }

  fs::remove(micVyrovnany, chyba);
  fs::remove(systemVyrovnany, chyba);
}

std::optional<float> rmsKousku(const media::ZvukovyBlok& blok) {
  if (blok.roviny.empty() || blok.roviny[0].empty() || blok.format != media::FormatVzorku::float32) {
    return std::nullopt;
  }
  return rmsVzorku(blok.floaty(0), static_cast<int64_t>(blok.roviny[0].size() / sizeof(float)));
}

}  // namespace tyrka
