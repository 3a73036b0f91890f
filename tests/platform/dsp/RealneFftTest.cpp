// The packed real FFT: the layout (DC and Nyquist in bin 0), the ×2 forward scale, the inverse without 1/n,
// plans shared by instances on several threads, and the vector routines.

#include "platform/dsp/RealneFft.h"
#include "platform/dsp/Vektory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace tyrka::dsp {
namespace {

std::vector<float> nahodne(int n, unsigned semeno) {
  std::mt19937 g(semeno);
  std::uniform_real_distribution<float> d(-1.0f, 1.0f);
  std::vector<float> v(static_cast<size_t>(n));
  for (auto& x : v) x = d(g);
  return v;
}

TEST(RealneFft, KonstantaDavaJenDvojnasobnyStejnosmernyClen) {
  const int n = 2048;
  RealneFft fft(n);
  std::vector<float> x(n, 1.0f), re(n / 2), im(n / 2), y(n);
  fft.dopredu(x.data(), re.data(), im.data());
  EXPECT_FLOAT_EQ(re[0], 4096.0f);
  for (int k = 0; k < n / 2; ++k) {
    if (k > 0) {
      EXPECT_NEAR(re[static_cast<size_t>(k)], 0.0f, 1e-3f) << k;
    }
    EXPECT_NEAR(im[static_cast<size_t>(k)], 0.0f, 1e-3f) << k;
  }
  fft.zpet(re.data(), im.data(), y.data());
  for (int t = 0; t < n; ++t) ASSERT_NEAR(y[static_cast<size_t>(t)], 4096.0f, 1e-2f) << t;
}

// Against the definition: bin 0 holds 2·DC and 2·Nyquist, bins 1 … n/2 − 1 twice e^(−2πikt/n).
TEST(RealneFft, DopreduPodleDefinice) {
  const int n = 64;
  RealneFft fft(n);
  const auto x = nahodne(n, 1);
  std::vector<float> re(n / 2), im(n / 2);
  fft.dopredu(x.data(), re.data(), im.data());
  double dc = 0, nyq = 0;
  for (int t = 0; t < n; ++t) {
    dc += x[static_cast<size_t>(t)];
    nyq += x[static_cast<size_t>(t)] * (t % 2 ? -1.0 : 1.0);
  }
  EXPECT_NEAR(re[0], 2 * dc, 1e-4);
  EXPECT_NEAR(im[0], 2 * nyq, 1e-4);
  for (int k = 1; k < n / 2; ++k) {
    double r = 0, i = 0;
    for (int t = 0; t < n; ++t) {
      r += x[static_cast<size_t>(t)] * std::cos(2 * M_PI * k * t / n);
      i -= x[static_cast<size_t>(t)] * std::sin(2 * M_PI * k * t / n);
    }
    EXPECT_NEAR(re[static_cast<size_t>(k)], 2 * r, 1e-4) << k;
    EXPECT_NEAR(im[static_cast<size_t>(k)], 2 * i, 1e-4) << k;
  }
}

TEST(RealneFft, ZpetPodleDefinice) {
  const int n = 64;
  RealneFft fft(n);
  const auto re = nahodne(n / 2, 2), im = nahodne(n / 2, 3);
  std::vector<float> y(n);
  fft.zpet(re.data(), im.data(), y.data());
  for (int t = 0; t < n; ++t) {
    double o = re[0] + im[0] * (t % 2 ? -1.0 : 1.0);
    for (int k = 1; k < n / 2; ++k)
      o += 2 * (re[static_cast<size_t>(k)] * std::cos(2 * M_PI * k * t / n) -
                im[static_cast<size_t>(k)] * std::sin(2 * M_PI * k * t / n));
    EXPECT_NEAR(y[static_cast<size_t>(t)], o, 1e-4) << t;
  }
}

TEST(RealneFft, TamAZpetNasobiDvojnasobkemDelky) {
  for (int n : {4, 2048, 32768}) {
    RealneFft fft(n);
    const auto x = nahodne(n, static_cast<unsigned>(n));
    std::vector<float> re(static_cast<size_t>(n / 2)), im(static_cast<size_t>(n / 2)), y(static_cast<size_t>(n));
    fft.dopredu(x.data(), re.data(), im.data());
    fft.zpet(re.data(), im.data(), y.data());
    double chyba = 0;
    for (int t = 0; t < n; ++t)
      chyba = std::max(chyba, std::fabs(y[static_cast<size_t>(t)] / (2.0 * n) - x[static_cast<size_t>(t)]));
    EXPECT_LT(chyba, 1e-5) << n;
  }
}

TEST(RealneFft, DelkaMusiBytMocninaDvou) {
  for (int n : {0, 2, 3, 1000, -8}) EXPECT_THROW(RealneFft{n}, std::invalid_argument) << n;
}

// Plans are made once under a lock; instances made and run on several threads at once agree.
TEST(RealneFft, InstanceNaViceVlaknech) {
  const int n = 4096;
  const auto x = nahodne(n, 7);
  std::vector<float> vzor(n / 2);
  {
    RealneFft f(n);
    std::vector<float> im(n / 2);
    f.dopredu(x.data(), vzor.data(), im.data());
  }
  std::vector<int> shoda(8, 0);
  std::vector<std::thread> vlakna;
  for (int v = 0; v < 8; ++v) {
    vlakna.emplace_back([&, v] {
      bool ok = true;
      for (int opakovani = 0; opakovani < 50; ++opakovani) {
        RealneFft f(opakovani % 2 ? n : 8192);
        if (f.n() != n) continue;
        std::vector<float> re(n / 2), im(n / 2);
        f.dopredu(x.data(), re.data(), im.data());
        ok = ok && re == vzor;
      }
      shoda[static_cast<size_t>(v)] = ok;
    });
  }
  for (auto& t : vlakna) t.join();
  for (int v = 0; v < 8; ++v) EXPECT_TRUE(shoda[static_cast<size_t>(v)]) << v;
}

TEST(Vektory, MaximumSoucetNasobeni) {
  std::vector<float> v{0.5f, -2.0f, 1.0f, 0.25f, 0, 0, 0, 0, 0, 3.0f};
  EXPECT_EQ(maxMagnituda(v.data(), 10), 3.0f);
  EXPECT_EQ(maxMagnituda(v.data(), 3), 2.0f);
  EXPECT_EQ(maxMagnituda(v.data(), 0), 0.0f);
  EXPECT_FLOAT_EQ(sumaCtvercu(v.data(), 10), 0.25f + 4 + 1 + 0.0625f + 9);
  EXPECT_EQ(sumaCtvercu(v.data(), 0), 0.0f);
  vynasob(v.data(), 2, -2.0f);
  EXPECT_EQ(v[0], -1.0f);
  EXPECT_EQ(v[1], 4.0f);
  EXPECT_EQ(v[2], 1.0f);
}

}  // namespace
}  // namespace tyrka::dsp
