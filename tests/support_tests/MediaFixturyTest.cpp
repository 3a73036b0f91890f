#include "support/DocasnyDomov.h"
#include "support/MediaFixtury.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tyrka::test;

class MediaFixtury : public DocasnyDomovFixture {};

TEST_F(MediaFixtury, ToneHasTheAskedRateChannelsAndLength) {
  struct Pripad {
    const char* nazev;
    Ton ton;
    const char* kodek;
    double tolerance_s;
  };
  const Pripad pripady[] = {
      {"ton.wav", Ton{.frekvence_hz = 1000, .delka_s = 1.5, .vzorkovaciFrekvence_hz = 48000, .kanaly = 1}, "pcm_s16le",
       0.01},
      {"ton2.wav",
       Ton{.frekvence_hz = 440, .delka_s = 0.5, .vzorkovaciFrekvence_hz = 44100, .kanaly = 2, .kodek = "pcm_f32le"},
       "pcm_f32le", 0.01},
      {"ton.m4a", Ton{.delka_s = 2.0, .vzorkovaciFrekvence_hz = 48000, .kanaly = 2}, "aac", 0.1},
  };
  for (const auto& p : pripady) {
    const auto soubor = udelejTon(domov / "media", p.nazev, p.ton);
    const InfoMedia info = ffprobe(soubor);
    const ProudMedia* zvuk = info.zvuk();
    ASSERT_NE(zvuk, nullptr) << p.nazev;
    EXPECT_EQ(zvuk->kodek, p.kodek) << p.nazev;
    EXPECT_EQ(zvuk->vzorkovaciFrekvence_hz, p.ton.vzorkovaciFrekvence_hz) << p.nazev;
    EXPECT_EQ(zvuk->kanaly, p.ton.kanaly) << p.nazev;
    EXPECT_NEAR(info.delka_s, p.ton.delka_s, p.tolerance_s) << p.nazev;
    EXPECT_EQ(info.video(), nullptr);
  }
}

TEST_F(MediaFixtury, SilenceSpeechAndVideo) {
  const InfoMedia ticho = ffprobe(udelejTicho(domov / "media", "ticho.wav", {.delka_s = 0.75, .kanaly = 2}));
  EXPECT_NEAR(ticho.delka_s, 0.75, 0.01);
  EXPECT_EQ(ticho.zvuk()->kanaly, 2);

  const InfoMedia rec = ffprobe(udelejRec(domov / "media", "rec.wav", {.text = "-v Ahoj, jak se máš?"}));
  EXPECT_EQ(rec.zvuk()->vzorkovaciFrekvence_hz, 48000);
  EXPECT_EQ(rec.zvuk()->kanaly, 1);
  EXPECT_GT(rec.delka_s, 0.5);

  const InfoMedia dlouha = ffprobe(udelejRec(domov / "media", "dlouha.wav", {.delka_s = 7.0}));
  EXPECT_NEAR(dlouha.delka_s, 7.0, 0.01);

  const InfoMedia video = ffprobe(udelejVideo(domov / "media", "video.mp4", {.sirka = 160, .vyska = 120, .delka_s = 1}));
  ASSERT_NE(video.video(), nullptr);
  EXPECT_EQ(video.video()->kodek, "h264");
  EXPECT_EQ(video.video()->sirka, 160);
  EXPECT_EQ(video.video()->vyska, 120);
  ASSERT_NE(video.zvuk(), nullptr);
  EXPECT_EQ(video.zvuk()->kodek, "aac");
  EXPECT_NEAR(video.delka_s, 1.0, 0.1);

  const InfoMedia hevc =
      ffprobe(udelejVideo(domov / "media", "hevc.mov", {.sirka = 64, .vyska = 64, .delka_s = 0.5, .kodek = "libx265", .zvuk = false}));
  EXPECT_EQ(hevc.video()->kodek, "hevc");
  EXPECT_EQ(hevc.zvuk(), nullptr);
}

TEST_F(MediaFixtury, FailureCarriesTheToolsOwnText) {
  try {
    udelejTon(domov / "media", "ton.wav", {.kodek = "neexistujici_kodek"});
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("neexistujici_kodek"), std::string::npos) << e.what();
  }
  EXPECT_THROW(ffprobe(domov / "chybi.wav"), std::runtime_error);
}
