#include "cleaning/Filtr.h"

#include <algorithm>
#include <cmath>

#include "platform/dsp/Vektory.h"

namespace tyrka::CisteniZvuku {

DeEsser::DeEsser(double i, double m, double f)
    : intenzita(std::pow(i, 5) * 7526.4),  // 8,192 × 44,100 ÷ 48,000
      maxdess(1.0 / std::pow(10.0, ((m - 1) * 48) / 20)),
      iir(f * f / (48000.0 / 44100.0)) {}

namespace {

// What depends on the input alone, for m samples whose two predecessors stand in ext[0] and ext[1].
// Independent per sample: vectorised, with wider vectors where the processor has them.
__attribute__((target_clones("avx2", "default"))) void predpocitej(const double* ext, int64_t m, double inten,
                                                                    double inten2, double koef, double* attack,
                                                                    double* sv, double* recovery, double* kv) {
  for (int64_t j = 0; j < m; ++j) {
    const double x = ext[j + 2], p1 = ext[j + 1], p2 = ext[j];
    const double d = x - p1;
    const double e = d * d / 1.3 - d * (p1 - p2) / 1.3;
    const double sense = e * e / 1.3;
    attack[j] = 1024 * sense + 7;
    const double sj = std::min(inten, 1 + inten2 * sense);
    sv[j] = sj;
    recovery[j] = 1 + 0.01 / sj;
    kv[j] = (1 - std::fabs(x)) * koef;
  }
}

}  // namespace

void DeEsser::proved(float* p, int64_t n) {
  // Two phases per piece: what depends on the input alone (slopes, sensitivity, attack, recovery, the
  // low-pass coefficient) for all its samples at once, then the two paths' state in registers. The two
  // paths take turns sample by sample, so they are two independent chains.
  constexpr int64_t kKus = 256;
  double ext[kKus + 2], attack[kKus], sv[kKus], recovery[kKus], kv[kKus];
  double* xs = ext + 2;  // ext[0], ext[1]: the two inputs before the piece
  const double inten = intenzita, inten2 = intenzita * intenzita, maxd = maxdess, koef = iir;
  // Path 0 takes the piece's even samples, path 1 the odd ones.
  double l0 = flip ? iirA : iirB, r0 = flip ? ratioA : ratioB;
  double l1 = flip ? iirB : iirA, r1 = flip ? ratioB : ratioA;
  auto krok = [&](double& l, double& r, int64_t j) {
    l = kv[j] * xs[j] + (1 - kv[j]) * l;
    const double s = sv[j];
    // Rising: (s + r·attack) ÷ (attack + 1); falling: (r − 1) ÷ recovery + 1. One division either way,
    // chosen without a branch (the direction changes unpredictably from sample to sample).
    const bool stoupa = s > r;
    const double citatel = stoupa ? s + r * attack[j] : r - 1;
    const double jmenovatel = stoupa ? attack[j] + 1 : recovery[j];
    const double r2 = citatel / jmenovatel + (stoupa ? 0.0 : 1.0);
    r = std::min(maxd, r2);
    return (xs[j] - l) / r + l;
  };
  for (int64_t od = 0; od < n; od += kKus) {
    const int64_t m = std::min(kKus, n - od);
    float* q = p + od;
    // The input history: s1 is the sample before this piece, s2 the one before that.
    ext[0] = s2;
    ext[1] = s1;
    for (int64_t j = 0; j < m; ++j) xs[j] = q[j];
    predpocitej(ext, m, inten, inten2, koef, attack, sv, recovery, kv);
    int64_t j = 0;
    for (; j + 1 < m; j += 2) {
      q[j] = static_cast<float>(krok(l0, r0, j));
      q[j + 1] = static_cast<float>(krok(l1, r1, j + 1));
    }
    if (j < m) {
      q[j] = static_cast<float>(krok(l0, r0, j));
      std::swap(l0, l1);  // the next sample belongs to the other path
      std::swap(r0, r1);
      flip = !flip;
    }
    // State for the next piece: the last three inputs and slope products.
    s3 = ext[m - 1];
    s2 = ext[m];
    s1 = ext[m + 1];
    const double d = s1 - s2;
    m1 = d * d / 1.3;
    m2 = d * (s2 - s3) / 1.3;
  }
  if (flip) {
    iirA = l0, ratioA = r0, iirB = l1, ratioB = r1;
  } else {
    iirB = l0, ratioB = r0, iirA = l1, ratioA = r1;
  }
}

Filtr Filtr::rec() {
  Filtr f;
  f.hp = Bikvad::highpass(80, 0.707);
  f.eq = Bikvad::peaking(3500, 1.2, -2);
  f.tr = Bikvad::vysky(7000, -4, 0.5);
  f.de = DeEsser(0.5, 0.5, 0.5);
  f.F = 12000;
  return f;
}

void Filtr::proved(float* p, int64_t n) {
  if (n <= 0) return;
  Bikvad::proved3(hp, eq, tr, p, n);
  de.proved(p, n);
  for (int64_t od = 0; od < n;) {
    const int64_t k = std::min(F - rN, n - od);
    rPk = std::max(rPk, dsp::maxMagnituda(p + od, k));
    rSum += dsp::sumaCtvercu(p + od, k);
    rN += k;
    od += k;
    if (rN >= F) {
      spicky.push_back(rPk);
      rms.push_back(std::sqrt(rSum / static_cast<float>(F)));
      rPk = 0;
      rSum = 0;
      rN = 0;
    }
  }
}

}  // namespace tyrka::CisteniZvuku
