// The weak-microphone and missing-other-side watch: when each alarm fires, and how the bookkeeping
// behind it counts seconds.

#include "recorder/HlidacSlabehoMikrofonu.h"

#include <gtest/gtest.h>

#include <ostream>

#include <vector>

namespace tyrka {
namespace {

constexpr double T0 = 1'760'000'000.0;  // an ordinary time in seconds since 1970
constexpr float kHlas = 0.02f;
constexpr float kZvuk = 0.005f;         // sound, not voice

struct PripadSlabeho {
  const char* nazev;
  int hlasoveSekundy;   // voiced seconds of the user before the quiet spell
  int sekundyDruhe;     // seconds of the other side's speech within the last 90 s
  double ticho_s;       // time since the user's last voice
  bool poplach;
};
// Test names in failure messages instead of the bytes of the case.
void PrintTo(const PripadSlabeho& p, std::ostream* os) { *os << p.nazev; }

class SlabyMikrofon : public ::testing::TestWithParam<PripadSlabeho> {};

TEST_P(SlabyMikrofon, Zkontroluj) {
  const auto& p = GetParam();
  auto h = HlidacSlabehoMikrofonu::novy(T0);
  for (int i = 0; i < p.hlasoveSekundy; ++i) h.mikrofon(kHlas, T0 + i + 0.5);
  const double posledniHlas = p.hlasoveSekundy > 0 ? T0 + p.hlasoveSekundy - 0.5 : T0;
  const double cas = posledniHlas + p.ticho_s;
  for (int j = 0; j < p.sekundyDruhe; ++j) h.system(kHlas, cas - 1 - 2 * j);
  EXPECT_EQ(h.zkontroluj(cas), p.poplach);
  if (p.poplach) {
    // The alarm restarts the bookkeeping: the next one needs the full limit again.
    EXPECT_EQ(h.posledniHlas, cas);
    EXPECT_EQ(h.posledniSystem, cas);
    EXPECT_TRUE(h.sekundySystemu.empty());
    EXPECT_TRUE(h.sekundyMluveni.empty());
    EXPECT_FALSE(h.zkontroluj(cas + 1));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pripady, SlabyMikrofon,
    ::testing::Values(PripadSlabeho{"devet_sekund_druhe_strany", 0, 9, 90, true},
                      PripadSlabeho{"osm_sekund_druhe_strany", 0, 8, 90, false},
                      PripadSlabeho{"ticho_kratsi_nez_limit", 4, 20, 89.9, false},
                      PripadSlabeho{"ctyri_hlasove_sekundy", 4, 9, 90, true},
                      PripadSlabeho{"pet_hlasovych_sekund_90s", 5, 9, 90, false},
                      PripadSlabeho{"pet_hlasovych_sekund_299s", 5, 9, 299, false},
                      PripadSlabeho{"pet_hlasovych_sekund_300s", 5, 9, 300, true}),
    [](const auto& info) { return std::string(info.param.nazev); });

TEST(SlabyMikrofon, SekundyDruheStranyStarsiNez90sSeZahodi) {
  auto h = HlidacSlabehoMikrofonu::novy(T0);
  for (int j = 0; j < 9; ++j) h.system(kHlas, T0 + j);
  auto stejny = h;
  EXPECT_TRUE(stejny.zkontroluj(T0 + 90));  // all nine still inside the window
  // Five seconds later the first five are older than 90 s: four are left, too few.
  EXPECT_FALSE(h.zkontroluj(T0 + 95));
  EXPECT_EQ(h.sekundySystemu, (std::vector<double>{T0 + 5, T0 + 6, T0 + 7, T0 + 8}));
}

TEST(SlabyMikrofon, ZvukBezHlasuSePocitaJenDoMluveni) {
  auto h = HlidacSlabehoMikrofonu::novy(T0);
  h.mikrofon(kZvuk, T0 + 3.2);
  EXPECT_EQ(h.sekundyMluveni, std::vector<double>{T0 + 3});
  EXPECT_EQ(h.posledniHlas, T0);
  EXPECT_EQ(h.sekundyHlasu, 0);
  h.mikrofon(0.01f, T0 + 4.7);
  EXPECT_EQ(h.sekundyMluveni, (std::vector<double>{T0 + 3, T0 + 4}));
  EXPECT_EQ(h.posledniHlas, T0 + 4.7);
  EXPECT_EQ(h.sekundyHlasu, 1);
  h.mikrofon(0.0029f, T0 + 6.1);  // below sound: nothing
  EXPECT_EQ(h.sekundyMluveni.size(), 2u);
}

TEST(SlabyMikrofon, BlokyVeStejneSekundePocitaJednou) {
  auto h = HlidacSlabehoMikrofonu::novy(T0);
  for (double t : {0.1, 0.4, 0.9}) {
    h.mikrofon(kHlas, T0 + 12 + t);
    h.system(kHlas, T0 + 12 + t);
  }
  EXPECT_EQ(h.sekundyMluveni, std::vector<double>{T0 + 12});
  EXPECT_EQ(h.sekundySystemu, std::vector<double>{T0 + 12});
  EXPECT_EQ(h.sekundyHlasu, 1);
  EXPECT_EQ(h.sekundyKlienta, 1);
  EXPECT_EQ(h.posledniSystem, T0 + 12.9);
  // The computer's sound at sound level moves the last-sound time and the counter, not the speech list.
  h.system(kZvuk, T0 + 13.5);
  EXPECT_EQ(h.sekundyKlienta, 2);
  EXPECT_EQ(h.posledniSystem, T0 + 13.5);
  EXPECT_EQ(h.sekundySystemu.size(), 1u);
}

// --- other side missing ---

struct PripadDruhe {
  const char* nazev;
  int sekundyKlienta;   // seconds the other side sounded before its silence
  int sekundyMluveni;   // seconds of the user's sound within the last 90 s
  double ticho_s;       // silence of the computer's sound
  bool poplach;
};
// Test names in failure messages instead of the bytes of the case.
void PrintTo(const PripadDruhe& p, std::ostream* os) { *os << p.nazev; }

class DruhaStrana : public ::testing::TestWithParam<PripadDruhe> {};

TEST_P(DruhaStrana, ChybiDruhaStrana) {
  const auto& p = GetParam();
  auto h = HlidacSlabehoMikrofonu::novy(T0);
  for (int i = 0; i < p.sekundyKlienta; ++i) h.system(kZvuk, T0 + i);
  const double posledni = h.posledniSystem;
  const double cas = posledni + p.ticho_s;
  for (int j = 0; j < p.sekundyMluveni; ++j) h.mikrofon(kZvuk, cas - 1 - 3 * j);
  EXPECT_EQ(h.chybiDruhaStrana(cas), p.poplach);
  if (p.poplach) {
    // Not again within 300 s, even while everything stays the same.
    EXPECT_FALSE(h.chybiDruhaStrana(cas + 1));
    EXPECT_FALSE(h.chybiDruhaStrana(cas + 299));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pripady, DruhaStrana,
    ::testing::Values(PripadDruhe{"dvacet_sekund_mluveni", 0, 20, 90, true},
                      PripadDruhe{"devatenact_sekund_mluveni", 0, 19, 90, false},
                      PripadDruhe{"ticho_kratsi", 4, 25, 89, false},
                      PripadDruhe{"pet_sekund_klienta_90s", 5, 25, 90, false},
                      PripadDruhe{"pet_sekund_klienta_300s", 5, 25, 300, true}),
    [](const auto& info) { return std::string(info.param.nazev); });

TEST(DruhaStrana, DalsiPoplachNejdrivZa300s) {
  auto h = HlidacSlabehoMikrofonu::novy(T0);
  auto mluv = [&](double cas) {
    for (int j = 0; j < 30; ++j) h.mikrofon(kZvuk, cas - 1 - j);
  };
  mluv(T0 + 90);
  ASSERT_TRUE(h.chybiDruhaStrana(T0 + 90));
  mluv(T0 + 389);
  EXPECT_FALSE(h.chybiDruhaStrana(T0 + 389));
  mluv(T0 + 390);
  EXPECT_TRUE(h.chybiDruhaStrana(T0 + 390));
}

TEST(DruhaStrana, PoPoplachuSlabehoSeTichoMeriOdPoplachu) {
  auto h = HlidacSlabehoMikrofonu::novy(T0);
  // The other side talks for 9 seconds (which also makes its limit 300 s), then falls silent.
  for (int j = 0; j < 9; ++j) h.system(kHlas, T0 + 80 + j);
  ASSERT_TRUE(h.zkontroluj(T0 + 90));
  auto mluv = [&](double cas) {
    for (int j = 0; j < 30; ++j) h.mikrofon(kZvuk, cas - 1 - j);
  };
  // 300 s after the other side's last sound would be T0 + 388; the silent spell counts from the alarm.
  mluv(T0 + 388);
  EXPECT_FALSE(h.chybiDruhaStrana(T0 + 388));
  mluv(T0 + 390);
  EXPECT_TRUE(h.chybiDruhaStrana(T0 + 390));
}

TEST(Hlidac, VynulovaniNechavaPocitadla) {
  auto h = HlidacSlabehoMikrofonu::novy(T0);
  for (int i = 0; i < 6; ++i) {
    h.mikrofon(kHlas, T0 + i);
    h.system(kHlas, T0 + i);
  }
  h.vynuluj(T0 + 50);
  EXPECT_EQ(h.posledniHlas, T0 + 50);
  EXPECT_EQ(h.posledniSystem, T0 + 50);
  EXPECT_TRUE(h.sekundySystemu.empty());
  EXPECT_TRUE(h.sekundyMluveni.empty());
  EXPECT_EQ(h.sekundyHlasu, 6);
  EXPECT_EQ(h.sekundyKlienta, 6);
  EXPECT_EQ(h.posledniSekundaHlasu, T0 + 5);
}

TEST(RmsVzorku, KazdyCtvrtyVzorek) {
  // Only samples 0, 4 count: 0.5 and 0.5 over 8 ÷ 4 = 2 → 0.5; the others are ignored.
  const std::vector<float> x{0.5f, 9, 9, 9, 0.5f, 9, 9, 9};
  EXPECT_FLOAT_EQ(rmsVzorku(x.data(), 8), 0.5f);
  // Three samples: sample 0 alone over max(1, 0) = 1.
  EXPECT_FLOAT_EQ(rmsVzorku(x.data(), 3), 0.5f);
  EXPECT_EQ(rmsVzorku(x.data(), 0), 0.0f);
  EXPECT_EQ(rmsVzorku(nullptr, 5), 0.0f);
}

}  // namespace
}  // namespace tyrka
