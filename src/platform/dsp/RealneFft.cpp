#include "platform/dsp/RealneFft.h"

#include <fftw3.h>

#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>

namespace tyrka::dsp {

struct RealneFft::Plany {
  fftwf_plan dopredu = nullptr;
  fftwf_plan zpet = nullptr;
};

namespace {

// FFTW's planner is not thread-safe; executing a finished plan on other arrays of the same alignment is.
// Plans live for the rest of the process: the cleaning makes transforms of the same few lengths again and
// again, and planning is the expensive part. The lock and the plans are never destroyed: a transform made while
// the process ends (a thread still at work, another static's destructor) must not find them gone.
std::mutex& zamekPlanovace() {
  static auto* m = new std::mutex;
  return *m;
}

std::map<int, RealneFft::Plany*>& plany() {
  static auto* m = new std::map<int, RealneFft::Plany*>;
  return *m;
}

}  // namespace

RealneFft::RealneFft(int n) : n_(n) {
  if (n < 4 || (n & (n - 1)) != 0) throw std::invalid_argument("FFT: délka " + std::to_string(n) + " není mocnina dvou");
  // FFTW promises thread safety for executing plans only: allocation and planning go under one lock.
  std::lock_guard z(zamekPlanovace());
  realne_ = fftwf_alloc_real(static_cast<size_t>(n));
  komplexni_ = reinterpret_cast<float*>(fftwf_alloc_complex(static_cast<size_t>(n / 2 + 1)));
  if (!realne_ || !komplexni_) {
    fftwf_free(realne_);
    fftwf_free(komplexni_);
    throw std::runtime_error("FFT: nedostatek paměti pro délku " + std::to_string(n));
  }
  auto& m = plany();
  auto it = m.find(n);
  if (it == m.end()) {
    auto* p = new Plany;
    // Planned on this instance's buffers: fftwf_alloc_* gives every instance the same (SIMD) alignment,
    // which is what the new-array execute calls below require.
    p->dopredu = fftwf_plan_dft_r2c_1d(n, realne_, reinterpret_cast<fftwf_complex*>(komplexni_), FFTW_ESTIMATE);
    p->zpet = fftwf_plan_dft_c2r_1d(n, reinterpret_cast<fftwf_complex*>(komplexni_), realne_, FFTW_ESTIMATE);
    if (!p->dopredu || !p->zpet) {
      if (p->dopredu) fftwf_destroy_plan(p->dopredu);
      if (p->zpet) fftwf_destroy_plan(p->zpet);
      delete p;
      fftwf_free(realne_);
      fftwf_free(komplexni_);
      throw std::runtime_error("FFT: plán pro délku " + std::to_string(n) + " nejde připravit");
    }
    it = m.emplace(n, p).first;
  }
  plany_ = it->second;
}

RealneFft::~RealneFft() {
  std::lock_guard z(zamekPlanovace());
  fftwf_free(realne_);
  fftwf_free(komplexni_);
}

void RealneFft::dopredu(const float* x, float* re, float* im) {
  const int h = n_ / 2;
  std::memcpy(realne_, x, sizeof(float) * static_cast<size_t>(n_));
  fftwf_execute_dft_r2c(plany_->dopredu, realne_, reinterpret_cast<fftwf_complex*>(komplexni_));
  const float* c = komplexni_;
  re[0] = 2.0f * c[0];
  im[0] = 2.0f * c[2 * h];
  for (int k = 1; k < h; ++k) {
    re[k] = 2.0f * c[2 * k];
    im[k] = 2.0f * c[2 * k + 1];
  }
}

void RealneFft::zpet(const float* re, const float* im, float* vystup) {
  const int h = n_ / 2;
  float* c = komplexni_;
  c[0] = re[0];
  c[1] = 0.0f;
  c[2 * h] = im[0];
  c[2 * h + 1] = 0.0f;
  for (int k = 1; k < h; ++k) {
    c[2 * k] = re[k];
    c[2 * k + 1] = im[k];
  }
  // c2r overwrites its input: it works on the scratch copy only.
  fftwf_execute_dft_c2r(plany_->zpet, reinterpret_cast<fftwf_complex*>(c), realne_);
  std::memcpy(vystup, realne_, sizeof(float) * static_cast<size_t>(n_));
}

}  // namespace tyrka::dsp
