// The filter chain and the limiter: the biquads' responses, the same samples whatever the block sizes,
// the quarter-second statistics, the de-esser's neutrality on smooth sound, and the limiter's lag,
// ceiling, tail and sample count.

#include "PomocCisteni.h"
#include "cleaning/Bikvad.h"
#include "cleaning/Filtr.h"
#include "cleaning/Limiter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace tyrka::CisteniZvuku {
namespace {

std::vector<float> sinus(double hz, size_t n, float a = 0.5f) {
  std::vector<float> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = a * static_cast<float>(std::sin(2 * M_PI * hz * static_cast<double>(i) / 48000.0));
  return v;
}

using test::rec;
using test::rms;

// The three biquads together (no de-esser) on steady sines, measured over whole periods after 1 s.
TEST(Bikvad, OdezvaRetezce) {
  struct Pripad {
    double hz;
    double utlum_db;
  };
  for (const auto& p : {Pripad{50, 8.8}, Pripad{80, 3.0}, Pripad{1000, 0.2}, Pripad{3500, 2.7}, Pripad{7000, 2.4},
                        Pripad{20000, 3.9}}) {
    auto v = sinus(p.hz, 96000);
    const double vstup = rms(v, 48000, 48000);
    auto f = Filtr::rec();
    f.hp.proved(v.data(), 96000);
    f.eq.proved(v.data(), 96000);
    f.tr.proved(v.data(), 96000);
    EXPECT_NEAR(20 * std::log10(vstup / rms(v, 48000, 48000)), p.utlum_db, 0.1) << p.hz << " Hz";
  }
}

TEST(Bikvad, KoeficientyNormalizovane) {
  const Bikvad b({2, 4, 6}, {2, 1, 0.5});
  EXPECT_EQ(b.b0, 1);
  EXPECT_EQ(b.b1, 2);
  EXPECT_EQ(b.b2, 3);
  EXPECT_EQ(b.a1, 0.5);
  EXPECT_EQ(b.a2, 0.25);
  EXPECT_EQ(b.z1, 0);
  EXPECT_EQ(b.z2, 0);
}

TEST(DeEsser, Nastaveni) {
  const DeEsser d(0.5, 0.5, 0.5);
  EXPECT_DOUBLE_EQ(d.intenzita, 235.2);
  EXPECT_DOUBLE_EQ(d.maxdess, 15.848931924611133);
  EXPECT_DOUBLE_EQ(d.iir, 0.2296875);
}

TEST(DeEsser, TichoATichyTonProjdou) {
  DeEsser d(0.5, 0.5, 0.5);
  std::vector<float> ticho(10000, 0.0f);
  d.proved(ticho.data(), 10000);
  for (float x : ticho) ASSERT_EQ(x, 0.0f);
  // A smooth 100 Hz tone: the slope products barely change, the ratio stays at 1.
  DeEsser e(0.5, 0.5, 0.5);
  auto v = sinus(100, 48000, 0.3f);
  const auto puvodni = v;
  e.proved(v.data(), 48000);
  double odchylka = 0;
  for (size_t i = 0; i < v.size(); ++i) odchylka = std::max(odchylka, std::fabs(static_cast<double>(v[i]) - puvodni[i]));
  EXPECT_LT(odchylka, 1e-7);  // a few steps of single precision at 0.3
}

// The de-esser sample by sample, exactly as its rule reads: the block routine must give the same samples.
struct DeEsserPoVzorku {
  double s1 = 0, s2 = 0, s3 = 0, m1 = 0, m2 = 0, ratioA = 1, ratioB = 1, iirA = 0, iirB = 0;
  bool flip = false;
  double intenzita = std::pow(0.5, 5) * 7526.4, maxdess = 1 / std::pow(10.0, (0.5 - 1) * 48 / 20),
         iir = 0.25 / (48000.0 / 44100.0);
  float krok(float vstup) {
    const double x = vstup;
    s3 = s2, s2 = s1, s1 = x;
    const double d = s1 - s2;
    m1 = d * d / 1.3;
    m2 = d * (s2 - s3) / 1.3;
    const double e = m1 - m2;
    const double sense = e * e / 1.3;
    const double attack = 1024 * sense + 7;
    const double s = std::min(intenzita, 1 + intenzita * intenzita * sense);
    const double recovery = 1 + 0.01 / s;
    const double k = (1 - std::fabs(x)) * iir;
    double& l = flip ? iirA : iirB;
    double& r = flip ? ratioA : ratioB;
    l = k * x + (1 - k) * l;
    const double r2 = s > r ? (s + r * attack) / (attack + 1) : (r - 1) / recovery + 1;
    r = std::min(maxdess, r2);
    flip = !flip;
    return static_cast<float>((x - l) / r + l);
  }
};

TEST(DeEsser, BlokyJakoPoVzorku) {
  auto v = rec(50000, 11);
  for (size_t i = 20000; i < 30000; ++i) v[i] *= (i % 3 ? 1.0f : -1.0f);  // sharp edges: the ratio rises
  DeEsserPoVzorku ref;
  std::vector<float> ocekavano(v.size());
  for (size_t i = 0; i < v.size(); ++i) ocekavano[i] = ref.krok(v[i]);
  DeEsser d(0.5, 0.5, 0.5);
  int64_t od = 0;
  for (int64_t n : {1, 2, 3, 255, 256, 257, 513, 10000, 38713}) {
    d.proved(v.data() + od, n);
    od += n;
  }
  ASSERT_EQ(od, 50000);
  EXPECT_EQ(v, ocekavano);
  EXPECT_EQ(d.ratioA, ref.ratioA);
  EXPECT_EQ(d.iirB, ref.iirB);
  EXPECT_EQ(d.m2, ref.m2);
  EXPECT_EQ(d.flip, ref.flip);
}

TEST(Bikvad, TriStupneNaraz) {
  const auto vstup = rec(20000, 12);
  auto a = vstup, b = vstup;
  auto f = Filtr::rec(), g = Filtr::rec();
  f.hp.proved(a.data(), 20000);
  f.eq.proved(a.data(), 20000);
  f.tr.proved(a.data(), 20000);
  Bikvad::proved3(g.hp, g.eq, g.tr, b.data(), 7);
  Bikvad::proved3(g.hp, g.eq, g.tr, b.data() + 7, 19993);
  EXPECT_EQ(a, b);
}

TEST(DeEsser, SykavkyTlumi) {
  DeEsser d(0.5, 0.5, 0.5);
  std::mt19937 g(3);
  std::uniform_real_distribution<float> u(-0.5f, 0.5f);
  std::vector<float> v(48000);
  for (auto& x : v) x = u(g);
  const auto puvodni = v;
  d.proved(v.data(), 48000);
  EXPECT_LT(rms(v, 24000, 24000), 0.5 * rms(puvodni, 24000, 24000));
}

// Blocks of 1,000, of 120,000 and of odd sizes give the same samples; ten quarter-second entries each.
TEST(Filtr, StejneVysledkyProLibovolneBloky) {
  const auto vstup = rec(120000, 1);
  auto cely = vstup;
  auto a = Filtr::rec();
  a.proved(cely.data(), 120000);
  for (const std::vector<int64_t>& bloky : {std::vector<int64_t>(120, 1000),
                                            std::vector<int64_t>{1, 7, 4799, 12000, 11993, 0, 30000, 61200}}) {
    auto po = vstup;
    auto b = Filtr::rec();
    int64_t od = 0;
    for (int64_t n : bloky) {
      b.proved(po.data() + od, n);
      od += n;
    }
    ASSERT_EQ(od, 120000);
    EXPECT_EQ(po, cely);
    ASSERT_EQ(b.spicky.size(), 10u);
    ASSERT_EQ(b.rms.size(), 10u);
    ASSERT_EQ(a.rms.size(), 10u);
    for (size_t i = 0; i < 10; ++i) {
      EXPECT_EQ(b.spicky[i], a.spicky[i]);
      EXPECT_NEAR(b.rms[i], a.rms[i], 1e-6 * a.rms[i]);
      EXPECT_NEAR(a.rms[i], rms(cely, i * 12000, 12000), 1e-5 * a.rms[i]);
    }
  }
}

TEST(Filtr, NeuplnyRamecSeNehlasi) {
  auto v = rec(30000, 2);
  auto f = Filtr::rec();
  f.proved(v.data(), 30000);
  EXPECT_EQ(f.spicky.size(), 2u);
  EXPECT_EQ(f.rms.size(), 2u);
  EXPECT_EQ(f.rN, 6000);
  f.proved(v.data(), 0);
  EXPECT_EQ(f.rN, 6000);
}

TEST(Filtr, StejnosmernaSlozkaZmizi) {
  std::vector<float> v(48000, 0.5f);
  auto f = Filtr::rec();
  f.proved(v.data(), 48000);
  for (size_t i = 24000; i < v.size(); ++i) ASSERT_LT(std::fabs(v[i]), 1e-4f) << i;
}

std::vector<float> cely(Limiter& l, const std::vector<float>& v, const std::vector<int64_t>& bloky) {
  std::vector<float> ven;
  int64_t od = 0;
  for (int64_t n : bloky) {
    auto k = l.proved(v.data() + od, n, false);
    od += n;
    // Each call releases what is 240 samples behind the input.
    EXPECT_EQ(static_cast<int64_t>(ven.size() + k.size()), std::max<int64_t>(0, od - Limiter::kL));
    ven.insert(ven.end(), k.begin(), k.end());
  }
  auto k = l.proved(v.data() + od, static_cast<int64_t>(v.size()) - od, true);
  ven.insert(ven.end(), k.begin(), k.end());
  return ven;
}

// One sample of 1.0 at position 1,000 of silence: out at position 1,000 as 0.8, the gain ramping down over
// the 240 samples before it; as many samples out as in.
TEST(Limiter, SpickaNaStropPoSpozdeni) {
  std::vector<float> v(5000, 0.0f);
  v[1000] = 1.0f;
  v[999] = 0.5f;  // below the ceiling: scaled by the ramp only
  Limiter l(0.8f);
  const auto ven = cely(l, v, {100, 141, 1, 758, 2000});
  ASSERT_EQ(ven.size(), v.size());
  EXPECT_FLOAT_EQ(ven[1000], 0.8f);
  EXPECT_LT(ven[999], 0.5f);
  EXPECT_GT(ven[999], 0.8f * 0.5f);
  for (size_t i = 0; i < v.size(); ++i) {
    if (i == 999 || i == 1000) continue;
    ASSERT_EQ(ven[i], 0.0f) << i;
  }
}

// A steady tone over the ceiling: the ramp reaches the gain each sample needs, nothing exceeds 0.8 after
// the start, and the output lags the input by exactly 240 samples.
TEST(Limiter, ZpozdeniAStropNaTonu) {
  const auto v = sinus(440, 48000, 1.0f);
  Limiter l(0.8f);
  std::vector<int64_t> bloky(47, 1000);
  bloky.push_back(1000);
  const auto ven = cely(l, v, bloky);
  ASSERT_EQ(ven.size(), v.size());
  for (size_t i = Limiter::kL; i < ven.size(); ++i) ASSERT_LE(std::fabs(ven[i]), 0.8f + 1e-6f) << i;
  // Same sign and shape as the input at the same position: the delay is exactly 240.
  for (size_t i = 1000; i < 2000; ++i) ASSERT_GE(ven[i] * v[i], 0.0f) << i;
  EXPECT_GT(rms(ven, 1000, 48000 - 2000), 0.5);
}

TEST(Limiter, KratkyProudPrijdeAzSKoncem) {
  const auto v = sinus(100, 100, 0.3f);
  Limiter l(0.8f);
  EXPECT_TRUE(l.proved(v.data(), 100, false).empty());
  EXPECT_EQ(l.proved(nullptr, 0, true), v);  // below the ceiling: unchanged
}

TEST(Limiter, PocetVzorkuSedi) {
  const auto v = rec(100000, 4);
  std::vector<float> hlasity(v);
  for (auto& x : hlasity) x *= 8;
  std::mt19937 g(9);
  std::uniform_int_distribution<int64_t> d(0, 3000);
  std::vector<int64_t> bloky;
  int64_t soucet = 0;
  while (true) {
    const int64_t n = d(g);
    if (soucet + n > 100000) break;
    bloky.push_back(n);
    soucet += n;
  }
  Limiter l(0.8f);
  const auto ven = cely(l, hlasity, bloky);
  EXPECT_EQ(ven.size(), hlasity.size());
  for (size_t i = Limiter::kL; i < ven.size(); ++i) ASSERT_LE(std::fabs(ven[i]), 0.8f + 1e-6f) << i;
}

// The window starts full of ones: a peak within the first 240 samples is only partly limited.
TEST(Limiter, SpickaNaZacatkuJenCastecne) {
  std::vector<float> v(1000, 0.0f);
  v[10] = 1.0f;
  Limiter l(0.8f);
  const auto ven = cely(l, v, {1000});
  EXPECT_GT(ven[10], 0.8f);
  EXPECT_LT(ven[10], 1.0f);
}

}  // namespace
}  // namespace tyrka::CisteniZvuku
