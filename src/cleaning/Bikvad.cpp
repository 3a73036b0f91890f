/*
 * Computes filter coefficients for the fixed rate and runs samples through them. The named
 * constructors turn frequency and q into an angle and a bandwidth term, then hand unnormalised
 * coefficients to the (b, a) constructor, which divides them by a0. The block loops load z1 and z2
 * at the start and write them back at the end, so the blocks of one stream must come in order
 * through one object.
 */
#include "cleaning/Bikvad.h"

#include <cmath>

namespace tyrka::CisteniZvuku {

namespace {
constexpr double kFrekvence = 48000.0;
}

// a[0] must not be zero: every coefficient is divided by it.
Bikvad::Bikvad(const std::array<double, 3>& b, const std::array<double, 3>& a)
    : b0(b[0] / a[0]), b1(b[1] / a[0]), b2(b[2] / a[0]), a1(a[1] / a[0]), a2(a[2] / a[0]) {}

Bikvad Bikvad::highpass(double f0, double q) {
  const double w0 = 2 * M_PI * f0 / kFrekvence;
  const double alfa = std::sin(w0) / (2 * q);
  const double c = std::cos(w0);
  return Bikvad({(1 + c) / 2, -(1 + c), (1 + c) / 2}, {1 + alfa, -2 * c, 1 - alfa});
}

Bikvad Bikvad::peaking(double f0, double q, double db) {
  const double w0 = 2 * M_PI * f0 / kFrekvence;
  const double alfa = std::sin(w0) / (2 * q);
  // The gain at f0 is A squared, hence 40 and not 20: for +6 dB, A is about 1.41 and the gain
  // about 2.
  const double A = std::pow(10.0, db / 40.0);
  const double c = std::cos(w0);
  return Bikvad({1 + alfa * A, -2 * c, 1 - alfa * A}, {1 + alfa / A, -2 * c, 1 - alfa / A});
}

Bikvad Bikvad::vysky(double f0, double db, double q) {
  const double w0 = 2 * M_PI * f0 / kFrekvence;
  const double alfa = std::sin(w0) / (2 * q);
  const double A = std::pow(10.0, db / 40.0);
  const double c = std::cos(w0);
  const double s = 2 * std::sqrt(A) * alfa;
  return Bikvad({A * ((A + 1) + (A - 1) * c + s), -2 * A * ((A - 1) + (A + 1) * c), A * ((A + 1) + (A - 1) * c - s)},
                {(A + 1) - (A - 1) * c + s, 2 * ((A - 1) - (A + 1) * c), (A + 1) - (A - 1) * c - s});
}

void Bikvad::proved(float* p, int64_t n) {
  // The state in locals, so that it stays in registers for the whole block.
  double s1 = z1, s2 = z2;
  const double c0 = b0, c1 = b1, c2 = b2, d1 = a1, d2 = a2;
  for (int64_t i = 0; i < n; ++i) {
    const double x = p[i];
    const double y = c0 * x + s1;
    // Takes the old s2, so it must run before s2 is overwritten.
    s1 = c1 * x - d1 * y + s2;
    s2 = c2 * x - d2 * y;
    p[i] = static_cast<float>(y);
  }
  z1 = s1;
  z2 = s2;
}

// Pass three different objects: the same one twice would start both stages from one state and keep
// only the later write.
void Bikvad::proved3(Bikvad& a, Bikvad& b, Bikvad& c, float* p, int64_t n) {
  double a1s = a.z1, a2s = a.z2, b1s = b.z1, b2s = b.z2, c1s = c.z1, c2s = c.z2;
  for (int64_t i = 0; i < n; ++i) {
    // Each stage's output is stored as a 32-bit float before the next stage takes it.
    const double x = p[i];
    const double ya = a.b0 * x + a1s;
    a1s = a.b1 * x - a.a1 * ya + a2s;
    a2s = a.b2 * x - a.a2 * ya;
    const double xb = static_cast<float>(ya);
    const double yb = b.b0 * xb + b1s;
    b1s = b.b1 * xb - b.a1 * yb + b2s;
    b2s = b.b2 * xb - b.a2 * yb;
    const double xc = static_cast<float>(yb);
    const double yc = c.b0 * xc + c1s;
    c1s = c.b1 * xc - c.a1 * yc + c2s;
    c2s = c.b2 * xc - c.a2 * yc;
    p[i] = static_cast<float>(yc);
  }
  a.z1 = a1s, a.z2 = a2s, b.z1 = b1s, b.z2 = b2s, c.z1 = c1s, c.z2 = c2s;
}

}  // namespace tyrka::CisteniZvuku
