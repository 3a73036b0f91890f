#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/audio/SkladaniBloku.h"

namespace tyrka::audio {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

constexpr int kFrekvenceKusu = 48000;
constexpr int64_t kBlokKusu = 4080;  // 85 ms

nanoseconds delkaKusu(int64_t snimku) { return nanoseconds(snimku * 1'000'000'000LL / kFrekvenceKusu); }

// A piece of `snimku` frames whose samples count on from `prvni` (every channel of a frame the same value),
// starting at `cas`.
media::ZvukovyBlok kusZvuku(int64_t prvni, int64_t snimku, nanoseconds cas, int kanaly = 1) {
  media::ZvukovyBlok b;
  b.frekvence_hz = kFrekvenceKusu;
  b.kanaly = kanaly;
  b.snimku = snimku;
  b.cas = cas;
  std::vector<float> v;
  for (int64_t i = 0; i < snimku; ++i)
    for (int k = 0; k < kanaly; ++k) v.push_back(static_cast<float>(prvni + i));
  b.roviny.emplace_back(v.size() * sizeof(float));
  std::memcpy(b.roviny[0].data(), v.data(), v.size() * sizeof(float));
  return b;
}

struct SlozeneBloky {
  std::vector<media::ZvukovyBlok> bloky;
  SkladaniBloku::Ven ven() {
    return [this](media::ZvukovyBlok b) { bloky.push_back(std::move(b)); };
  }
};

// The first sample of each block, as a frame number of the input.
int64_t prvniSnimekBloku(const media::ZvukovyBlok& b) { return static_cast<int64_t>(b.floaty()[0]); }

// Pieces as a server hands them (sizes varying, now and then longer than a block) become blocks of the
// asked length that hold the frames in order, each stamped with the time of its first frame.
TEST(SkladaniBloku, kusyRuzneDelkySlozeneDoBlokuPresneDelky) {
  for (const int kanaly : {1, 2}) {
    SkladaniBloku s(kBlokKusu);
    SlozeneBloky v;
    const nanoseconds start = milliseconds(10'000);
    int64_t snimek = 0;
    for (const int64_t n : {1000, 240, 4080, 3000, 500, 9000, 77, 4003, 1, 2400, 2400, 2400, 960}) {
      s.pridej(kusZvuku(snimek, n, start + delkaKusu(snimek), kanaly), v.ven());
      snimek += n;
    }
    ASSERT_EQ(static_cast<int64_t>(v.bloky.size()), snimek / kBlokKusu) << kanaly;
    EXPECT_EQ(s.ceka(), snimek % kBlokKusu);
    for (size_t i = 0; i < v.bloky.size(); ++i) {
      const auto& b = v.bloky[i];
      const int64_t od = static_cast<int64_t>(i) * kBlokKusu;
      ASSERT_EQ(b.snimku, kBlokKusu);
      EXPECT_EQ(b.kanaly, kanaly);
      EXPECT_EQ(b.frekvence_hz, kFrekvenceKusu);
      ASSERT_EQ(b.roviny[0].size(), static_cast<size_t>(kBlokKusu * kanaly) * sizeof(float));
      for (int64_t j = 0; j < kBlokKusu * kanaly; ++j)
        ASSERT_EQ(b.floaty()[j], static_cast<float>(od + j / kanaly)) << "blok " << i << ", vzorek " << j;
      // Within a nanosecond per piece of the frame's own time (times of pieces are whole nanoseconds).
      EXPECT_LE(std::chrono::abs(b.cas - (start + delkaKusu(od))), nanoseconds(2)) << "blok " << i;
    }
  }
}

// What is gathered at the end goes on as a shorter block; a forgotten remainder never appears.
TEST(SkladaniBloku, vyprazdneniPredaZbytekAZahozeniHoZapomene) {
  SkladaniBloku s(kBlokKusu);
  SlozeneBloky v;
  s.pridej(kusZvuku(0, 5000, milliseconds(1000)), v.ven());
  s.vyprazdni(v.ven());
  ASSERT_EQ(v.bloky.size(), 2u);
  EXPECT_EQ(v.bloky[1].snimku, 5000 - kBlokKusu);
  EXPECT_EQ(prvniSnimekBloku(v.bloky[1]), kBlokKusu);
  EXPECT_LE(std::chrono::abs(v.bloky[1].cas - (milliseconds(1000) + delkaKusu(kBlokKusu))), nanoseconds(1));
  s.vyprazdni(v.ven());
  EXPECT_EQ(v.bloky.size(), 2u);

  s.pridej(kusZvuku(0, 1000, milliseconds(5000)), v.ven());
  s.zahod();
  s.pridej(kusZvuku(0, kBlokKusu, milliseconds(9000)), v.ven());
  ASSERT_EQ(v.bloky.size(), 3u);
  EXPECT_EQ(v.bloky[2].cas, milliseconds(9000));
  EXPECT_EQ(v.bloky[2].snimku, kBlokKusu);
}

// A piece that does not continue the block being gathered ends that block early: a stall the capture's
// timing jumped over, or times moved back by more than a correction. Corrections do not.
TEST(SkladaniBloku, kusMimoNavaznostUkonciBlok) {
  struct Pripad {
    const char* nazev;
    nanoseconds posun;  // where the second piece lies against the end of the first
    bool ukonci;
  };
  for (const auto& p : {Pripad{"skok přes výpadek", milliseconds(120), true},
                        Pripad{"posun zpět", -milliseconds(15), true},
                        Pripad{"oprava dopředu", microseconds(400), false},
                        Pripad{"oprava zpět při startu", -milliseconds(6), false}}) {
    SkladaniBloku s(kBlokKusu);
    SlozeneBloky v;
    const nanoseconds start = milliseconds(2000);
    s.pridej(kusZvuku(0, 1500, start), v.ven());
    const nanoseconds druhy = start + delkaKusu(1500) + p.posun;
    s.pridej(kusZvuku(1500, 3000, druhy), v.ven());
    if (p.ukonci) {
      ASSERT_EQ(v.bloky.size(), 1u) << p.nazev;
      EXPECT_EQ(v.bloky[0].snimku, 1500) << p.nazev;
      EXPECT_LE(std::chrono::abs(v.bloky[0].cas - start), nanoseconds(1)) << p.nazev;
      EXPECT_EQ(s.ceka(), 3000) << p.nazev;
      s.vyprazdni(v.ven());
      EXPECT_LE(std::chrono::abs(v.bloky[1].cas - druhy), nanoseconds(1)) << p.nazev;
      EXPECT_EQ(prvniSnimekBloku(v.bloky[1]), 1500) << p.nazev;
    } else {
      // One block of the whole length, begun with the first piece.
      ASSERT_EQ(v.bloky.size(), 1u) << p.nazev;
      EXPECT_EQ(v.bloky[0].snimku, kBlokKusu) << p.nazev;
      EXPECT_EQ(prvniSnimekBloku(v.bloky[0]), 0) << p.nazev;
      EXPECT_EQ(s.ceka(), 4500 - kBlokKusu) << p.nazev;
    }
  }
}

// Without a length, and for what cannot be laid back to back (16-bit, planar), every piece goes on as it
// came, after whatever was gathered.
TEST(SkladaniBloku, bezDelkyANeslozitelneKusyProchazeji) {
  {
    SkladaniBloku s(0);
    SlozeneBloky v;
    for (int i = 0; i < 3; ++i) s.pridej(kusZvuku(i * 100, 100, milliseconds(100 + i)), v.ven());
    ASSERT_EQ(v.bloky.size(), 3u);
    EXPECT_EQ(v.bloky[2].snimku, 100);
  }
  SkladaniBloku s(kBlokKusu);
  SlozeneBloky v;
  s.pridej(kusZvuku(0, 500, milliseconds(1000)), v.ven());
  media::ZvukovyBlok cela = kusZvuku(500, 200, milliseconds(1000) + delkaKusu(500));
  cela.format = media::FormatVzorku::int16;
  s.pridej(std::move(cela), v.ven());
  ASSERT_EQ(v.bloky.size(), 2u);
  EXPECT_EQ(v.bloky[0].snimku, 500);
  EXPECT_EQ(v.bloky[1].format, media::FormatVzorku::int16);
  EXPECT_EQ(s.ceka(), 0);
}

}  // namespace
}  // namespace tyrka::audio
