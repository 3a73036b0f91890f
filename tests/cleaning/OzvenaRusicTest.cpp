// The echo canceller: a delayed copy of the reference is removed, a silent reference leaves the target
// as it was, the output always has n samples, the fit waits for enough active frames, an interruption
// leaves a partial file; and the per-bin solve.

#include "PomocCisteni.h"
#include "cleaning/Chyba.h"
#include "cleaning/Hlidac.h"
#include "cleaning/OzvenaRusic.h"
#include "cleaning/Pole.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>

namespace tyrka::CisteniZvuku {
namespace {

using test::rec;

double dbRozdilu(const std::vector<float>& a, const std::vector<float>& b, size_t od, size_t pocet) {
  double e = 0, s = 0;
  for (size_t i = od; i < od + pocet; ++i) {
    e += (static_cast<double>(a[i]) - b[i]) * (static_cast<double>(a[i]) - b[i]);
    s += static_cast<double>(b[i]) * b[i];
  }
  return 10 * std::log10(e / s + 1e-30);
}

// Target = reference delayed by 2,048 samples (four hops): once fitted, the tap on lag 4 takes it out.
TEST(Ozvena, ZpozdenaKopieZmizi) {
  test::SlozkaCisteni d;
  for (size_t n : {size_t{48000 * 30}, size_t{48000 * 6 + 77}}) {  // fitted while running / only at the end
    const auto u = rec(n, 1);
    std::vector<float> y(n, 0.0f);
    for (size_t i = 2048; i < n; ++i) y[i] = u[i - 2048];
    const auto ref = test::zapisCaf(d / "ref.caf", u);
    const auto cil = test::zapisCaf(d / "cil.caf", y);
    Hlidac h;
    const float spicka = aec(cil, 1.0f, ref, 1.0f, 0, static_cast<int64_t>(n), d / "ven.caf", h);
    const auto ven = test::nactiCele(d / "ven.caf");
    ASSERT_EQ(ven.size(), n);
    const double pred = test::dbMs(y, 48000, n - 96000);
    const double po = test::dbMs(ven, 48000, n - 96000);
    EXPECT_LT(po - pred, -30.0) << n << ": " << pred << " → " << po << " dB";
    RecordProperty("utlum_db_" + std::to_string(n), std::to_string(po - pred));
    float m = 0;
    for (float x : ven) m = std::max(m, std::fabs(x));
    EXPECT_EQ(spicka, m);
  }
}

// A silent reference: no fit, a gain of practically 1, and the window's reconstruction gives the input back.
TEST(Ozvena, TicheReferenceNechaVstup) {
  test::SlozkaCisteni d;
  const size_t n = 48000 * 5 + 311;
  const auto y = rec(n, 2);
  const auto cil = test::zapisCaf(d / "cil.caf", y);
  const auto ticho = test::zapisCaf(d / "ticho.caf", std::vector<float>(n, 0.0f));
  Hlidac h;
  aec(cil, 1.0f, ticho, 1.0f, 0, static_cast<int64_t>(n), d / "ven.caf", h);
  const auto ven = test::nactiCele(d / "ven.caf");
  ASSERT_EQ(ven.size(), n);
  EXPECT_LT(dbRozdilu(ven, y, 0, n), -60.0);
  RecordProperty("chyba_db", std::to_string(dbRozdilu(ven, y, 0, n)));
  // A reference delayed past the end is silent too.
  const auto ref = test::zapisCaf(d / "ref.caf", rec(n, 3));
  aec(cil, 1.0f, ref, 1.0f, static_cast<int64_t>(n) + 1, static_cast<int64_t>(n), d / "ven2.caf", h);
  EXPECT_LT(dbRozdilu(test::nactiCele(d / "ven2.caf"), y, 0, n), -60.0);
}

// Exactly n samples, whatever n and however short the inputs; the gains scale the inputs.
TEST(Ozvena, PresneNVzorku) {
  test::SlozkaCisteni d;
  const auto y = rec(30000, 4);
  const auto cil = test::zapisCaf(d / "cil.caf", y);
  const auto ticho = test::zapisCaf(d / "ticho.caf", std::vector<float>(100, 0.0f));
  Hlidac h;
  for (int64_t n : {int64_t{0}, int64_t{1}, int64_t{511}, int64_t{513}, int64_t{29999}, int64_t{100001}}) {
    aec(cil, 0.5f, ticho, 1.0f, 0, n, d / "ven.caf", h);
    const auto ven = test::nactiCele(d / "ven.caf");
    ASSERT_EQ(static_cast<int64_t>(ven.size()), n);
    if (n == 100001) {
      std::vector<float> pul(y);
      for (auto& x : pul) x *= 0.5f;
      EXPECT_LT(dbRozdilu(std::vector<float>(ven.begin(), ven.begin() + 29000), pul, 0, 29000), -60.0);
      for (int64_t i = 31000; i < n; ++i) ASSERT_LT(std::fabs(ven[static_cast<size_t>(i)]), 1e-5f) << i;
    }
  }
}

// Fewer than 48 active reference frames in the fitting window: no fit, only the post-filter.
TEST(Ozvena, MaloAktivnichRamcuBezFitu) {
  test::SlozkaCisteni d;
  const size_t n = 48000 * 4;
  auto u = rec(n, 5);
  for (size_t i = 512 * 30; i < n; ++i) u[i] = 0.0f;  // about 30 active frames
  std::vector<float> y(n, 0.0f);
  for (size_t i = 2048; i < n; ++i) y[i] = u[i - 2048];
  Hlidac h;
  aec(test::zapisCaf(d / "cil.caf", y), 1.0f, test::zapisCaf(d / "ref.caf", u), 1.0f, 0, static_cast<int64_t>(n),
      d / "ven.caf", h);
  const auto ven = test::nactiCele(d / "ven.caf");
  // Without an echo estimate the gain stays near 1: the echo passes.
  EXPECT_GT(test::dbMs(ven, 2048, 512 * 20) - test::dbMs(y, 2048, 512 * 20), -1.0);
}

TEST(Ozvena, PreruseniNechaCastecnySoubor) {
  test::SlozkaCisteni d;
  const size_t n = 48000 * 30;
  const auto cil = test::zapisCaf(d / "cil.caf", rec(n, 6));
  const auto ref = test::zapisCaf(d / "ref.caf", rec(n, 7));
  int dotazu = 0;
  Hlidac h([&] { return ++dotazu < 2; }, [&] { return std::chrono::steady_clock::time_point{} + std::chrono::seconds(dotazu); });
  EXPECT_THROW(aec(cil, 1.0f, ref, 1.0f, 0, static_cast<int64_t>(n), d / "ven.caf", h), Preruseno);
  ASSERT_TRUE(std::filesystem::exists(d / "ven.caf"));
  const auto cast = test::nactiCele(d / "ven.caf");
  EXPECT_LT(cast.size(), n);
}

TEST(Ozvena, ChybejiciVstupHodiPredPraci) {
  test::SlozkaCisteni d;
  const auto cil = test::zapisCaf(d / "cil.caf", rec(1000, 8));
  Hlidac h;
  EXPECT_ANY_THROW(aec(cil, 1.0f, d / "neni.caf", 1.0f, 0, 1000, d / "ven.caf", h));
  EXPECT_FALSE(std::filesystem::exists(d / "ven.caf"));
}

// The per-bin solve: R·x = c for random Hermitian positive definite R; a negative pivot gives zeros.
TEST(Ozvena, Vyres) {
  constexpr int P = 3;
  int idx[12][12];
  int e = 0;
  for (int a = 0; a < 12; ++a)
    for (int b = a; b < 12; ++b) idx[a][b] = idx[b][a] = e++;
  using C = std::complex<double>;
  std::mt19937 g(9);
  std::normal_distribution<double> nd;
  C A[P][12][12], R[P][12][12], c[P][12];
  PoleD Rr(78 * P), Ri(78 * P), br(12 * P), bi(12 * P), xr(12 * P), xi(12 * P);
  for (int k = 0; k < P; ++k) {
    for (auto& r : A[k])
      for (auto& v : r) v = C(nd(g), nd(g));
    for (int a = 0; a < 12; ++a)
      for (int b = 0; b < 12; ++b) {
        R[k][a][b] = 0;
        for (int i = 0; i < 12; ++i) R[k][a][b] += std::conj(A[k][i][a]) * A[k][i][b];
      }
    for (int a = 0; a < 12; ++a) {
      c[k][a] = C(nd(g), nd(g));
      br.p[a * P + k] = c[k][a].real();
      bi.p[a * P + k] = c[k][a].imag();
      for (int b = a; b < 12; ++b) {
        Rr.p[idx[a][b] * P + k] = R[k][a][b].real();
        Ri.p[idx[a][b] * P + k] = R[k][a][b].imag();
      }
    }
  }
  Rr.p[idx[0][0] * P + 2] = -1.0;  // bin 2: not positive definite
  vyres(Rr, Ri, br, bi, xr, xi, idx, P);
  // The solution is that of R + δ·I, δ a millionth of the mean diagonal.
  for (int k = 0; k < 2; ++k) {
    double stopa = 0;
    for (int a = 0; a < 12; ++a) stopa += R[k][a][a].real();
    const double delta = 1e-6 * (stopa / 12 + 1e-12);
    for (int a = 0; a < 12; ++a) {
      C s = delta * C(xr.p[a * P + k], xi.p[a * P + k]);
      for (int b = 0; b < 12; ++b) s += R[k][a][b] * C(xr.p[b * P + k], xi.p[b * P + k]);
      EXPECT_LT(std::abs(s - c[k][a]), 1e-9 * (1 + std::abs(c[k][a]))) << k << "," << a;
    }
  }
  for (int t = 0; t < 12; ++t) {
    EXPECT_EQ(xr.p[t * P + 2], 0.0);
    EXPECT_EQ(xi.p[t * P + 2], 0.0);
  }
}

}  // namespace
}  // namespace tyrka::CisteniZvuku
