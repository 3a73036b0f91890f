// The recording-health rules stepped through second by second with made-up times.

#include "app/HlidaniNahravky.h"

#include <gtest/gtest.h>

#include <vector>

namespace tyrka {
namespace {

// Silence throughout: reconnections at 30, 90, 210, 450, 750 and 1050 s, each one only once.
TEST(HlidacNapojeni, RozvrhPriTrvalemTichu) {
  HlidacNapojeni h;
  std::vector<int> kdy;
  for (int ticho = 0; ticho <= 1100; ++ticho)
    if (h.napojit(ticho, 1000)) {
      kdy.push_back(ticho);
      h.poNapojeni(ticho);
    }
  EXPECT_EQ(kdy, (std::vector<int>{30, 90, 210, 450, 750, 1050}));
}

// Sound heard again (less than 5 s of silence) restarts the schedule at 30 s; the user's voice within the
// last 6 s holds a reconnection back without moving the schedule.
TEST(HlidacNapojeni, ZvukAHlasRozvrhVraciANeposouvaji) {
  HlidacNapojeni h;
  EXPECT_FALSE(h.napojit(29, 100));
  ASSERT_TRUE(h.napojit(30, 100));
  h.poNapojeni(30);
  EXPECT_EQ(h.po(), 90);
  EXPECT_FALSE(h.napojit(4, 100));
  EXPECT_EQ(h.po(), 30);
  EXPECT_EQ(h.cekani(), 30);
  EXPECT_FALSE(h.napojit(40, 5.9));
  EXPECT_TRUE(h.napojit(41, 6));
}

TEST(JednoUpozorneni, JednouZaNahravku) {
  JednoUpozorneni j;
  EXPECT_TRUE(j.jesteNeupozorneno(100));
  EXPECT_FALSE(j.jesteNeupozorneno(100));  // same recording, also after pause and resume
  EXPECT_FALSE(j.jesteNeupozorneno(100));
  EXPECT_TRUE(j.jesteNeupozorneno(200));   // a new recording
  EXPECT_FALSE(j.jesteNeupozorneno(200));
}

// One report after more than 45 s at one size, nothing more until the file grows; pausing or leaving video
// re-arms it.
TEST(HlidacRustuVidea, JednoHlaseniZaVelikost) {
  HlidacRustuVidea h(0);
  std::vector<int> hlaseni;
  auto tik = [&](int t, int64_t velikost, bool video = true, bool pauza = false) {
    if (auto s = h.tik(video, pauza, velikost, t)) hlaseni.push_back(t);
  };
  tik(0, 1000);
  for (int t = 1; t <= 100; ++t) tik(t, 1000);
  EXPECT_EQ(hlaseni, (std::vector<int>{46}));
  tik(101, 2000);
  for (int t = 102; t <= 146; ++t) tik(t, 2000);
  EXPECT_EQ(hlaseni.size(), 1u);  // 45 s exactly is not yet a stall
  tik(147, 2000);
  EXPECT_EQ(hlaseni.back(), 147);
  tik(148, 2000, true, true);     // paused: re-armed
  for (int t = 149; t <= 200; ++t) tik(t, 2000);
  EXPECT_EQ(hlaseni.back(), 195);
  EXPECT_EQ(hlaseni.size(), 3u);
  HlidacRustuVidea schuzka(0);
  for (int t = 0; t <= 100; ++t) EXPECT_FALSE(schuzka.tik(false, false, 5, t));
}

}  // namespace
}  // namespace tyrka
