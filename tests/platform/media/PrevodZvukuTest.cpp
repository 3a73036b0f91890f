#include "platform/media/PrevodZvuku.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "support/LogZachyt.h"

namespace tyrka {
namespace {

using media::FormatVzorku;
using media::ZvukovyBlok;
using std::chrono::nanoseconds;

constexpr int64_t kNs = 1'000'000'000;

nanoseconds s(double sekundy) { return nanoseconds(static_cast<int64_t>(std::llround(sekundy * kNs))); }

ZvukovyBlok mono48(int64_t snimku, nanoseconds cas, float hodnota = 0.25f) {
  std::vector<float> x(static_cast<size_t>(snimku));
  for (int64_t i = 0; i < snimku; ++i) x[static_cast<size_t>(i)] = hodnota + static_cast<float>(i % 7) * 0.001f;
  return ZvukovyBlok::monoFloat(x, 48000, cas);
}

struct Vystup {
  std::vector<ZvukovyBlok> bloky;
  PrevodZvuku::Prijemce prijemce() {
    return [this](ZvukovyBlok b) { bloky.push_back(std::move(b)); };
  }
  int64_t snimku() const {
    int64_t n = 0;
    for (const auto& b : bloky) n += b.snimku;
    return n;
  }
  int64_t ticha() const {  // frames of the blocks that are all zero
    int64_t n = 0;
    for (const auto& b : bloky) {
      bool nuly = true;
      for (int64_t i = 0; i < b.snimku && nuly; ++i) nuly = b.vzorek(0, i) == 0.0f;
      if (nuly) n += b.snimku;
    }
    return n;
  }
};

TEST(PrevodZvuku, WorkingFormatWithExactTimesComesOutSampleForSample) {
  test::LogZachyt log;
  PrevodZvuku p("zvuk počítače");
  Vystup v;
  for (int k = 0; k < 5; ++k) {
    const ZvukovyBlok vstup = mono48(480, nanoseconds(k * 480 * kNs / 48000) + s(100));
    v.bloky.clear();
    ASSERT_EQ(p.preved(vstup, v.prijemce()), 480);
    ASSERT_EQ(v.bloky.size(), 1u);
    const ZvukovyBlok& b = v.bloky[0];
    EXPECT_EQ(b.frekvence_hz, 48000);
    EXPECT_EQ(b.kanaly, 1);
    EXPECT_EQ(b.format, FormatVzorku::float32);
    EXPECT_EQ(b.cas, vstup.cas);
    EXPECT_EQ(0, std::memcmp(b.roviny[0].data(), vstup.roviny[0].data(), 480 * sizeof(float)));
  }
  EXPECT_TRUE(log.radky().empty());
}

TEST(PrevodZvuku, StereoInt16At44100IsLoggedScaledAndResampled) {
  test::LogZachyt log;
  PrevodZvuku p("test");
  ZvukovyBlok b;
  b.format = FormatVzorku::int16;
  b.prokladany = true;
  b.frekvence_hz = 44100;
  b.kanaly = 2;
  b.snimku = 4410;
  b.roviny.emplace_back(4410 * 2 * 2);
  auto* x = reinterpret_cast<int16_t*>(b.roviny[0].data());
  for (int i = 0; i < 4410; ++i) {
    x[2 * i] = 16384;  // 0.5 after scaling
    x[2 * i + 1] = 0;
  }
  Vystup v;
  const int64_t n = p.preved(b, v.prijemce());
  EXPECT_GT(n, 0);
  EXPECT_LE(n, 4410 * 48000 / 44100);
  ASSERT_EQ(log.radky().size(), 2u);  // the format, then the channel choice
  EXPECT_EQ(log.radky()[0], "test videa: formát 44100 Hz, 2 kan., int16 prokl.");
  EXPECT_EQ(log.radky()[1].rfind("test videa: 2 kanály, beru kanál 1 (", 0), 0u);
  // Past the resampler's start-up the level is the scaled one.
  const ZvukovyBlok& ven = v.bloky.back();
  EXPECT_NEAR(ven.vzorek(0, ven.snimku - 100), 0.5f, 0.01f);
}

// Holes, jitter, overlaps and restarts after a first block of 0.1 s at 10 s.
TEST(PrevodZvuku, PlacesBlocksOnOneTimeline) {
  struct Pripad {
    const char* nazev;
    double posun;          // start of the second block relative to the expected time, seconds
    int64_t ocekavano;     // frames handed over for the second block
    int64_t ticha;         // of them silence
    const char* zaznam;    // log line, "" for none
    bool restart;          // the second block starts at its own time
  };
  const Pripad pripady[] = {
      {"jitter", 0.04, 4800, 0, "", false},
      {"díra 0.3 s", 0.3, 14400 + 4800, 14400, "", false},
      {"díra 2 s", 2.0, 96000 + 4800, 96000, "test videa: díra 2.00 s doplněna tichem", false},
      {"díra 1801 s", 1801.0, 4800, 0, "test videa: díra 1801 s je moc dlouhá, tichem ji nedoplňuji", true},
      {"překryv 0.02 s", -0.02, 4800, 0, "", false},
      {"překryv 0.06 s", -0.06, 4800 - 2880, 0, "", false},
      {"krok zpět 0.6 s", -0.6, 4800, 0, "", true},
  };
  for (const Pripad& c : pripady) {
    SCOPED_TRACE(c.nazev);
    test::LogZachyt log;
    PrevodZvuku p("test");
    Vystup v;
    ASSERT_EQ(p.preved(mono48(4800, s(10.0)), v.prijemce()), 4800);
    v.bloky.clear();
    const nanoseconds cas = s(10.1 + c.posun);
    EXPECT_EQ(p.preved(mono48(4800, cas), v.prijemce()), c.ocekavano);
    EXPECT_EQ(v.snimku(), c.ocekavano);
    EXPECT_EQ(v.ticha(), c.ticha);
    ASSERT_FALSE(v.bloky.empty());
    EXPECT_EQ(v.bloky.front().cas, c.restart ? cas : s(10.1));
    for (size_t i = 1; i < v.bloky.size(); ++i) {  // back to back
      EXPECT_EQ(v.bloky[i].cas, v.bloky[i - 1].cas + nanoseconds(v.bloky[i - 1].snimku * kNs / 48000));
    }
    for (const auto& b : v.bloky) EXPECT_LE(b.snimku, PrevodZvuku::kMaxTicha > 4800 ? PrevodZvuku::kMaxTicha : 4800);
    const auto radky = log.radky();
    if (*c.zaznam) {
      ASSERT_EQ(radky.size(), 1u);
      EXPECT_EQ(radky[0], c.zaznam);
    } else {
      EXPECT_TRUE(radky.empty()) << radky.front();
    }
  }
}

TEST(PrevodZvuku, OverlapOfTwoTenthsDropsNineThousandSixHundredFrames) {
  PrevodZvuku p("test");
  Vystup v;
  p.preved(mono48(48000, s(0)), v.prijemce());
  v.bloky.clear();
  EXPECT_EQ(p.preved(mono48(48000, s(0.8)), v.prijemce()), 48000 - 9600);
  ASSERT_EQ(v.bloky.size(), 1u);
  EXPECT_EQ(v.bloky[0].cas, s(1.0));
}

TEST(PrevodZvuku, BlockInsideWrittenTimeIsDroppedAndTheTimelineStays) {
  PrevodZvuku p("test");
  Vystup v;
  p.preved(mono48(48000, s(0)), v.prijemce());
  EXPECT_EQ(p.preved(mono48(4800, s(0.7)), v.prijemce()), 0);
  EXPECT_EQ(p.dalsiPts(), s(1.0));
  v.bloky.clear();
  // The next block 0.1 s late gets its hole filled from where the timeline stood.
  EXPECT_EQ(p.preved(mono48(4800, s(1.1)), v.prijemce()), 4800 + 4800);
  EXPECT_EQ(v.bloky.front().cas, s(1.0));
}

// A hole of 30 minutes is filled in full, but never with one huge buffer.
TEST(PrevodZvuku, LongHoleComesAsSilenceInBlocksOfAtMostOneSecond) {
  PrevodZvuku p("test");
  Vystup v;
  p.preved(mono48(4800, s(0)), v.prijemce());
  int64_t celkem = 0;
  int64_t nejvetsi = 0;
  size_t bloku = 0;
  const int64_t n = p.preved(mono48(4800, s(0.1 + 1800.0)), [&](ZvukovyBlok b) {
    celkem += b.snimku;
    nejvetsi = std::max(nejvetsi, b.snimku);
    ++bloku;
  });
  EXPECT_EQ(n, 86'400'000 + 4800);
  EXPECT_EQ(celkem, n);
  EXPECT_LE(nejvetsi, 48000);
  EXPECT_EQ(bloku, 1800u + 1u);
}

TEST(PrevodZvuku, EmptyOrDamagedBlocksYieldNothing) {
  test::LogZachyt log;
  PrevodZvuku p("test");
  Vystup v;
  ZvukovyBlok prazdny = mono48(0, s(0));
  EXPECT_EQ(p.preved(prazdny, v.prijemce()), 0);
  ZvukovyBlok kratky = mono48(480, s(0));
  kratky.snimku = 960;  // claims more than its data holds
  EXPECT_EQ(p.preved(kratky, v.prijemce()), 0);
  ZvukovyBlok bezDat = mono48(480, s(0));
  bezDat.kanaly = 2;
  bezDat.prokladany = false;  // a second plane is missing
  EXPECT_EQ(p.preved(bezDat, v.prijemce()), 0);
  EXPECT_TRUE(v.bloky.empty());
  EXPECT_FALSE(p.dalsiPts());
  // The changed format was logged even though the block was unusable.
  ASSERT_FALSE(log.radky().empty());
  EXPECT_EQ(log.radky().back(), "test videa: formát 48000 Hz, 2 kan., float");
}

TEST(PrevodZvuku, SilenceForAHoleBeforeABlock) {
  ZvukovyBlok stereo;
  stereo.format = FormatVzorku::float32;
  stereo.prokladany = false;
  stereo.frekvence_hz = 48000;
  stereo.kanaly = 2;
  stereo.snimku = 480;
  stereo.roviny.assign(2, std::vector<std::byte>(480 * 4, std::byte{1}));
  stereo.cas = s(11.0);

  Vystup v;
  EXPECT_EQ(PrevodZvuku::tichoDoDiry(stereo, s(10.96), v.prijemce()), 0);  // 0.04 s
  EXPECT_EQ(PrevodZvuku::tichoDoDiry(stereo, s(11.0 - 1801.0), v.prijemce()), 0);
  EXPECT_EQ(PrevodZvuku::tichoDoDiry(stereo, s(12.0), v.prijemce()), 0);  // no hole: it lies ahead
  EXPECT_TRUE(v.bloky.empty());

  EXPECT_EQ(PrevodZvuku::tichoDoDiry(stereo, s(10.0), v.prijemce()), 48000);
  ASSERT_EQ(v.bloky.size(), 1u);
  const ZvukovyBlok& t = v.bloky[0];
  EXPECT_EQ(t.cas, s(10.0));
  EXPECT_EQ(t.kanaly, 2);
  EXPECT_EQ(t.frekvence_hz, 48000);
  EXPECT_FALSE(t.prokladany);
  EXPECT_EQ(v.ticha(), 48000);

  v.bloky.clear();
  EXPECT_EQ(PrevodZvuku::tichoDoDiry(stereo, s(8.5), v.prijemce()), 120000);
  ASSERT_EQ(v.bloky.size(), 3u);  // 48,000 + 48,000 + 24,000
  EXPECT_EQ(v.bloky[2].cas, s(10.5));
}

// Three channels with the tone on the third: the chooser follows the voice, the 0.1 constants never
// leak into the output.
TEST(PrevodZvuku, ThreeChannelsFollowTheVoiceChannel) {
  PrevodZvuku p("test");
  ZvukovyBlok b;
  b.prokladany = true;
  b.kanaly = 3;
  b.frekvence_hz = 48000;
  b.snimku = 4800;
  b.roviny.emplace_back(4800 * 3 * 4);
  float* x = b.floaty();
  for (int i = 0; i < 4800; ++i) {
    x[3 * i] = 0.1f;
    x[3 * i + 1] = 0.1f;
    x[3 * i + 2] = 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 440 * i / 48000.0));
  }
  Vystup v;
  ASSERT_EQ(p.preved(b, v.prijemce()), 4800);
  for (int i = 0; i < 4800; i += 97) EXPECT_FLOAT_EQ(v.bloky[0].vzorek(0, i), x[3 * i + 2]);
}

}  // namespace
}  // namespace tyrka
