/*
 * Wraps a libsndfile handle whose read position is shared by `posun()` and `ctiMono()`: a read
 * continues where the last seek or read ended. Lengths and positions are in frames, one sample per
 * channel.
 */
#include "platform/media/CteckaPcm.h"

#include "platform/media/ChybaMedia.h"

#include <sndfile.h>

#include <algorithm>
#include <string>

namespace tyrka::media {

struct CteckaPcm::Stav {
  std::filesystem::path cesta;
  SNDFILE* f = nullptr;
  // Must be zeroed: libsndfile expects `format` to be 0 when opening an ordinary file for reading.
  SF_INFO info{};
  std::vector<float> prokladane;  // interleaved frames of several channels
  ~Stav() {
    if (f) sf_close(f);
  }
};

CteckaPcm::CteckaPcm(const std::filesystem::path& soubor) : s_(std::make_unique<Stav>()) {
  s_->cesta = soubor;
  s_->f = sf_open(soubor.c_str(), SFM_READ, &s_->info);
  if (!s_->f) throw ChybaMedia("čtení " + soubor.string() + ": " + sf_strerror(nullptr));
  // Throwing here still closes the file, through the destructor of `Stav`.
  if (s_->info.channels < 1) throw ChybaMedia("čtení " + soubor.string() + ": soubor nemá kanály");
}

CteckaPcm::~CteckaPcm() = default;

int64_t CteckaPcm::snimku() const { return s_->info.frames; }
int CteckaPcm::frekvence_hz() const { return s_->info.samplerate; }
int CteckaPcm::kanaly() const { return s_->info.channels; }

void CteckaPcm::posun(int64_t snimek) {
  // Out-of-range positions are clamped: with 100 frames, -5 goes to 0 and 150 to 100, where the
  // next read returns 0.
  if (sf_seek(s_->f, static_cast<sf_count_t>(std::clamp<int64_t>(snimek, 0, snimku())), SEEK_SET) < 0)
    throw ChybaMedia("čtení " + s_->cesta.string() + ": posun na " + std::to_string(snimek) + ": " +
                     sf_strerror(s_->f));
}

// `cil` needs room for `n` floats whatever the channel count, since the interleaved samples go to
// `prokladane` first. A stereo frame of 0.5 and -0.1 becomes 0.2.
int64_t CteckaPcm::ctiMono(float* cil, int64_t n) {
  if (n <= 0) return 0;
  const int k = s_->info.channels;
  sf_count_t precteno;
  if (k == 1) {
    precteno = sf_readf_float(s_->f, cil, static_cast<sf_count_t>(n));
  } else {
    s_->prokladane.resize(static_cast<std::size_t>(n) * static_cast<std::size_t>(k));
    precteno = sf_readf_float(s_->f, s_->prokladane.data(), static_cast<sf_count_t>(n));
    const float podil = 1.0f / static_cast<float>(k);
    for (sf_count_t i = 0; i < precteno; ++i) {
      float s = 0;
      for (int c = 0; c < k; ++c) s += s_->prokladane[static_cast<std::size_t>(i * k + c)];
      cil[i] = s * podil;
    }
  }
  // A short count alone may just be the end of the file, so the handle's error state is checked
  // too.
  if (precteno < 0 || sf_error(s_->f) != SF_ERR_NO_ERROR)
    throw ChybaMedia("čtení " + s_->cesta.string() + ": " + sf_strerror(s_->f));
  return precteno;
}

}  // namespace tyrka::media
