// The transcript live cleaning makes of its cleaned blocks, with stand-ins for the speech pieces: the
// decimation carries its history over block boundaries, quiet pieces are consumed untranscribed, line
// times are offset by where their piece starts in the recording, and the dictation gate holds pieces back.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "cleaning/PrepisBloku.h"

namespace tyrka::CisteniZvuku {
namespace {

std::vector<float> taps() {
  std::vector<float> f(48);
  for (size_t j = 0; j < f.size(); ++j) f[j] = static_cast<float>(j + 1) / 1176.0f;  // sum 1
  return f;
}

std::vector<float> ton(size_t n, double faze = 0) {
  std::vector<float> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<float>(0.3 * std::sin(0.01 * static_cast<double>(i) + faze));
  return v;
}

// Speech pieces that record what reaches them.
struct Zaznam {
  std::vector<std::vector<float>> rozdeleno;   // every z handed to rozdel
  std::vector<std::vector<float>> prepsano;    // every piece handed to the engine
  std::vector<int64_t> rezy;                   // rozdel without `posledni` cuts at these (within z)
  double odEnginu = 0.8;
  bool engineSelze = false;
  bool brana = true;
};

RecProCisteni rec(Zaznam& z, bool sEnginem = true) {
  RecProCisteni r;
  r.filtr = taps();
  r.zesileni = [](const float*, int64_t) { return 1.0f; };
  r.rozdel = [&z](const float* v, int64_t n, bool posledni) {
    z.rozdeleno.emplace_back(v, v + n);
    std::vector<std::pair<int64_t, int64_t>> u;
    int64_t od = 0;
    for (int64_t rez : z.rezy) {
      if (rez <= od || rez > n) continue;
      u.emplace_back(od, rez);
      od = rez;
    }
    if (posledni && od < n) u.emplace_back(od, n);
    return u;
  };
  r.smiTed = [&z] { return z.brana; };
  if (sEnginem) {
    r.prepis = [&z](const std::vector<float>& v) -> std::optional<std::vector<RadekZive>> {
      z.prepsano.push_back(v);
      if (z.engineSelze) return std::nullopt;
      return std::vector<RadekZive>{{z.odEnginu, "slovo"}};
    };
  }
  return r;
}

TEST(PrepisBloku, DecimaceNavazujeHistoriiPresBloky) {
  Zaznam z;
  PrepisBloku p(rec(z));
  const auto cely = ton(9000);
  const std::vector<float> a(cely.begin(), cely.begin() + 3000), b(cely.begin() + 3000, cely.end());
  const std::vector<float> ticho(3000, 0.0f), ticho2(6000, 0.0f);
  p.pridej({a, ticho}, false);
  p.pridej({b, ticho2}, false);
  p.pridej({{}, {}}, true);
  ASSERT_EQ(z.rozdeleno.size(), 1u) << "under 2 s pending nothing is cut before the stop";
  const auto& v = z.rozdeleno.back();
  ASSERT_EQ(v.size(), 3000u);
  // Expected: the whole signal decimated in one go after 47 zeros of history.
  const auto f = taps();
  std::vector<float> x(47, 0.0f);
  x.insert(x.end(), cely.begin(), cely.end());
  for (size_t k = 0; k < 3000; ++k) {
    float s = 0;
    for (size_t j = 0; j < 48; ++j) s += x[3 * k + j] * f[j];
    ASSERT_NEAR(v[k], s, 1e-5f) << "sample " << k;
  }
}

TEST(PrepisBloku, SoucetStopJeOmezenAZesilenPoStopach) {
  Zaznam z;
  auto r = rec(z);
  r.zesileni = [](const float*, int64_t) { return 10.0f; };
  PrepisBloku p(std::move(r));
  p.pridej({ton(3000), ton(6000)}, true);
  ASSERT_EQ(z.rozdeleno.size(), 1u);
  const auto& v = z.rozdeleno.back();
  EXPECT_EQ(v.size(), 1000u) << "the voice keeps the first track's length";
  float nejvic = 0;
  for (float s : v) nejvic = std::max(nejvic, std::fabs(s));
  EXPECT_FLOAT_EQ(nejvic, 1.0f);
}

TEST(PrepisBloku, TicheKusySePreskociACasyPosunou) {
  // 6 s at 16 kHz in 2 s pieces: quiet, loud, quiet. Only the loud piece reaches the engine, its line at
  // 2 s + 0.8 s; all three are consumed.
  Zaznam z;
  z.rezy = {32'000, 64'000, 96'000};
  PrepisBloku p(rec(z));
  auto mic = ton(288'000);
  std::fill(mic.begin(), mic.begin() + 96'000, 0.0f);
  std::fill(mic.begin() + 192'000, mic.end(), 0.0f);
  p.pridej({mic, std::vector<float>(288'000, 0.0f)}, false);
  ASSERT_EQ(z.prepsano.size(), 1u);
  EXPECT_EQ(z.prepsano[0].size(), 32'000u);
  ASSERT_EQ(p.radky().size(), 1u);
  EXPECT_NEAR(p.radky()[0].t, 2.8, 1e-9);
  EXPECT_EQ(p.cekaOd(), 96'000);
  EXPECT_EQ(p.ceka(), 0);
  EXPECT_FALSE(p.selhal());
}

TEST(PrepisBloku, RadekKusuOd125_5SekundyMaCas126_3) {
  Zaznam z;
  z.rezy = {2'008'000};  // 125.5 s
  PrepisBloku p(rec(z));
  p.pridej({ton(6'048'000), ton(6'048'000, 1.0)}, false);  // 126 s
  EXPECT_EQ(p.cekaOd(), 2'008'000);
  EXPECT_EQ(p.ceka(), 8'000);
  z.rezy.clear();
  p.pridej({{}, {}}, true);
  ASSERT_EQ(p.radky().size(), 2u);
  EXPECT_NEAR(p.radky()[0].t, 0.8, 1e-9);
  EXPECT_NEAR(p.radky()[1].t, 126.3, 1e-9);
  EXPECT_EQ(p.ceka(), 0);
}

TEST(PrepisBloku, DiktovaniOdlozi_PosledniVolaniNecekaNaBranu) {
  Zaznam z;
  z.rezy = {32'000, 64'000};
  z.brana = false;
  PrepisBloku p(rec(z));
  p.pridej({ton(192'000), ton(192'000)}, false);
  EXPECT_TRUE(z.prepsano.empty());
  EXPECT_EQ(p.cekaOd(), 0);
  EXPECT_EQ(p.ceka(), 64'000) << "everything stays pending while a dictation runs";
  p.pridej({{}, {}}, true);
  EXPECT_EQ(z.prepsano.size(), 2u);
  EXPECT_EQ(p.ceka(), 0);
}

TEST(PrepisBloku, SelhaniAChybejiciMotor) {
  struct P {
    const char* nazev;
    bool sEnginem, selze, hlasite;
    bool selhal;
  };
  for (const P& pr : {P{"engine fails", true, true, true, true}, P{"no engine, loud", false, false, true, true},
                      P{"no engine, only silence", false, false, false, false}}) {
    Zaznam z;
    z.engineSelze = pr.selze;
    PrepisBloku p(rec(z, pr.sEnginem));
    const auto v = pr.hlasite ? ton(96'000) : std::vector<float>(96'000, 0.0f);
    p.pridej({v, v}, true);
    EXPECT_EQ(p.selhal(), pr.selhal) << pr.nazev;
    EXPECT_TRUE(p.radky().empty()) << pr.nazev;
  }
}

TEST(PrepisBloku, MeneNezDveBlokyNicNedelajiAKratkyBlokNicNepridava) {
  Zaznam z;
  PrepisBloku p(rec(z));
  p.pridej({ton(96'000)}, true);
  EXPECT_TRUE(z.rozdeleno.empty());
  p.pridej({{0.5f, 0.5f}, ton(6)}, true);
  ASSERT_EQ(z.rozdeleno.size(), 1u);
  EXPECT_EQ(z.rozdeleno[0].size(), 2u) << "a block of 2 samples adds nothing; the other gives 2";
}

}  // namespace
}  // namespace tyrka::CisteniZvuku
