/*
 * Feeds made-up channel energies to a selector and checks which channel index it returns, what it
 * logs and what averages it keeps. The first call picks the loudest channel, later calls smooth
 * the energies over time and change channel just when another is clearly louder, and a one-channel
 * call clears that state. Most tests therefore depend on the order of their calls on one object.
 * The last test covers the static function that works out an energy from samples.
 */
#include "platform/media/VyberKanalu.h"

#include <gtest/gtest.h>

#include "support/LogZachyt.h"

namespace tyrka {
namespace {

auto energie(std::vector<float> e) {
  // The lambda keeps its own copy of the energies, so it stays valid after the braced list at the
  // call is gone.
  return [e](int k) { return e[static_cast<size_t>(k)]; };
}

TEST(VyberKanalu, FirstCallTakesTheLoudestChannelAndLogsIt) {
  test::LogZachyt log;
  VyberKanalu v("mikrofon schůzky");
  EXPECT_EQ(v.vyber(2, 0.01, energie({1.6e-4f, 7.9e-8f})), 0);
  VyberKanalu w("mikrofon schůzky");
  EXPECT_EQ(w.vyber(2, 0.01, energie({7.9e-8f, 1.6e-4f})), 1);
  ASSERT_EQ(log.radky().size(), 2u);
  // The log counts channels from 1, so index 1 reads as "kanál 2". The levels are 10 · log10 of
  // the energy: 7.9e-8 gives -71 dB and 1.6e-4 gives -38 dB.
  EXPECT_EQ(log.radky()[1], "mikrofon schůzky: 2 kanály, beru kanál 2 (-71 dB / -38 dB)");
}

TEST(VyberKanalu, EqualEnergiesChooseTheFirstChannel) {
  VyberKanalu v("x");
  EXPECT_EQ(v.vyber(3, 0.01, energie({0.5f, 0.5f, 0.5f})), 0);
}

// Smoothed values 1.0 on the current channel against 1.9 keep it; 2.1 switches (a buffer of 3 s or
// longer replaces the averages, so the smoothed values equal the energies given).
TEST(VyberKanalu, SwitchesOnlyAboveTwiceTheCurrentChannel) {
  struct Pripad {
    float druhy;
    int kanal;
    bool zaznam;
  };
  for (const Pripad& p : {Pripad{1.9f, 0, false}, Pripad{2.0f, 0, false}, Pripad{2.1f, 1, true}}) {
    test::LogZachyt log;
    VyberKanalu v("x");
    ASSERT_EQ(v.vyber(2, 0.01, energie({1.0f, 0.5f})), 0);
    // Drops the line of the first choice, so the count below sees just a switch.
    log.vymaz();
    EXPECT_EQ(v.vyber(2, 3.0, energie({1.0f, p.druhy})), p.kanal) << p.druhy;
    EXPECT_EQ(log.radky().size(), p.zaznam ? 1u : 0u) << p.druhy;
    if (p.zaznam) {
      EXPECT_EQ(log.radky()[0].rfind("x: přepínám na kanál 2 (", 0), 0u);
    }
  }
}

TEST(VyberKanalu, SmoothsWithAThreeSecondTimeConstant) {
  VyberKanalu v("x");
  v.vyber(2, 0.01, energie({1.0f, 0.0f}));
  v.vyber(2, 1.0, energie({1.0f, 3.0f}));  // a = 1/3: 0 + (3 − 0)/3 = 1.0, not above twice 1.0
  EXPECT_FLOAT_EQ(v.prumer()[1], 1.0f);
  EXPECT_EQ(v.kanal(), 0);
}

TEST(VyberKanalu, OneChannelBetweenStereoCallsChoosesAfresh) {
  test::LogZachyt log;
  VyberKanalu v("x");
  v.vyber(2, 0.01, energie({1.0f, 0.0f}));
  EXPECT_EQ(v.vyber(1, 0.01, energie({1.0f})), 0);
  EXPECT_TRUE(v.prumer().empty());
  // With the old averages kept, 0.01 s of new sound would hardly move them and channel 0 would
  // stay; index 1 proves a fresh start.
  EXPECT_EQ(v.vyber(2, 0.01, energie({0.0f, 1.0f})), 1);
  EXPECT_EQ(log.radky().size(), 2u);
}

TEST(VyberKanalu, EnergyReadsEveryFourthFrame) {
  // Frames 0, 4, 8 hold 1.0, the rest 100: mean square over 3 read frames divided by 10 / 4 = 2.
  std::vector<float> x(10, 100.0f);
  x[0] = x[4] = x[8] = 1.0f;
  EXPECT_FLOAT_EQ(VyberKanalu::energie(10, [&](long long i) { return x[static_cast<size_t>(i)]; }), 1.5f);
  EXPECT_FLOAT_EQ(VyberKanalu::energie(0, [](long long) { return 1.0f; }), 0.0f);
}

}  // namespace
}  // namespace tyrka
