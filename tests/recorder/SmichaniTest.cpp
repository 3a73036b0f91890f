// The meeting mix of a folder's two tracks.

#include "recorder/Smichani.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <stop_token>
#include <thread>

#include "support/LogZachyt.h"
#include "support/Signal.h"
#include "platform/media/CteckaZvuku.h"
#include "support/DocasnyDomov.h"
#include "support/MediaFixtury.h"

namespace tyrka {
namespace {

namespace fs = std::filesystem;

class Smichani : public test::DocasnyDomovFixture {
 protected:
  void SetUp() override {
    schuzka_ = domov.tmp() / "2025-03-01_10-00-00";
    fs::create_directories(schuzka_);
  }
  // A quiet microphone (220 Hz, 0.05) and a loud far side (440 Hz, 0.5), as AAC like the recorder writes.
  void mikrofon(double delka = 3.0) {
    test::udelejTon(schuzka_, "mic.m4a", {.frekvence_hz = 220, .delka_s = delka, .amplituda = 0.05, .kodek = "aac"});
  }
  void system(double delka = 5.0) {
    test::udelejTon(schuzka_, "system.m4a", {.frekvence_hz = 440, .delka_s = delka, .amplituda = 0.5, .kodek = "aac"});
  }
  std::vector<float> smichano() const {
    media::VolbyCteniZvuku v;
    v.frekvence_hz = 48000;
    v.kanaly = 1;
    return media::nactiZvuk(schuzka_ / "smichano.m4a", v);
  }
  static std::string obsah(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  void zadneMezisoubory() const {
    for (const char* jmeno : {"mic-vyrovnany.caf", "system-vyrovnany.caf", "smichano.tmp.m4a"}) {
      EXPECT_FALSE(fs::exists(schuzka_ / jmeno)) << jmeno;
    }
  }
  fs::path schuzka_;
};

TEST_F(Smichani, LevelsBothTracksAndMixesToTheLongerLength) {
  mikrofon();
  system();
  test::LogZachyt log;
  smichej(schuzka_);
  // Microphone: 0.15 / 0.0354 = 4.24 (+12.5 dB); far side: 0.15 / 0.354 = 0.42 (−7.5 dB), truncated toward zero.
  EXPECT_EQ(log.radky(), std::vector<std::string>{"schůzka 2025-03-01_10-00-00: vyrovnáno, průměrně mikrofon +12 dB, "
                                                  "zvuk počítače -7 dB"});
  const auto info = test::ffprobe(schuzka_ / "smichano.m4a");
  ASSERT_NE(info.zvuk(), nullptr);
  EXPECT_EQ(info.zvuk()->kodek, "aac");
  EXPECT_EQ(info.zvuk()->vzorkovaciFrekvence_hz, 48000);
  EXPECT_EQ(info.zvuk()->kanaly, 1);

  const auto x = smichano();
  EXPECT_NEAR(static_cast<double>(x.size()) / 48000.0, 5.0, 0.01);
  // Both levelled to RMS 0.15: together √2 × 0.15 while both play, the far side alone afterwards.
  EXPECT_NEAR(test::rmsUseku(x, 0.5, 2.5), 0.212, 0.01);
  EXPECT_NEAR(test::rmsUseku(x, 3.5, 4.5), 0.15, 0.01);
  EXPECT_NEAR(test::frekvenceUseku(x, 3.5, 4.5), 440, 5);
  zadneMezisoubory();
}

TEST_F(Smichani, WithoutComputerSoundMixesTheMicrophoneAlone) {
  mikrofon(2.0);
  test::LogZachyt log;
  smichej(schuzka_);
  ASSERT_EQ(log.radky().size(), 1u);
  EXPECT_EQ(log.radky()[0], "schůzka 2025-03-01_10-00-00: vyrovnáno, průměrně mikrofon +12 dB, zvuk počítače +0 dB");
  const auto x = smichano();
  EXPECT_NEAR(static_cast<double>(x.size()) / 48000.0, 2.0, 0.01);
  EXPECT_NEAR(test::frekvenceUseku(x, 0.5, 1.5), 220, 5);
  zadneMezisoubory();
}

TEST_F(Smichani, NothingReadableLeavesTheEarlierMixUntouched) {
  std::ofstream(schuzka_ / "smichano.m4a") << "stary mix";
  std::ofstream(schuzka_ / "mic.m4a") << "rozbite";
  test::LogZachyt log;
  smichej(schuzka_);
  EXPECT_TRUE(log.radky().empty());
  EXPECT_EQ(obsah(schuzka_ / "smichano.m4a"), "stary mix");
  zadneMezisoubory();
}

// A track damaged in the middle fails the mix while both tracks are read at once: the failure is logged once
// with its reason after the gains (the damaged track's as +0), the earlier mix stays, nothing is left behind.
TEST_F(Smichani, DamagedTrackFailsTheMixAndKeepsTheEarlierOne) {
  for (const char* poskozena : {"mic.m4a", "system.m4a"}) {
    SCOPED_TRACE(poskozena);
    mikrofon(5.0);
    system(5.0);
    test::poskodStred(schuzka_ / poskozena);
    std::ofstream(schuzka_ / "smichano.m4a") << "stary mix";
    test::LogZachyt log;
    smichej(schuzka_);
    const auto radky = log.radky();
    ASSERT_EQ(radky.size(), 2u) << (radky.empty() ? "" : radky[0]);
    EXPECT_EQ(radky[0], std::string(poskozena) == "mic.m4a"
                            ? "schůzka 2025-03-01_10-00-00: vyrovnáno, průměrně mikrofon +0 dB, zvuk počítače -7 dB"
                            : "schůzka 2025-03-01_10-00-00: vyrovnáno, průměrně mikrofon +12 dB, zvuk počítače +0 dB");
    EXPECT_TRUE(radky[1].starts_with("schůzka 2025-03-01_10-00-00: smíchání selhalo (")) << radky[1];
    EXPECT_NE(radky[1].find(poskozena), std::string::npos) << radky[1];
    EXPECT_EQ(obsah(schuzka_ / "smichano.m4a"), "stary mix");
    zadneMezisoubory();
  }
}

TEST_F(Smichani, NewMixReplacesTheOldOneAndALeftoverTemporaryGoes) {
  mikrofon(1.0);
  system(1.0);
  std::ofstream(schuzka_ / "smichano.m4a") << "stary mix";
  std::ofstream(schuzka_ / "smichano.tmp.m4a") << "zbytek po preruseni";
  smichej(schuzka_);
  EXPECT_NE(obsah(schuzka_ / "smichano.m4a"), "stary mix");
  EXPECT_NEAR(static_cast<double>(smichano().size()) / 48000.0, 1.0, 0.01);
  zadneMezisoubory();
}

// Asked to stop (the program ends), before the sum or while the reading threads are at work: the earlier mix
// stays as it was, nothing partial or levelled is left, and the answer tells the caller the meeting is not done.
TEST_F(Smichani, StoppedMixLeavesTheOldOneAndSaysSo) {
  mikrofon(30.0);
  system(30.0);
  std::ofstream(schuzka_ / "smichano.m4a") << "stary mix";
  for (const bool hned : {true, false}) {
    SCOPED_TRACE(hned ? "stopped before" : "stopped while reading");
    std::stop_source stop;
    if (hned) stop.request_stop();
    std::jthread zastavit;
    if (!hned) zastavit = std::jthread([&stop] { stop.request_stop(); });
    const bool hotovo = smichej(schuzka_, stop.get_token());
    zastavit = {};
    if (hned) {
      EXPECT_FALSE(hotovo);
    }
    if (!hotovo) {
      EXPECT_EQ(obsah(schuzka_ / "smichano.m4a"), "stary mix");
    }
    zadneMezisoubory();
  }
  // Without a stop the same folder is mixed as always.
  EXPECT_TRUE(smichej(schuzka_, std::stop_token{}));
  EXPECT_NE(obsah(schuzka_ / "smichano.m4a"), "stary mix");
}

}  // namespace
}  // namespace tyrka
