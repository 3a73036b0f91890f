// Reading uncompressed files from any position: what our own writer made, averaged channels, the end.

#include "platform/media/CteckaPcm.h"

#include <gtest/gtest.h>

#include "PomocMedia.h"
#include "platform/media/ChybaMedia.h"
#include "platform/media/ZapisZvuku.h"

namespace tyrka {
namespace {

TEST(CteckaPcm, CteOdLibovolnehoMistaCoZapsalNasZapis) {
  test::DocasnaSlozka slozka;
  for (const char* jmeno : {"stopa.caf", "kus.wav"}) {
    std::vector<float> rampa(100'000);
    for (std::size_t i = 0; i < rampa.size(); ++i) rampa[i] = static_cast<float>(i % 20'000) / 20'000.0f - 0.5f;
    {
      media::ZapisZvuku z(slozka / jmeno);
      z.zapis(rampa);
      z.dokonci();
    }
    media::CteckaPcm c(slozka / jmeno);
    EXPECT_EQ(c.snimku(), 100'000);
    EXPECT_EQ(c.frekvence_hz(), 48000);
    c.posun(63'000);
    std::vector<float> v(50'000);
    ASSERT_EQ(c.ctiMono(v.data(), 50'000), 37'000) << jmeno << ": fewer at the end";
    const float presnost = std::string(jmeno).ends_with(".wav") ? 1.0f / 16384 : 0.0f;
    for (std::size_t i = 0; i < 37'000; i += 997) EXPECT_NEAR(v[i], rampa[63'000 + i], presnost) << jmeno << " " << i;
    EXPECT_EQ(c.ctiMono(v.data(), 10), 0);
    c.posun(10);
    ASSERT_EQ(c.ctiMono(v.data(), 1), 1);
    EXPECT_NEAR(v[0], rampa[10], presnost);
  }
}

TEST(CteckaPcm, KanalyZprumeruje) {
  test::DocasnaSlozka slozka;
  {
    media::ZapisZvuku z(slozka / "stereo.caf", {.kanaly = 2});
    const std::vector<float> v = {0.2f, 0.4f, -0.5f, 0.1f};
    z.zapis(v);
    z.dokonci();
  }
  media::CteckaPcm c(slozka / "stereo.caf");
  EXPECT_EQ(c.kanaly(), 2);
  float v[2];
  ASSERT_EQ(c.ctiMono(v, 2), 2);
  EXPECT_FLOAT_EQ(v[0], 0.3f);
  EXPECT_FLOAT_EQ(v[1], -0.2f);
}

TEST(CteckaPcm, ChybejiciSouborHlasiCestu) {
  try {
    media::CteckaPcm c("/nic/takoveho.caf");
    FAIL();
  } catch (const media::ChybaMedia& e) {
    EXPECT_NE(std::string(e.what()).find("/nic/takoveho.caf"), std::string::npos);
  }
}

}  // namespace
}  // namespace tyrka
