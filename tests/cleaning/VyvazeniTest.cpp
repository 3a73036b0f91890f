// Balance of two sides and the loudspeaker-leak check, on small files made here.

#include "cleaning/Vyvazeni.h"

#include <gtest/gtest.h>

#include <cmath>

#include "PomocCisteni.h"
#include "cleaning/Hlidac.h"

namespace tyrka {
namespace {

using CisteniZvuku::Hlidac;
using CisteniZvuku::Strana;

// A 440 Hz tone of the given amplitude in [od_s, do_s), silence elsewhere, `delka_s` long.
std::vector<float> ton(double delka_s, float amplituda, double od_s = 0, double do_s = 1e9) {
  std::vector<float> v(static_cast<std::size_t>(delka_s * 48000));
  for (std::size_t i = 0; i < v.size(); ++i) {
    const double t = static_cast<double>(i) / 48000;
    if (t >= od_s && t < do_s) v[i] = amplituda * static_cast<float>(std::sin(2 * M_PI * 440 * t));
  }
  return v;
}

std::vector<float> soucet(std::vector<float> a, const std::vector<float>& b) {
  for (std::size_t i = 0; i < a.size(); ++i) a[i] += b[i];
  return a;
}

class Vyvazeni : public ::testing::Test {
 protected:
  Strana strana(const std::string& jmeno, const std::vector<float>& v, float g = 1.0f) {
    test::zapisCaf(slozka / jmeno, v);
    return {slozka / jmeno, std::vector<float>((v.size() + 11'999) / 12'000, g)};
  }
  test::SlozkaCisteni slozka;
  Hlidac h;
};

TEST_F(Vyvazeni, TissiStranaSeZvedneNejvyseO10dB) {
  const auto hlasita = strana("a.caf", ton(20, 0.5f));
  struct Pripad {
    float tissi, faktor;
  };
  for (const auto& p : {Pripad{0.5f / 5.0f, std::pow(10.0f, 0.5f)},  // 14 dB apart: +10 dB
                        Pripad{0.5f / 2.0f, 2.0f},                    // 6 dB apart: the difference
                        Pripad{0.5f, 1.0f}}) {
    const auto tissi = strana("b.caf", ton(20, p.tissi));
    const auto v = CisteniZvuku::srovnejStrany({tissi, hlasita}, 20 * 48000, h);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[1], hlasita);
    for (float g : v[0].krivka) EXPECT_NEAR(g, p.faktor, 0.02f * p.faktor);
  }
}

TEST_F(Vyvazeni, BezDesetiSekundReciNeboSJednouStranouBezeZmeny) {
  const auto hlasita = strana("a.caf", ton(20, 0.5f));
  const auto kratka = strana("b.caf", ton(20, 0.05f, 0, 9.5));  // 38 blocks of speech
  EXPECT_EQ(CisteniZvuku::srovnejStrany({kratka, hlasita}, 20 * 48000, h), (std::vector<Strana>{kratka, hlasita}));
  const std::vector<Strana> jedna = {{slozka / "neni.caf", {1.0f}}};
  EXPECT_EQ(CisteniZvuku::srovnejStrany(jedna, 20 * 48000, h), jedna) << "nothing is read";
}

TEST_F(Vyvazeni, TlumeniKlesaSCasovouKonstantouAVraciSeHned) {
  // Far side loud (sys 0 dB, coupling c = −20): U = mic − (sys + c).
  const float t = -30, c = -20, v = -10;
  struct Pripad {
    float mic, ustalene;
  };
  for (const auto& p : {Pripad{-11, 1.0f}, Pripad{-17, 0.05f}, Pripad{-14, std::pow(10.0f, -13.0f / 20)}}) {
    const auto g = CisteniZvuku::tlumeniPresaku(std::vector<float>(100, p.mic), std::vector<float>(100, 0), t, c, v);
    EXPECT_NEAR(g.back(), p.ustalene, 1e-4f) << p.mic;
  }
  // Falls by 1 − e^(−1/3) of the way per 10 ms frame, recovers in one frame, holds through silence.
  const std::vector<float> mic = {-17, -17, -11, -80, -80};
  const std::vector<float> sys = {0, 0, 0, -80, -80};
  const auto g = CisteniZvuku::tlumeniPresaku(mic, sys, t, c, v);
  EXPECT_NEAR(g[0], 1 + (0.05f - 1) * 0.2834687f, 1e-6f);
  EXPECT_NEAR(g[1], g[0] + (0.05f - g[0]) * 0.2834687f, 1e-6f);
  EXPECT_EQ(g[2], 1.0f);
  const auto drzi = CisteniZvuku::tlumeniPresaku({-17, -80, -80}, {0, -80, -80}, t, c, v);
  EXPECT_EQ(drzi[1], drzi[0]);
  EXPECT_EQ(drzi[2], drzi[0]);
}

TEST_F(Vyvazeni, PresakDoMikrofonu) {
  const int64_t n = 30 * 48000;
  // The far side talks for 15 s, then the user alone; the far side reaches the microphone 20 dB down.
  const auto daleko = ton(30, 0.3f, 0, 15);
  std::vector<float> presak = daleko;
  for (float& x : presak) x *= 0.1f;
  const auto hlas = ton(30, 0.3f, 15, 30);
  const auto sys = strana("sys.caf", daleko);
  const auto mic = strana("mic.caf", soucet(presak, hlas));
  const auto p = CisteniZvuku::presakDoMikrofonu({mic, sys}, n, h);
  EXPECT_EQ(p.popis, "reproduktor (klient v mikrofonu jen 20 dB pod hlasem), mikrofon ztlumen 15 s");
  ASSERT_TRUE(p.tlumeni);
  EXPECT_EQ(p.tlumeni->size(), static_cast<std::size_t>(n / 480));
  EXPECT_NEAR((*p.tlumeni)[1000], 0.05f, 0.01f);
  EXPECT_EQ((*p.tlumeni)[2000], 1.0f);

  struct Pripad {
    std::vector<float> mic, sys;
    std::string popis;
  };
  const std::vector<Pripad> pripady = {
      {soucet(presak, hlas), ton(30, 0.3f, 0, 9.99), "přesah: klient mluví < 10 s"},
      {soucet(presak, hlas), ton(30, 0.3f, 0, 26), "přesah: mikrofon sám < 5 s"},
      {soucet(ton(30, 0.0003f, 0, 15), hlas), daleko, "reproduktor, přesah malý (60 dB pod hlasem)"},
  };
  for (const auto& pr : pripady) {
    const auto r = CisteniZvuku::presakDoMikrofonu({strana("m.caf", pr.mic), strana("s.caf", pr.sys)}, n, h);
    EXPECT_EQ(r.popis, pr.popis);
    EXPECT_FALSE(r.tlumeni) << pr.popis;
  }
}

}  // namespace
}  // namespace tyrka
