#pragma once
// Look-ahead peak limiter of the final mix: every sample comes out 240 samples (5 ms) late, and the gain
// ramps down over those 240 samples so that a peak meets the ceiling exactly; it recovers with a 50 ms
// release, never faster than the average of the last 241 window minima allows.
//
//   CisteniZvuku::Limiter l(0.8f);
//   auto ven = l.proved(blok, n, false);   // what is final now (240 fewer than fed so far)
//   auto zbytek = l.proved(nullptr, 0, true);   // at the end: the delayed tail
//
// Across a whole stream ended with konec = true, as many samples come out as went in. One stream, one
// thread; not used again after the end.

#include <array>
#include <cstdint>
#include <vector>

namespace tyrka::CisteniZvuku {

class Limiter final {
 public:
  static constexpr int kL = 240;          // look-ahead in samples
  static constexpr int kOkno = kL + 1;    // window minima averaged

  explicit Limiter(float limit);

  std::vector<float> proved(const float* p, int64_t n, bool konec);

 private:
  float limit_;
  float uvolneni_;          // 1 − e^(−1/2400)
  std::vector<float> x_;    // inputs not yet output
  std::vector<float> req_;  // the gain each of them needs
  double suma_ = kOkno;     // sum of okno_
  std::array<float, kOkno> okno_;
  float g_ = 1;
  int oi_ = 0;
  std::vector<float> vpred_, vzad_;  // scratch of the sliding minimum
};

}  // namespace tyrka::CisteniZvuku
