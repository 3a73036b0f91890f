#include "platform/dsp/Vektory.h"

#include <cmath>

namespace tyrka::dsp {

float maxMagnituda(const float* x, std::ptrdiff_t n) {
  float m = 0.0f;
  for (std::ptrdiff_t i = 0; i < n; ++i) {
    const float a = std::fabs(x[i]);
    m = a > m ? a : m;
  }
  return m;
}

float sumaCtvercu(const float* x, std::ptrdiff_t n) { return skalarniSoucin(x, x, n); }

float skalarniSoucin(const float* x, const float* y, std::ptrdiff_t n) {
  // Eight partial sums: independent chains the compiler keeps in one vector register.
  float s[8] = {};
  std::ptrdiff_t i = 0;
  for (; i + 8 <= n; i += 8)
    for (int k = 0; k < 8; ++k) s[k] += x[i + k] * y[i + k];
  float c = 0.0f;
  for (; i < n; ++i) c += x[i] * y[i];
  return ((s[0] + s[4]) + (s[1] + s[5])) + ((s[2] + s[6]) + (s[3] + s[7])) + c;
}

void vynasob(float* x, std::ptrdiff_t n, float g) {
  for (std::ptrdiff_t i = 0; i < n; ++i) x[i] *= g;
}

}  // namespace tyrka::dsp
