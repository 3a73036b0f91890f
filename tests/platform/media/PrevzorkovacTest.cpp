// Streaming conversion of any sample block to float at a target rate and channel count.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "PomocMedia.h"
#include "platform/media/ChybaMedia.h"
#include "platform/media/Prevzorkovac.h"

namespace media = tyrka::media;
using namespace tyrka::test;
using namespace std::chrono_literals;

namespace {

// A block of `kanaly` channels holding the given per-channel functions of the frame index.
media::ZvukovyBlok blok(media::FormatVzorku format, bool prokladany, int frekvence, int kanaly, int64_t od, int64_t n,
                        const std::function<float(int kanal, int64_t snimek)>& f) {
  media::ZvukovyBlok b;
  b.format = format;
  b.prokladany = prokladany;
  b.frekvence_hz = frekvence;
  b.kanaly = kanaly;
  b.snimku = n;
  const size_t bps = b.bajtuNaVzorek();
  b.roviny.assign(prokladany ? 1 : static_cast<size_t>(kanaly),
                  std::vector<std::byte>(static_cast<size_t>(n) * bps * (prokladany ? kanaly : 1)));
  for (int64_t i = 0; i < n; ++i)
    for (int c = 0; c < kanaly; ++c) {
      const float x = f(c, od + i);
      auto& r = b.roviny[prokladany ? 0 : static_cast<size_t>(c)];
      const size_t idx = static_cast<size_t>(prokladany ? i * kanaly + c : i);
      if (format == media::FormatVzorku::float32) {
        std::memcpy(r.data() + idx * 4, &x, 4);
      } else {
        const auto s = static_cast<int16_t>(std::lround(x * 32767));
        std::memcpy(r.data() + idx * 2, &s, 2);
      }
    }
  return b;
}

TEST(Prevzorkovac, Z44k1StereoNa48kMonoZachovaTonADelku) {
  media::Prevzorkovac p({.frekvence_hz = 48000, .kanaly = 1});
  std::vector<float> ven;
  auto ton = [](int, int64_t i) { return 0.5f * static_cast<float>(std::sin(2 * M_PI * 1000 * i / 44100.0)); };
  const int64_t prvni = p.preved(blok(media::FormatVzorku::int16, true, 44100, 2, 0, 441, ton), ven);
  EXPECT_GT(prvni, 0);
  EXPECT_LE(prvni, 441 * 48000 / 44100);  // what the filter needs stays inside
  for (int k = 1; k < 300; ++k) p.preved(blok(media::FormatVzorku::int16, true, 44100, 2, k * 441, 441, ton), ven);
  EXPECT_GT(p.zadrzenoSnimku(), 0);
  p.dokonci(ven);
  EXPECT_EQ(p.zadrzenoSnimku(), 0);
  EXPECT_NEAR(static_cast<double>(ven.size()), 3 * 48000, 2);  // 3 s
  EXPECT_NEAR(odhadFrekvence(ven, 48000), 1000, 0.5);
  EXPECT_NEAR(rms(ven, 4800, 48000 * 2), 0.5 / std::sqrt(2.0), 0.01);
}

// Every layout is read right, and two channels are averaged (opposite channels cancel out).
TEST(Prevzorkovac, VsechnaRozlozeniAPrumerDvouKanalu) {
  struct Pripad {
    media::FormatVzorku format;
    bool prokladany;
  };
  for (const auto& pr : {Pripad{media::FormatVzorku::float32, true}, Pripad{media::FormatVzorku::float32, false},
                         Pripad{media::FormatVzorku::int16, true}, Pripad{media::FormatVzorku::int16, false}}) {
    media::Prevzorkovac p;
    std::vector<float> ven;
    p.preved(blok(pr.format, pr.prokladany, 48000, 2, 0, 4800, [](int c, int64_t) { return c == 0 ? 0.6f : 0.2f; }), ven);
    p.dokonci(ven);
    ASSERT_EQ(ven.size(), 4800u);
    EXPECT_NEAR(ven[2400], 0.4f, 1e-3) << static_cast<int>(pr.format) << pr.prokladany;

    media::Prevzorkovac q;
    std::vector<float> ticho;
    q.preved(blok(pr.format, pr.prokladany, 48000, 2, 0, 4800, [](int c, int64_t i) {
               const float x = 0.5f * static_cast<float>(std::sin(i * 0.05));
               return c == 0 ? x : -x;
             }),
             ticho);
    EXPECT_LT(rms(ticho), 1e-3);
  }
}

TEST(Prevzorkovac, VicKanalovySmesNepretece) {
  media::Prevzorkovac p({.frekvence_hz = 48000, .kanaly = 1});
  std::vector<float> ven;
  p.preved(blok(media::FormatVzorku::float32, true, 48000, 6, 0, 4800, [](int, int64_t) { return 1.0f; }), ven);
  p.dokonci(ven);
  ASSERT_EQ(ven.size(), 4800u);
  EXPECT_GT(ven[2400], 0.3f);
  EXPECT_LE(ven[2400], 1.0f + 1e-6f);

  media::Prevzorkovac stereo({.frekvence_hz = 48000, .kanaly = 2});
  std::vector<float> s;
  stereo.preved(media::ZvukovyBlok::monoFloat(std::vector<float>(100, 0.25f), 48000, {}), s);
  stereo.dokonci(s);
  ASSERT_EQ(s.size(), 200u);
  EXPECT_FLOAT_EQ(s[100], 0.25f);
  EXPECT_FLOAT_EQ(s[101], 0.25f);
}

TEST(Prevzorkovac, CasyBlokuNavazujiIPriZmeneFormatu) {
  media::Prevzorkovac p;
  const auto t0 = std::chrono::nanoseconds(5s);
  std::chrono::nanoseconds dalsi = t0;
  int64_t celkem = 0;
  for (int k = 0; k < 20; ++k) {
    const int f = k < 10 ? 44100 : 32000;  // the source changes its rate half way
    const int64_t n = f / 50;
    const auto t = t0 + k * 20ms;
    auto b = media::ZvukovyBlok::monoFloat(sinus(440, f, (k % 10) * n, n), f, t);
    auto o = p.prevedBlok(b);
    EXPECT_EQ(o.frekvence_hz, 48000);
    if (k == 0) {
      EXPECT_EQ(o.cas, t0);
    } else if (k != 10) {
      EXPECT_NEAR(static_cast<double>((o.cas - dalsi).count()), 0, 21000) << k;  // within one frame
    }
    dalsi = o.cas + o.delka();
    celkem += o.snimku;
  }
  std::vector<float> zbytek;
  celkem += p.dokonci(zbytek);
  EXPECT_NEAR(static_cast<double>(celkem), 20 * 960, 4);
}

TEST(Prevzorkovac, NeplatnyBlokJeChyba) {
  media::Prevzorkovac p;
  std::vector<float> ven;
  auto b = media::ZvukovyBlok::monoFloat(std::vector<float>(100, 0.f), 48000, {});
  b.snimku = 1000;  // claims more than it holds
  EXPECT_THROW(p.preved(b, ven), media::ChybaMedia);
  b.snimku = 100;
  b.frekvence_hz = 0;
  EXPECT_THROW(p.preved(b, ven), media::ChybaMedia);
  media::ZvukovyBlok prazdny;
  prazdny.snimku = 10;
  prazdny.frekvence_hz = 48000;
  EXPECT_THROW(p.preved(prazdny, ven), media::ChybaMedia);
  EXPECT_THROW(media::Prevzorkovac({.frekvence_hz = 0}), media::ChybaMedia);
}

}  // namespace
