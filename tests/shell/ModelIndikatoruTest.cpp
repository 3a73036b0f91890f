// The level indicator's logic: which ticks ask for a redraw, how a change of look resets it, what it draws.
#include "shell/ModelIndikatoru.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace tyrka;

TEST(ModelIndikatoru, TichoVeSpektruNeprekresluje) {
  ModelIndikatoru m;
  int dotazu = 0;
  m.pasma = [&] {
    ++dotazu;
    return std::vector<float>(6, 0.0f);
  };
  m.nastavCernobilou(true);
  m.spust();
  EXPECT_DOUBLE_EQ(m.interval_s(), 1.0 / 30.0);
  for (int i = 0; i < 300; ++i) EXPECT_FALSE(m.tik()) << "tick " << i;  // 10 s of silence, no drawing
  EXPECT_EQ(dotazu, 300);
}

TEST(ModelIndikatoru, SpektrumPrekreslujeJenPriZmeneKroku) {
  ModelIndikatoru m;
  std::vector<float> zvuk(6, 0.0f);
  m.pasma = [&] { return zvuk; };
  m.nastavCernobilou(true);
  m.spust();
  zvuk.assign(6, 1.0f);
  int prekresleni = 0;
  for (int i = 0; i < 40; ++i) prekresleni += m.tik();
  // Rises to the quantised 1.0 within a few steps, then stays: later ticks report nothing.
  EXPECT_GT(prekresleni, 2);
  EXPECT_LT(prekresleni, 40);
  EXPECT_FLOAT_EQ(m.vlna.hodnoty[0], 1.0f);
  zvuk.assign(6, 0.0f);
  prekresleni = 0;
  for (int i = 0; i < 40; ++i) prekresleni += m.tik();
  EXPECT_EQ(prekresleni, 13);  // 0.7890625 … 0.0234375, then 0 on the thirteenth step
  EXPECT_FLOAT_EQ(m.vlna.hodnoty[5], 0.0f);
}

TEST(ModelIndikatoru, BarevnyVzhledKazdymTikemPosuneFazi) {
  ModelIndikatoru m;
  m.spust();
  EXPECT_DOUBLE_EQ(m.interval_s(), 0.05);
  EXPECT_TRUE(m.tik());
  EXPECT_TRUE(m.tik());
  EXPECT_DOUBLE_EQ(m.faze(), 0.7);
}

TEST(ModelIndikatoru, ZmenaVzhleduNulujeVlnuATikySlediVzhledPriSpusteni) {
  ModelIndikatoru m;
  m.nastavCernobilou(true);
  m.vlna.hodnoty.assign(6, 0.5f);
  EXPECT_FALSE(m.nastavCernobilou(true));  // no change keeps the wave
  EXPECT_FLOAT_EQ(m.vlna.hodnoty[2], 0.5f);
  EXPECT_TRUE(m.nastavCernobilou(false));
  EXPECT_EQ(m.vlna.hodnoty, std::vector<float>(6, 0.0f));
  // A timer started in the colour look keeps moving the phase until it is started again.
  m.spust();
  m.nastavCernobilou(true);
  EXPECT_TRUE(m.tik());
  EXPECT_DOUBLE_EQ(m.faze(), 0.35);
  m.spust();
  EXPECT_FALSE(m.tik());
  EXPECT_DOUBLE_EQ(m.faze(), 0.35);
}

TEST(ModelIndikatoru, KresbaPodleVzhledu) {
  const Velikost meze{44, 24};
  struct Pripad {
    const char* nazev;
    bool cernobila, diktovani, zpracovava, video, pauza, vodorovne;
    ModelIndikatoru::Barva barva;
    std::size_t tvaru;
  };
  using B = ModelIndikatoru::Barva;
  const Pripad pripady[] = {
      {"spektrum", true, false, false, false, false, true, B::krem, 11},
      {"spektrum v pauze", true, false, false, false, true, true, B::krem, 5},
      // With the black-and-white look on and a dictation running, the coloured 11-bar look is drawn.
      {"diktovani pres spektrum", true, true, false, false, false, true, B::bila, 11},
      {"prepis", true, true, true, false, false, false, B::bila, 3},
      {"video", false, false, false, true, false, true, B::cervena, 5},
      {"schuzka", false, false, false, false, false, false, B::bila, 5},
  };
  for (const auto& p : pripady) {
    SCOPED_TRACE(p.nazev);
    ModelIndikatoru m;
    m.nastavCernobilou(p.cernobila);
    m.diktovani = p.diktovani;
    m.zpracovava = p.zpracovava;
    m.video = p.video;
    m.pauza = p.pauza;
    m.vodorovne = p.vodorovne;
    const auto k = m.kresba(meze);
    EXPECT_EQ(k.barva, p.barva);
    EXPECT_EQ(k.tvary.size(), p.tvaru);
  }
}

TEST(ModelIndikatoru, SloupkySpektraZrcadleneKolemStredu) {
  ModelIndikatoru m;
  m.nastavCernobilou(true);
  m.vodorovne = true;
  m.vlna.hodnoty = {0.5f, 1.0f, 0.0f, 0.25f, 0.0f, 0.75f};
  const auto k = m.kresba({44, 24});
  ASSERT_EQ(k.tvary.size(), 11u);
  // The centre bar shows band 1, its neighbours band 0, then bands 2…5 outwards.
  const double ocekavane[] = {0.75, 0, 0.25, 0, 0.5, 1.0, 0.5, 0, 0.25, 0, 0.75};
  for (int i = 0; i < 11; ++i) {
    const auto& r = k.tvary[static_cast<std::size_t>(i)].ramec;
    EXPECT_NEAR(r.vyska, 13 * ocekavane[i] + 2, 1e-9) << i;
    EXPECT_NEAR(r.midX(), 22 + 3.4 * (i - 5), 1e-9) << i;
    EXPECT_NEAR(r.midY(), 12, 1e-9);
    EXPECT_DOUBLE_EQ(r.sirka, 2);
  }
}

TEST(ModelIndikatoru, PauzaKresliPloche2_5ATeckyPrepisuPulzuji) {
  ModelIndikatoru m;
  m.pauza = true;
  m.uroven = [] { return 1.0f; };
  for (const auto& t : m.kresba({30, 24}).tvary) EXPECT_DOUBLE_EQ(t.ramec.sirka, 2.5);  // vertical: across is x

  ModelIndikatoru d;
  d.zpracovava = true;
  d.vodorovne = false;
  for (int i = 0; i < 3; ++i) d.tik();  // faze 1.05
  const auto k = d.kresba({24, 50});
  ASSERT_EQ(k.tvary.size(), 3u);
  // Dot 0 on top (bottom-up: highest y), 6 pt apart, diameter 4.
  EXPECT_NEAR(k.tvary[0].ramec.midY(), 25 + 6, 1e-9);
  EXPECT_NEAR(k.tvary[2].ramec.midY(), 25 - 6, 1e-9);
  EXPECT_DOUBLE_EQ(k.tvary[1].ramec.sirka, 4);
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(k.tvary[static_cast<std::size_t>(i)].alfa, 0.35 + 0.65 * std::max(0.0, std::sin(0.6 * 1.05 - 0.9 * i)),
                1e-9);
}

TEST(ModelIndikatoru, DelkaBarevnychSloupkuPodleUrovne) {
  ModelIndikatoru m;
  m.vodorovne = true;
  m.uroven = [] { return 0.5f; };
  const auto k = m.kresba({44, 24});
  ASSERT_EQ(k.tvary.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    const int u = i - 2;
    const double delka = (1 - 0.7 * std::abs(u) / 2) * (7 * 0.5 + 2) * (0.5 + 0.5 * std::sin(1.3 * i)) + 2.5;
    EXPECT_NEAR(k.tvary[static_cast<std::size_t>(i)].ramec.vyska, delka, 1e-6) << i;
    EXPECT_NEAR(k.tvary[static_cast<std::size_t>(i)].ramec.midX(), 22 + 3.6 * u, 1e-9);
  }
}

}  // namespace
