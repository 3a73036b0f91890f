// What a file holds, without decoding.

#include <gtest/gtest.h>

#include "PomocMedia.h"
#include "platform/media/ChybaMedia.h"
#include "platform/media/InfoMedia.h"
#include "support/MediaFixtury.h"

namespace media = tyrka::media;
using namespace tyrka::test;

namespace {

TEST(InfoMedia, PopisStopFilmu) {
  DocasnaSlozka d;
  const auto soubor = udelejVideo(d.cesta(), "v.mp4",
                                  {.sirka = 320, .vyska = 240, .delka_s = 2.0, .snimkovaFrekvence = 25, .kanaly = 2});
  const auto info = media::zjistiInfo(soubor, {.projitPakety = true});
  ASSERT_EQ(info.videoStopy().size(), 1u);
  ASSERT_EQ(info.zvukoveStopy().size(), 1u);
  const auto& v = info.stopy[static_cast<size_t>(info.videoStopy()[0])];
  const auto& a = info.stopy[static_cast<size_t>(info.zvukoveStopy()[0])];
  EXPECT_EQ(v.kodek, "h264");
  EXPECT_EQ(v.sirka, 320);
  EXPECT_EQ(v.vyska, 240);
  EXPECT_NEAR(v.snimkovaFrekvence, 25, 0.01);
  EXPECT_EQ(v.paketu, 50);
  EXPECT_EQ(a.kodek, "aac");
  EXPECT_EQ(a.frekvence_hz, 48000);
  EXPECT_EQ(a.kanaly, 2);
  EXPECT_GT(a.bitovyTok_bps, 0);
  EXPECT_NEAR(v.delka_s.value_or(0), 2.0, 0.05);
  EXPECT_NEAR(info.delka_s.value_or(0), 2.0, 0.05);
  EXPECT_NEAR(media::delkaSouboru(soubor).value_or(0), 2.0, 0.05);
}

TEST(InfoMedia, NecitelnySoubor) {
  DocasnaSlozka d;
  EXPECT_THROW(media::zjistiInfo(d / "neni.mov"), media::ChybaMedia);
  zapisBajty(d / "prazdny.mov", {});
  EXPECT_THROW(media::zjistiInfo(d / "prazdny.mov"), media::ChybaMedia);
  EXPECT_FALSE(media::delkaSouboru(d / "prazdny.mov").has_value());
}

}  // namespace
