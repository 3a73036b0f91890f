// Levelling of real files: formats, the mean gain, the limiter, unreadable and damaged sources.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <stop_token>

#include "support/Signal.h"
#include "platform/media/CteckaZvuku.h"
#include "base/VyrovnaniMikrofonu.h"
#include "base/ZapisSouctu.h"
#include "platform/sys/Vlakna.h"
#include "support/DocasnyDomov.h"
#include "support/MediaFixtury.h"
#include "support/Prikaz.h"

namespace tyrka {
namespace {

namespace fs = std::filesystem;
using V = VyrovnaniMikrofonu;

class VyrovnaniSouboru : public test::DocasnyDomovFixture {
 protected:
  fs::path slozka() const { return domov.tmp(); }
  static std::vector<float> nacti(const fs::path& p, int rate = 48000) {
    media::VolbyCteniZvuku v;
    v.frekvence_hz = rate;
    v.kanaly = 1;
    return media::nactiZvuk(p, v);
  }
};

TEST_F(VyrovnaniSouboru, SilenceGetsFiftyTimesAndStaysSilent) {
  const fs::path zdroj = test::udelejTicho(slozka(), "ticho.wav", {.delka_s = 1.0});
  const fs::path cil = slozka() / "ticho-vyrovnane.caf";
  const auto g = V::zapis(zdroj, cil);
  ASSERT_TRUE(g);
  EXPECT_NEAR(*g, 20.0 * std::log10(50.0), 0.01);
  const auto info = test::ffprobe(cil);
  ASSERT_NE(info.zvuk(), nullptr);
  EXPECT_EQ(info.zvuk()->kodek, "pcm_f32le");
  EXPECT_EQ(info.zvuk()->kanaly, 1);
  EXPECT_EQ(info.zvuk()->vzorkovaciFrekvence_hz, 48000);
  const auto x = nacti(cil);
  EXPECT_EQ(x.size(), 48000u);
  EXPECT_EQ(test::spicka(x), 0.0f);
}

TEST_F(VyrovnaniSouboru, QuietToneIsBroughtToTheTargetRms) {
  // Amplitude 0.05: RMS 0.0354 → gain min(50, 4.24, 12) = 4.24 (+12.6 dB), levelled RMS 0.15.
  const fs::path zdroj = test::udelejTon(slozka(), "ton.wav", {.delka_s = 3.0, .amplituda = 0.05, .kodek = "pcm_f32le"});
  const fs::path cil = slozka() / "ton-vyrovnany.caf";
  const auto g = V::zapis(zdroj, cil);
  ASSERT_TRUE(g);
  EXPECT_NEAR(*g, 20.0 * std::log10(0.15 / (0.05 / std::sqrt(2.0))), 0.05);
  const auto x = nacti(cil);
  EXPECT_EQ(x.size(), 3u * 48000u);
  EXPECT_NEAR(test::rmsUseku(x, 0.5, 2.5), 0.15, 0.002);
}

TEST_F(VyrovnaniSouboru, KeepsTheSourceRate) {
  const fs::path zdroj =
      test::udelejTon(slozka(), "ton44.wav", {.delka_s = 1.0, .vzorkovaciFrekvence_hz = 44100, .amplituda = 0.1});
  const fs::path cil = slozka() / "ton44-vyrovnany.caf";
  ASSERT_TRUE(V::zapis(zdroj, cil));
  EXPECT_EQ(test::ffprobe(cil).zvuk()->vzorkovaciFrekvence_hz, 44100);
  EXPECT_EQ(nacti(cil, 0).size(), 44100u);
}

// The signal in one channel of two is halved by the averaging before it is measured and levelled.
TEST_F(VyrovnaniSouboru, StereoWithOneSilentChannelIsAveraged) {
  const fs::path zdroj = slozka() / "jeden-kanal.wav";
  test::spustPrikaz({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=f=440:r=48000:d=2", "-af",
                     "pan=stereo|c0=0.2828*c0|c1=0*c0", "-c:a", "pcm_f32le", "-y", zdroj.string()});
  const fs::path cil = slozka() / "jeden-kanal-vyrovnany.caf";
  const auto g = V::zapis(zdroj, cil);
  ASSERT_TRUE(g);
  // ffmpeg's sine has amplitude 1/8: 0.2828/8 = 0.0354 peak in one channel, halved to RMS 0.0125.
  EXPECT_NEAR(*g, 20.0 * std::log10(0.15 / (0.0354 / 2 / std::sqrt(2.0))), 0.1);
  EXPECT_EQ(test::ffprobe(cil).zvuk()->kanaly, 1);
  EXPECT_NEAR(test::rmsUseku(nacti(cil), 0.5, 1.5), 0.15, 0.003);
}

TEST_F(VyrovnaniSouboru, LoudToneIsAttenuated) {
  // Amplitude 0.99: RMS 0.7 → gain 0.214 (−13.4 dB); there is no lower bound.
  const fs::path zdroj = test::udelejTon(slozka(), "hlasity.wav", {.delka_s = 2.0, .amplituda = 0.99, .kodek = "pcm_f32le"});
  const fs::path cil = slozka() / "hlasity-vyrovnany.caf";
  const auto g = V::zapis(zdroj, cil);
  ASSERT_TRUE(g);
  EXPECT_NEAR(*g, 20.0 * std::log10(0.15 / (0.99 / std::sqrt(2.0))), 0.05);
  EXPECT_NEAR(test::rmsUseku(nacti(cil), 0.5, 1.5), 0.15, 0.002);
}

TEST_F(VyrovnaniSouboru, UnreadableSourceWritesNothing) {
  const fs::path cil = slozka() / "nic.caf";
  EXPECT_FALSE(V::zapis(slozka() / "neexistuje.m4a", cil));
  EXPECT_FALSE(fs::exists(cil));
  const fs::path smeti = slozka() / "smeti.m4a";
  std::ofstream(smeti) << "tohle neni zvuk";
  EXPECT_FALSE(V::zapis(smeti, cil));
  EXPECT_FALSE(fs::exists(cil));
  EXPECT_FALSE(V::zesileniRamcu(smeti));
  // A file without samples.
  const fs::path prazdny = test::udelejTicho(slozka(), "prazdny.wav", {.delka_s = 0.0});
  EXPECT_FALSE(V::zapis(prazdny, cil));
  EXPECT_FALSE(fs::exists(cil));
}

// A read error part-way is an error, never the end of the file: no levelled half of a track.
TEST_F(VyrovnaniSouboru, DamagedMiddleIsAnErrorNotTheEnd) {
  const fs::path zdroj = test::udelejTon(slozka(), "poskozeny.m4a", {.delka_s = 5.0, .amplituda = 0.2, .kodek = "aac"});
  ASSERT_TRUE(V::zesileniRamcu(zdroj));
  test::poskodStred(zdroj);
  const fs::path cil = slozka() / "poskozeny.caf";
  EXPECT_FALSE(V::zesileniRamcu(zdroj));
  EXPECT_FALSE(V::zapis(zdroj, cil));
  EXPECT_FALSE(fs::exists(cil));
}

TEST_F(VyrovnaniSouboru, ShortFileGetsOneGain) {
  const fs::path zdroj = test::udelejTon(slozka(), "kratky.wav", {.delka_s = 0.1, .amplituda = 0.2, .kodek = "pcm_f32le"});
  const auto k = V::zesileniRamcu(zdroj);
  ASSERT_TRUE(k);
  EXPECT_EQ(k->F, 12000);
  ASSERT_EQ(k->g.size(), 1u);
  EXPECT_NEAR(k->g[0], 0.15 / (0.2 / std::sqrt(2.0)), 0.01);
}

// A source of the sum: a 0.1 tone for `zbyva` frames, counting its reads.
struct ZdrojTonu {
  explicit ZdrojTonu(int64_t delka) : zbyva(delka) {}
  int64_t pricti(float* mix, int64_t n) {
    ++cteni;
    const int64_t k = std::min(n, zbyva);
    for (int64_t i = 0; i < k; ++i) mix[i] += 0.1f;
    zbyva -= k;
    if (poCteni) poCteni(cteni);
    return k;
  }
  int64_t zbyva;
  int cteni = 0;
  std::function<void(int)> poCteni;
};

// Asked to stop while summing, the sum ends before its next block and writes nothing; the meeting mix passes
// no token, so a stop asked of its thread does not end it.
TEST_F(VyrovnaniSouboru, SumEndsAtTheNextBlockWhenAskedToStop) {
  const fs::path cil = slozka() / "soucet.m4a";
  std::stop_source stop;
  std::vector<std::unique_ptr<ZdrojTonu>> zdroje;
  zdroje.push_back(std::make_unique<ZdrojTonu>(48000 * 600));  // ten minutes in 0.1 s blocks
  zdroje.front()->poCteni = [&](int cteni) {
    if (cteni == 3) stop.request_stop();
  };
  EXPECT_THROW(zapisSoucet(zdroje, cil, 48000, 64000, 4800, stop.get_token()), std::runtime_error);
  EXPECT_EQ(zdroje.front()->cteni, 3);
  EXPECT_FALSE(fs::exists(cil));
  for (const auto& e : fs::recursive_directory_iterator(slozka()))
    EXPECT_EQ(e.path().filename().string().find("soucet"), std::string::npos) << "left behind: " << e.path();

  std::stop_source vlakna;
  vlakna.request_stop();
  const sys::AktualniZastaveni aktualni(vlakna.get_token());
  zdroje.clear();
  zdroje.push_back(std::make_unique<ZdrojTonu>(48000 * 2));
  zapisSoucet(zdroje, cil, 48000, 64000, 4800);
  EXPECT_EQ(nacti(cil).size(), 2u * 48000u);
}

// The levelled copy is given up when its thread is asked to stop: nothing is written.
TEST_F(VyrovnaniSouboru, LevellingWritesNothingOnceTheThreadIsAskedToStop) {
  const fs::path zdroj = test::udelejTon(slozka(), "ton.wav", {.delka_s = 3.0, .amplituda = 0.05, .kodek = "pcm_f32le"});
  const fs::path cil = slozka() / "ton-vyrovnany.caf";
  std::stop_source stop;
  stop.request_stop();
  {
    const sys::AktualniZastaveni aktualni(stop.get_token());
    EXPECT_FALSE(V::zapis(zdroj, cil));
  }
  EXPECT_FALSE(fs::exists(cil));
  for (const auto& e : fs::recursive_directory_iterator(slozka()))
    EXPECT_EQ(e.path().filename().string().find("vyrovnany"), std::string::npos) << "left behind: " << e.path();
  EXPECT_TRUE(V::zapis(zdroj, cil));  // the same thread once its stop is no longer current
}

}  // namespace
}  // namespace tyrka
