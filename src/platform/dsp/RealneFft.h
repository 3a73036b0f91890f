#pragma once
// Real-input discrete Fourier transform of one fixed power-of-two length n, in the packed layout the
// cleaning and the level spectrum compute with:
//
//   dsp::RealneFft fft(2048);
//   fft.dopredu(x, re, im);   // x: n samples → re, im: n/2 values each
//   fft.zpet(re, im, y);      // re, im → y: n samples; y = 2n · x after a round trip
//
// Forward, k = 1 … n/2 − 1:  re[k] + i·im[k] = 2·Σ x[t]·e^(−2πikt/n)   (twice the mathematical DFT)
//          re[0] = 2·Σ x[t]  (DC),  im[0] = 2·Σ x[t]·(−1)^t  (Nyquist, real, packed into bin 0)
// Inverse: y[t] = re[0] + im[0]·(−1)^t + 2·Σ_k (re[k]·cos(2πkt/n) − im[k]·sin(2πkt/n)), no division by n.
//
// The transform plans of each length are made once per process under one lock and reused by every
// instance; an instance owns only its aligned scratch buffers, so one instance serves one thread at a time
// ("owner thread only") and separate instances run in parallel.

#include <memory>

namespace tyrka::dsp {

class RealneFft final {
 public:
  // n: a power of two, at least 4. Throws std::invalid_argument for another length and std::runtime_error
  // when the plans cannot be made.
  explicit RealneFft(int n);
  ~RealneFft();
  RealneFft(const RealneFft&) = delete;
  RealneFft& operator=(const RealneFft&) = delete;

  int n() const { return n_; }

  // x: n floats; re, im: n/2 floats each. x may alias neither output.
  void dopredu(const float* x, float* re, float* im);
  // re, im: n/2 floats each; vystup: n floats.
  void zpet(const float* re, const float* im, float* vystup);

  struct Plany;  // the shared plans of one length (opaque)

 private:
  int n_;
  const Plany* plany_;
  float* realne_ = nullptr;    // n floats, aligned for the plans
  float* komplexni_ = nullptr; // n/2 + 1 complex values, aligned for the plans
};

}  // namespace tyrka::dsp
