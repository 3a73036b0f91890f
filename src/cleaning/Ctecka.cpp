#include "cleaning/Ctecka.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "cleaning/Chyba.h"
#include "platform/media/CteckaZvuku.h"
#include "platform/media/Prevzorkovac.h"
#include "platform/media/ZvukovyBlok.h"

namespace tyrka::CisteniZvuku {

namespace {
constexpr int kCil_hz = 48000;
}

Ctecka::Ctecka(const std::filesystem::path& soubor) {
  // The file's own rate and channels: the mean of the channels is taken here, then one resampler for the
  // whole file brings it to 48 kHz, so its filter state runs on from block to block.
  f_ = std::make_unique<media::CteckaZvuku>(
      soubor, media::VolbyCteniZvuku{.stopa = 0, .frekvence_hz = 0, .kanaly = 0, .kus_snimku = kBlok});
  const int frekvence = f_->frekvence_hz();
  kanalu_ = f_->kanaly();
  if (frekvence <= 0 || kanalu_ <= 0) throw Chyba("nejde číst " + soubor.filename().string());
  const int64_t snimku = f_->odhadSnimku();
  if (frekvence != kCil_hz) {
    try {
      prevodnik_ = std::make_unique<media::Prevzorkovac>(media::VolbyPrevzorkovani{.frekvence_hz = kCil_hz, .kanaly = 1});
    } catch (const std::exception&) {
      throw Chyba("nejde číst " + soubor.filename().string());
    }
    delka_ = std::llround(static_cast<double>(snimku) * kCil_hz / frekvence);
  } else {
    delka_ = snimku;
  }
}

Ctecka::~Ctecka() = default;

void Ctecka::dopln() {
  std::optional<media::KusZvuku> kus;
  try {
    kus = f_->dalsi();
  } catch (const std::exception&) {
    kus.reset();  // a damaged file ends early, without a report
  }
  std::vector<float> mono;
  if (kus && kus->snimku > 0) {
    mono.resize(static_cast<size_t>(kus->snimku));
    if (kanalu_ == 1) {
      std::memcpy(mono.data(), kus->vzorky.data(), sizeof(float) * mono.size());
    } else {
      const float podil = 1.0f / static_cast<float>(kanalu_);
      const float* v = kus->vzorky.data();
      for (size_t i = 0; i < mono.size(); ++i) {
        float s = 0.0f;
        for (int c = 0; c < kanalu_; ++c) s += v[i * static_cast<size_t>(kanalu_) + static_cast<size_t>(c)];
        mono[i] = s * podil;
      }
    }
  } else {
    konec_ = true;
  }

  const size_t pred = zasoba_.size();
  if (!prevodnik_) {
    zasoba_.insert(zasoba_.end(), mono.begin(), mono.end());
  } else {
    try {
      if (!mono.empty()) {
        const auto blok = media::ZvukovyBlok::monoFloat(mono, f_->frekvence_hz(), {});
        prevodnik_->preved(blok, zasoba_);
      }
      if (konec_) prevodnik_->dokonci(zasoba_);  // the resampler's held-back tail
    } catch (const std::exception&) {
      konec_ = true;  // conversion errors are dropped: the stream keeps what was produced
    }
    // The resampler's rounding may give a sample more than the length known before reading; the stream
    // is exactly that long.
    const int64_t nove = static_cast<int64_t>(zasoba_.size() - pred);
    if (vydano_ + nove > delka_) zasoba_.resize(pred + static_cast<size_t>(std::max<int64_t>(0, delka_ - vydano_)));
  }
  vydano_ += static_cast<int64_t>(zasoba_.size() - pred);
}

void Ctecka::cti(int64_t n, float* cil) {
  int64_t hotovo = 0;
  while (hotovo < n) {
    if (pozice_ < zasoba_.size()) {
      const int64_t k = std::min<int64_t>(n - hotovo, static_cast<int64_t>(zasoba_.size() - pozice_));
      std::memcpy(cil + hotovo, zasoba_.data() + pozice_, sizeof(float) * static_cast<size_t>(k));
      pozice_ += static_cast<size_t>(k);
      hotovo += k;
      continue;
    }
    zasoba_.clear();
    pozice_ = 0;
    if (konec_) {
      std::memset(cil + hotovo, 0, sizeof(float) * static_cast<size_t>(n - hotovo));
      return;
    }
    dopln();
  }
}

}  // namespace tyrka::CisteniZvuku
