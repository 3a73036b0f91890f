/*
 * Delivers a track as gain-scaled samples in requests of any size: lead-in zeros first, then the
 * file, then zeros without end. ProudNapred runs a Proud on its own thread, which pushes blocks
 * into roura_, while dalsi on the caller's side cuts them to the requested lengths. Once the
 * thread starts, only it touches proud_.
 */
#include "cleaning/Proud.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "platform/dsp/Vektory.h"

namespace tyrka::CisteniZvuku {

Proud::Proud(const std::filesystem::path& soubor, float g, int64_t predstih, int64_t zbyva)
    : c_(soubor), g_(g), predstih_(predstih), zbyva_(zbyva) {}

void Proud::dalsi(int64_t n, float* cil) {
  int64_t hotovo = 0;
  while (hotovo < n) {
    if (zbyva_ <= 0) {
      std::memset(cil + hotovo, 0, sizeof(float) * static_cast<size_t>(n - hotovo));
      return;
    }
    if (predstih_ >= 1) {
      // Lead-in zeros count against zbyva_ too: with n = 512, predstih_ = 200 and zbyva_ = 1,000,
      // this pass writes 200 zeros, the next reads 312 samples, and 488 remain.
      const int64_t m = std::min({n - hotovo, predstih_, zbyva_});
      std::memset(cil + hotovo, 0, sizeof(float) * static_cast<size_t>(m));
      predstih_ -= m;
      zbyva_ -= m;
      hotovo += m;
    } else {
      const int64_t m = std::min(n - hotovo, zbyva_);
      c_.cti(m, cil + hotovo);
      dsp::vynasob(cil + hotovo, m, g_);
      zbyva_ -= m;
      hotovo += m;
    }
  }
}

ProudNapred::ProudNapred(const std::filesystem::path& soubor, float g, int64_t predstih, int64_t zbyva)
    : proud_(std::make_unique<Proud>(soubor, g, predstih, zbyva)) {
  const int64_t celkem = std::max<int64_t>(zbyva, 0);
  // The capture is evaluated on the creating thread, so the worker adopts its creator's stop
  // state.
  vlakno_ = std::jthread([this, celkem, zastaveni = sys::aktualniZastaveni()] {
    sys::AktualniZastaveni z(zastaveni);
    try {
      for (int64_t d = 0; d < celkem; d += kBlok) {
        std::vector<float> b(static_cast<std::size_t>(std::min(kBlok, celkem - d)));
        proud_->dalsi(static_cast<int64_t>(b.size()), b.data());
        roura_.posli(std::move(b));
      }
      roura_.zavri();
    } catch (const KonecRoury&) {
      // The owner left.
    } catch (...) {
      // An exception escaping the thread function would end the process, so it travels through the
      // pipe to the reader.
      roura_.selhani(std::current_exception());
    }
  });
}

ProudNapred::~ProudNapred() {
  roura_.selhani(nullptr);  // a reader waiting for room stops; vlakno_ joins as it goes
}

void ProudNapred::dalsi(int64_t n, float* cil) {
  int64_t hotovo = 0;
  while (hotovo < n) {
    if (pozice_ == blok_.size() && !konec_) {
      pozice_ = 0;
      if (!roura_.vezmi(blok_)) {
        // vezmi returns false both at the end and after a failure; checking the error first keeps
        // a failure from passing as silence.
        if (auto e = roura_.chyba()) std::rethrow_exception(e);
        blok_.clear();
        konec_ = true;
      }
    }
    if (konec_) {  // past the stream's length: zeros, as Proud gives
      std::memset(cil + hotovo, 0, sizeof(float) * static_cast<size_t>(n - hotovo));
      return;
    }
    // With 100 samples left in the block and 512 wanted, this copies 100 and the loop fetches more
    // for the other 412.
    const int64_t m = std::min<int64_t>(n - hotovo, static_cast<int64_t>(blok_.size() - pozice_));
    std::memcpy(cil + hotovo, blok_.data() + pozice_, sizeof(float) * static_cast<size_t>(m));
    pozice_ += static_cast<std::size_t>(m);
    hotovo += m;
  }
}

}  // namespace tyrka::CisteniZvuku
