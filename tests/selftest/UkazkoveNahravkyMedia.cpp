// The sample recordings as files: three AAC tracks of one length spoken by espeak-ng, the same in every run, the
// movie made by ffmpeg with the far side first, and no work folder left behind in any case.

#include "selftest/UkazkoveNahravky.h"

#include "platform/media/CteckaZvuku.h"
#include "platform/sys/DocasnaSlozka.h"
#include "support/DocasnyDomov.h"
#include "support/MediaFixtury.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace tyrka::samotest {
namespace {

namespace fs = std::filesystem;

constexpr double kAacRamec_s = 1024.0 / kFrekvenceUkazky_hz;

class UkazkoveSoubory : public test::DocasnyDomovFixture {
 protected:
  // Work folders of the given prefix left in the per-user temporary folder.
  int zbyloSlozek(std::string_view predpona) {
    int n = 0;
    for (const auto& e : fs::directory_iterator(sys::docasnaSlozka()))
      if (e.path().filename().string().starts_with(predpona)) ++n;
    return n;
  }

  static std::vector<float> precti(const fs::path& soubor, int stopa = 0) {
    return media::nactiZvuk(soubor, {.stopa = stopa, .frekvence_hz = 0, .kanaly = 0});
  }

  static double rms(const std::vector<float>& x, size_t od, size_t n) {
    double s = 0;
    for (size_t i = od; i < od + n && i < x.size(); ++i) s += static_cast<double>(x[i]) * x[i];
    return std::sqrt(s / static_cast<double>(n));
  }
};

TEST_F(UkazkoveSoubory, ThreeTracksOfOneLengthTheSameInEveryRun) {
  const fs::path a = domov / "a";
  const fs::path b = domov / "b";
  fs::create_directories(a);
  fs::create_directories(b);
  ASSERT_TRUE(ukazkovyZvuk(a, 20.0));
  EXPECT_EQ(zbyloSlozek("zrm-test-say-"), 0);
  for (const char* nazev : {"mic.m4a", "system.m4a", "smichano.m4a"}) {
    const auto info = test::ffprobe(a / nazev);
    ASSERT_EQ(info.proudy.size(), 1u) << nazev;
    EXPECT_EQ(info.proudy[0].kodek, "aac") << nazev;
    EXPECT_EQ(info.proudy[0].vzorkovaciFrekvence_hz, 8000) << nazev;
    EXPECT_EQ(info.proudy[0].kanaly, 1) << nazev;
    EXPECT_NEAR(info.delka_s, 20.0, kAacRamec_s) << nazev;
    EXPECT_EQ(precti(a / nazev).size(), 160000u) << nazev;
  }
  const auto mic = precti(a / "mic.m4a");
  const auto sys = precti(a / "system.m4a");
  const auto mix = precti(a / "smichano.m4a");
  // 0.6 s of silence, then the microphone side speaks and the far side carries 0.04 of it.
  EXPECT_LT(rms(mic, 0, 4000), 1e-3);
  const double mluvi = rms(mic, 4800, 8000 * 10);
  EXPECT_GT(mluvi, 0.02);
  EXPECT_NEAR(rms(sys, 4800, 8000 * 10) / mluvi, 0.04, 0.01);
  EXPECT_NEAR(rms(mix, 4800, 8000 * 10) / mluvi, 1.04, 0.05);

  ASSERT_TRUE(ukazkovyZvuk(b, 20.0));
  EXPECT_EQ(precti(b / "mic.m4a"), mic);
  EXPECT_EQ(precti(b / "smichano.m4a"), mix);
}

TEST_F(UkazkoveSoubory, HalfASecondAndSixTenthsGiveSilentFiles) {
  for (const double delka : {0.5, 0.6}) {
    const fs::path slozka = domov / std::to_string(delka);
    fs::create_directories(slozka);
    ASSERT_TRUE(ukazkovyZvuk(slozka, delka)) << delka;
    for (const char* nazev : {"mic.m4a", "system.m4a", "smichano.m4a"}) {
      const auto x = precti(slozka / nazev);
      EXPECT_EQ(x.size(), static_cast<size_t>(delka * 8000)) << nazev;
      EXPECT_TRUE(std::all_of(x.begin(), x.end(), [](float v) { return std::fabs(v) < 1e-4f; })) << nazev;
    }
  }
  EXPECT_FALSE(ukazkovyZvuk(domov.cesta(), -1.0));
  EXPECT_FALSE(ukazkovyZvuk(domov / "neni", 2.0));  // no such folder: the files cannot be written
  EXPECT_EQ(zbyloSlozek("zrm-test-say-"), 0);
}

TEST_F(UkazkoveSoubory, MovieHoldsAStillPictureAndTheFarSideFirst) {
  const fs::path film = domov / "videa" / "nove" / "ukazka.mov";
  ASSERT_TRUE(ukazkoveVideo(film, 6.0));
  EXPECT_EQ(zbyloSlozek("zrm-test-video-"), 0);
  EXPECT_EQ(zbyloSlozek("zrm-test-say-"), 0);
  const auto info = test::ffprobe(film);
  ASSERT_EQ(info.proudy.size(), 3u);
  ASSERT_NE(info.video(), nullptr);
  EXPECT_EQ(info.video()->kodek, "h264");
  EXPECT_EQ(info.video()->sirka, 1280);
  EXPECT_EQ(info.video()->vyska, 720);
  EXPECT_EQ(info.json["streams"][0]["r_frame_rate"], "1/1");
  EXPECT_NEAR(info.delka_s, 6.0, kAacRamec_s);
  for (size_t i = 1; i < 3; ++i) {
    EXPECT_EQ(info.proudy[i].typ, "audio");
    EXPECT_EQ(info.proudy[i].kodek, "aac");
    EXPECT_EQ(info.proudy[i].vzorkovaciFrekvence_hz, 8000);
    EXPECT_EQ(info.proudy[i].kanaly, 1);
  }
  // In the first six seconds the microphone side speaks: the first track (far side) carries 0.04 of the second.
  const auto daleko = precti(film, 0);
  const auto mikrofon = precti(film, 1);
  EXPECT_NEAR(rms(daleko, 4800, 8000 * 5) / rms(mikrofon, 4800, 8000 * 5), 0.04, 0.01);
}

TEST_F(UkazkoveSoubory, WithoutFfmpegAtItsPlacesNothingIsMadeNorLeft) {
  const fs::path nespustitelny = domov / "ffmpeg";
  std::ofstream(nespustitelny) << "#!/bin/sh\nexit 0\n";
  fs::permissions(nespustitelny, fs::perms::owner_read | fs::perms::owner_write);
  const fs::path film = domov / "film.mov";
  EXPECT_FALSE(ukazkoveVideo(film, 3.0, {.mistaFfmpeg = {domov / "nic" / "ffmpeg", nespustitelny, domov.cesta()}}));
  EXPECT_FALSE(fs::exists(film));
  EXPECT_EQ(zbyloSlozek("zrm-test-video-"), 0);
  EXPECT_EQ(zbyloSlozek("zrm-test-say-"), 0);

  // A tool that fails: false, and the work folder goes as well.
  const fs::path selze = domov / "selze";
  std::ofstream(selze) << "#!/bin/sh\nexit 1\n";
  fs::permissions(selze, fs::perms::owner_all);
  EXPECT_FALSE(ukazkoveVideo(film, 1.0, {.mistaFfmpeg = {selze}}));
  EXPECT_EQ(zbyloSlozek("zrm-test-video-"), 0);
}

}  // namespace
}  // namespace tyrka::samotest
