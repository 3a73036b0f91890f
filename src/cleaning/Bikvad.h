#pragma once
// One second-order section (transposed direct form II, 64-bit arithmetic, a0 normalised to 1) at the
// cleaning's fixed rate of 48,000 Hz, with the Audio EQ Cookbook constructors the filter chain uses.
// The loudness meter builds its K-weighting from published coefficients with the (b, a) constructor.
//
//   auto hp = CisteniZvuku::Bikvad::highpass(80, 0.707);
//   hp.proved(vzorky, n);   // in place; the state carries over to the next block
//
// A plain value: one owner (track, stream) at a time.

#include <array>
#include <cstdint>

namespace tyrka::CisteniZvuku {

struct Bikvad {
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  double z1 = 0, z2 = 0;

  Bikvad() = default;
  // Coefficients b0…b2 and a0…a2; stored divided by a0, with zero state.
  Bikvad(const std::array<double, 3>& b, const std::array<double, 3>& a);

  // f0 in Hz, q, gain in dB.
  static Bikvad highpass(double f0, double q);
  static Bikvad peaking(double f0, double q, double db);
  static Bikvad vysky(double f0, double db, double q);  // high shelf

  // One sample.
  double krok(double x) {
    const double y = b0 * x + z1;
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
    return y;
  }

  // n samples in place, each output stored back as a 32-bit float.
  void proved(float* p, int64_t n);

  // a, then b, then c over the same n samples, in one pass: the same samples as three calls of proved(),
  // but the three recursions overlap in the processor.
  static void proved3(Bikvad& a, Bikvad& b, Bikvad& c, float* p, int64_t n);
};

}  // namespace tyrka::CisteniZvuku
