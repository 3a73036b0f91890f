// Track statistics, pre-gain, the delay search and the noise-suppression scale.

#include "PomocCisteni.h"
#include "cleaning/Chyba.h"
#include "cleaning/Hlidac.h"
#include "cleaning/Statistiky.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace tyrka::CisteniZvuku {
namespace {

std::vector<float> sum(size_t n, unsigned semeno, float a = 0.3f) {
  std::mt19937 g(semeno);
  std::uniform_real_distribution<float> u(-a, a);
  std::vector<float> v(n);
  for (auto& x : v) x = u(g);
  return v;
}

TEST(Statistika, RamceDecimaceASpicka) {
  test::SlozkaCisteni d;
  std::vector<float> v(10000);
  for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<float>(i % 100) / 1000.0f;
  v[9999] = -0.75f;
  Hlidac h;
  const auto s = statistika(test::zapisCaf(d / "t.caf", v), h);
  EXPECT_EQ(s.delka, 10000);
  ASSERT_EQ(s.ramce.size(), 3u);  // 4,800, 4,800 and 400 samples
  double celkem = 0;
  for (size_t r = 0; r < 3; ++r) {
    double e = 0;
    for (size_t i = r * 4800; i < std::min<size_t>(10000, (r + 1) * 4800); ++i) e += static_cast<double>(v[i]) * v[i];
    EXPECT_NEAR(s.ramce[r], e, 1e-5 * e) << r;
    celkem += s.ramce[r];
  }
  EXPECT_DOUBLE_EQ(s.suma, celkem);
  EXPECT_EQ(s.spicka, 0.75f);
  ASSERT_EQ(s.decim.size(), 1667u);
  for (size_t j = 0; j < s.decim.size(); ++j) ASSERT_EQ(s.decim[j], v[6 * j]) << j;
  // Pre-gain of n = 10,000 from the two whole frames.
  Statistika dva = s;
  dva.ramce[2] = 1e9;  // not used
  EXPECT_EQ(predzesileni(dva, 10000), predzesileni(s, 9600));
}

TEST(Statistika, HlidacPreruseKazdych20s) {
  test::SlozkaCisteni d;
  const auto f = test::zapisCaf(d / "dlouhy.caf", std::vector<float>(48000 * 45, 0.1f));
  int dotazu = 0;
  // A clock that stands still: the check at 40 s falls within the half second of the one at 20 s.
  Hlidac povoli([&] { return ++dotazu, true; }, [] { return std::chrono::steady_clock::time_point{}; });
  EXPECT_EQ(statistika(f, povoli).ramce.size(), 450u);
  EXPECT_EQ(dotazu, 1);
  Hlidac zastavi([] { return false; });
  EXPECT_THROW(statistika(f, zastavi), Preruseno);
}

TEST(Predzesileni, Pripady) {
  auto stat = [](std::vector<double> rmsRamcu) {
    Statistika s;
    for (double r : rmsRamcu) s.ramce.push_back(r * r * 4800);
    s.delka = static_cast<int64_t>(rmsRamcu.size()) * 4800;
    return s;
  };
  EXPECT_EQ(predzesileni(stat({0.5, 0.5}), 4799), 1.0f);
  EXPECT_EQ(predzesileni(stat({0, 0, 0}), 14400), 1.0f);  // silence
  EXPECT_FLOAT_EQ(predzesileni(stat(std::vector<double>(10, 0.0501187)), 48000), 1.0f);
  EXPECT_EQ(predzesileni(stat(std::vector<double>(10, 0.0001)), 48000), 100.0f);
  // Only the loudest 30 % count: seven quiet frames and three at −26 dBFS give 1.
  std::vector<double> smes(7, 0.001);
  smes.insert(smes.end(), 3, 0.05011872336272722);
  EXPECT_FLOAT_EQ(predzesileni(stat(smes), 48000), 1.0f);
  // Loud tracks are attenuated; frames beyond the statistics count as silent.
  EXPECT_FLOAT_EQ(predzesileni(stat({0.5, 0.5, 0.5, 0.5}), 4 * 4800), static_cast<float>(0.05011872336272722 / 0.5));
  EXPECT_FLOAT_EQ(predzesileni(stat({0.5}), 10 * 4800), static_cast<float>(0.05011872336272722 / std::sqrt(0.25 / 3)));
}

TEST(Zpozdeni, NajdePosunASilu) {
  const auto b = sum(40000, 1);
  std::vector<float> a(40000, 0.0f);
  for (size_t j = 0; j + 100 < a.size(); ++j) a[j + 100] = b[j];
  const auto z = zpozdeni(a, b, 40000);
  EXPECT_EQ(z.d, 600);
  EXPECT_GT(z.c, 0.99f);
  // The other way round nothing lags: unrelated noise.
  const auto obracene = zpozdeni(b, a, 40000);
  EXPECT_LT(obracene.c, 0.05f);
}

TEST(Zpozdeni, MezniPripady) {
  const auto b = sum(30000, 2);
  EXPECT_EQ(zpozdeni(b, b, 0).d, 0);
  EXPECT_EQ(zpozdeni(b, b, 0).c, 0.0f);
  const std::vector<float> ticho(30000, 0.0f);
  const auto t = zpozdeni(ticho, ticho, 30000);
  EXPECT_EQ(t.d, 0);
  EXPECT_EQ(t.c, 0.0f);
  // 1 s (8,000 samples at 8 kHz) or more is out of reach: the best lag below is reported.
  std::vector<float> a(30000, 0.0f);
  for (size_t j = 0; j + 8000 < a.size(); ++j) a[j + 8000] = b[j];
  const auto daleko = zpozdeni(a, b, 30000);
  EXPECT_LT(daleko.d, 48000);
  EXPECT_LT(daleko.c, 0.1f);
  // Shorter inputs are padded with zeros; an identical pair lags 0 with full correlation.
  const auto stejne = zpozdeni(b, std::span<const float>(b).first(20000), 30000);
  EXPECT_EQ(stejne.d, 0);
  EXPECT_GT(stejne.c, 0.8f);
}

TEST(MeritkoDF, ZesileniAMezSpicky) {
  test::SlozkaCisteni d;
  // Loud frames at RMS 0.01 with a peak of 0.5 in nearly every frame: the peak bound (2.0) wins over 5.01.
  std::vector<float> v(48000 * 10);
  for (size_t i = 0; i < v.size(); ++i) v[i] = (i % 2 ? 0.01f : -0.01f);
  for (size_t r = 0; r < 100; ++r) v[r * 4800] = 0.5f;
  EXPECT_FLOAT_EQ(meritkoDF(test::zapisCaf(d / "spicky.caf", v), static_cast<int64_t>(v.size())), 2.0f);
  // Without the peaks: 0.05011873 ÷ 0.01.
  std::vector<float> w(48000 * 10);
  for (size_t i = 0; i < w.size(); ++i) w[i] = (i % 2 ? 0.01f : -0.01f);
  EXPECT_NEAR(meritkoDF(test::zapisCaf(d / "rovne.caf", w), static_cast<int64_t>(w.size())), 5.011873f, 1e-4f);
  // Silence and nothing read: 1; very quiet: at most 100.
  EXPECT_EQ(meritkoDF(test::zapisCaf(d / "ticho.caf", std::vector<float>(48000, 0.0f)), 48000), 1.0f);
  EXPECT_EQ(meritkoDF(d / "ticho.caf", 0), 1.0f);
  EXPECT_EQ(meritkoDF(test::zapisCaf(d / "tiche.caf", std::vector<float>(48000, 0.0001f)), 48000), 100.0f);
  EXPECT_ANY_THROW(meritkoDF(d / "neni.caf", 10));
}

}  // namespace
}  // namespace tyrka::CisteniZvuku
