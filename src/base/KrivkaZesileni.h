#pragma once
// Gain curves shared by the microphone levelling and the cleaning: one linear gain per block of samples,
// made from per-block peaks and RMS values, smoothed so that a loud moment pulls the gain down around it,
// and read between block centres.

#include <cstdint>
#include <vector>

namespace tyrka {

// One gain per (peak, RMS) pair (as many as the shorter list holds): min(cilSpicka ÷ peak, cilRms ÷ rms,
// maxZes), a quotient whose divisor is 1e-6 or less counting as 100,000.
std::vector<float> zesileniBloku(const std::vector<float>& spicky, const std::vector<float>& rms, float cilSpicka,
                                 float cilRms, float maxZes);

// Running minimum over ±7 blocks, then the weighted mean of the 15 values around each block with weights
// exp(−(k − 7)² ÷ 12.5), the edge values repeated outside the list. Empty gives empty.
std::vector<float> vyhladZesileni(const std::vector<float>& g);

// The same smoothing for a curve that is still growing, so a file can be levelled while it is read once:
// a smoothed value depends on the 14 gains either side of it, so it is final (and equal, bit for bit, to
// what vyhladZesileni() gives for the whole curve) as soon as 14 later gains are known; dokonci() settles the
// last ones once the end is known. Memory: the curve, 3 floats per block. One owner thread.
class VyhlazeniZesileni final {
 public:
  VyhlazeniZesileni();
  void pridej(float g);
  // The end of the curve: every value becomes final.
  void dokonci();
  // The final smoothed values so far (all of them after dokonci()).
  const std::vector<float>& hotove() const { return out_; }

 private:
  void spocitej(int n);
  float w_[15];
  float soucetVah_ = 0.0f;
  std::vector<float> g_, m_, out_;
};

// The gain at sample `pozice` of a curve of blocks of F samples: linear between block centres k·F + F/2,
// the end values before the first and after the last centre; 1 for an empty curve.
float zesileniV(const std::vector<float>& g, int64_t F, int64_t pozice);

}  // namespace tyrka
