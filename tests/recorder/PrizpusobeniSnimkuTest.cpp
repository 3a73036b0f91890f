/*
 * Exercises prizpusobSnimek, which fits a picture into a frame of a given size by one of three
 * modes. Pictures are synthesised in memory and results are read back pixel by pixel, so
 * placement, colour, opacity and row stride are checked exactly. Further tests look at the buffers
 * themselves: whether the input's is shared when no work is needed, and whether a pool's is used
 * again.
 */
#include "recorder/PrizpusobeniSnimku.h"

#include "platform/capture/ZasobaSnimku.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

using tyrka::Prizpusobeni;
using tyrka::prizpusobSnimek;
using tyrka::media::SnimekVidea;

namespace {

constexpr uint32_t kCerna = 0xFF000000;

// A picture whose pixel (x, y) is B = x, G = y, R = 0x80 (small pictures), opaque; or one colour.
SnimekVidea obraz(int w, int h, std::optional<uint32_t> barva = std::nullopt, int radek = 0) {
  SnimekVidea s;
  s.sirka = w;
  s.vyska = h;
  // Zero means tightly packed rows; a larger value leaves padding after each row, which keeps the
  // 0xEE fill and so stands out if it is read as pixels.
  s.radek_bajtu = radek ? radek : w * 4;
  auto px = std::make_shared<std::vector<uint8_t>>(size_t(s.radek_bajtu) * size_t(h), 0xEE);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = px->data() + size_t(y) * s.radek_bajtu + size_t(x) * 4;
      // The position is encoded in the colour: pixel (5, 3) is 0xFF800305, stored as bytes 05 03
      // 80 FF. Coordinates repeat after 255, hence small pictures only.
      const uint32_t c = barva ? *barva : (0xFF800000u | (uint32_t(y & 0xFF) << 8) | uint32_t(x & 0xFF));
      p[0] = uint8_t(c);
      p[1] = uint8_t(c >> 8);
      p[2] = uint8_t(c >> 16);
      p[3] = uint8_t(c >> 24);
    }
  s.pixely = std::move(px);
  s.cas = std::chrono::milliseconds(1234);
  return s;
}

// Reads the four bytes in the order obraz() writes them and steps rows by the picture's own
// stride, so padded and packed pictures can be compared directly.
uint32_t bod(const SnimekVidea& s, int x, int y) {
  const uint8_t* p = s.pixely->data() + size_t(y) * s.radek_bajtu + size_t(x) * 4;
  return (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}

TEST(PrizpusobeniSnimku, APictureOfTheRightSizeIsPassedOnWithoutACopy) {
  const auto s = obraz(64, 32);
  for (auto jak : {Prizpusobeni::vejitSe, Prizpusobeni::roztahnout, Prizpusobeni::bezMeritka}) {
    const auto v = prizpusobSnimek(s, 64, 32, jak);
    // Equal addresses prove that the pixel buffer is shared; comparing contents would also pass
    // for a copy.
    EXPECT_EQ(v.pixely.get(), s.pixely.get());
  }
}

// Where the picture lands in the frame: inside the expected rectangle the picture's colour, outside black.
struct PripadPlochy {
  const char* popis;
  int zw, zh;  // picture
  int w, h;    // frame
  Prizpusobeni jak;
  int x, y, cw, ch;  // expected content rectangle
};

class PlochaObsahu : public ::testing::TestWithParam<PripadPlochy> {};

TEST_P(PlochaObsahu, ContentRectangleAndBlackBars) {
  const auto& p = GetParam();
  // A single colour stays the same when neighbours are blended, so scaled content can be compared
  // exactly right up to the edge of the bars.
  const uint32_t modra = 0xFF2244DD;
  const auto v = prizpusobSnimek(obraz(p.zw, p.zh, modra), p.w, p.h, Prizpusobeni(p.jak));
  ASSERT_TRUE(v.platny());
  EXPECT_EQ(v.sirka, p.w);
  EXPECT_EQ(v.vyska, p.h);
  EXPECT_EQ(v.radek_bajtu, p.w * 4);
  EXPECT_EQ(v.cas, std::chrono::milliseconds(1234));
  int chyb = 0;
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) {
      const bool uvnitr = x >= p.x && x < p.x + p.cw && y >= p.y && y < p.y + p.ch;
      // The counter grows only on a mismatch, thanks to the short circuit. The first four wrong
      // pixels are printed and the rest only counted, which keeps a badly placed picture from
      // flooding the log.
      if (bod(v, x, y) != (uvnitr ? modra : kCerna) && ++chyb < 5)
        ADD_FAILURE() << p.popis << ": pixel " << x << "," << y << " = " << std::hex << bod(v, x, y);
    }
  EXPECT_EQ(chyb, 0) << p.popis;
}

// Fitting uses the smaller of the two ratios and centres the rest. For 300 × 200 into 960 × 540
// these are 3.2 and 2.7, so the content is 810 × 540 and each side bar is (960 - 810) / 2 = 75
// wide.
INSTANTIATE_TEST_SUITE_P(
    Pripady, PlochaObsahu,
    ::testing::Values(
        PripadPlochy{"a window into the movie: bars left and right", 300, 200, 960, 540, Prizpusobeni::vejitSe, 75, 0,
                     810, 540},
        PripadPlochy{"a wide picture: bars above and below", 400, 100, 200, 200, Prizpusobeni::vejitSe, 0, 75, 200,
                     50},
        PripadPlochy{"a display into a smaller movie of another shape", 1920, 1080, 640, 480, Prizpusobeni::vejitSe,
                     0, 60, 640, 360},
        PripadPlochy{"stretched: no bars", 100, 50, 200, 200, Prizpusobeni::roztahnout, 0, 0, 200, 200},
        PripadPlochy{"unscaled and smaller: top left", 100, 50, 200, 120, Prizpusobeni::bezMeritka, 0, 0, 100, 50},
        PripadPlochy{"unscaled and larger: cut", 400, 400, 200, 100, Prizpusobeni::bezMeritka, 0, 0, 200, 100},
        PripadPlochy{"down to 2 × 2", 1920, 1080, 2, 2, Prizpusobeni::roztahnout, 0, 0, 2, 2}),
    [](const auto& info) { return "P" + std::to_string(info.index); });

TEST(PrizpusobeniSnimku, UnscaledPlacementKeepsEveryPixelWhereItWas) {
  // Rows with padding, as shared-memory pictures have.
  const auto s = obraz(40, 30, std::nullopt, 40 * 4 + 16);
  // The frame is narrower and taller than the picture: columns 30 to 39 are cut off, and rows 30
  // to 39 have no source and must be black. Stepping the source by 160 bytes instead of its 176
  // would shift each row after the first.
  const auto v = prizpusobSnimek(s, 30, 40, Prizpusobeni::bezMeritka);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) ASSERT_EQ(bod(v, x, y), bod(s, x, y)) << x << "," << y;
  EXPECT_EQ(bod(v, 5, 35), kCerna);
}

TEST(PrizpusobeniSnimku, ScalingBlendsNeighboursAndIsOpaque) {
  // Black | white (alpha 0) doubled in width: the inner pixels are a quarter and three quarters of the way.
  SnimekVidea s;
  s.sirka = 2;
  s.vyska = 1;
  s.radek_bajtu = 8;
  s.pixely = std::make_shared<std::vector<uint8_t>>(std::vector<uint8_t>{0, 0, 0, 0, 255, 255, 255, 0});
  // Output pixel centres fall at -0.25, 0.25, 0.75 and 1.25 in source pixels. The outer two clamp
  // to the edge colours; the inner ones give 255 × 0.25 ≈ 64 = 0x40 and 255 × 0.75 ≈ 191 = 0xBF.
  // Alpha is 0xFF throughout although the source has 0.
  const auto v = prizpusobSnimek(s, 4, 1, Prizpusobeni::roztahnout);
  EXPECT_EQ(bod(v, 0, 0), 0xFF000000u);
  EXPECT_EQ(bod(v, 1, 0), 0xFF404040u);
  EXPECT_EQ(bod(v, 2, 0), 0xFFBFBFBFu);
  EXPECT_EQ(bod(v, 3, 0), 0xFFFFFFFFu);
}

TEST(PrizpusobeniSnimku, InvalidInputGivesAnInvalidFrame) {
  EXPECT_FALSE(prizpusobSnimek(SnimekVidea{}, 10, 10, Prizpusobeni::vejitSe).platny());
  EXPECT_FALSE(prizpusobSnimek(obraz(4, 4), 0, 10, Prizpusobeni::vejitSe).platny());
}

TEST(PrizpusobeniSnimku, FramesFromAPoolReuseItsBuffers) {
  tyrka::capture::ZasobaSnimku zasoba(2);
  const auto s = obraz(8, 8, 0xFF112233);
  // Kept only for comparing addresses and not dereferenced. The first frame has to go out of scope
  // before the second is made, because a buffer still held by a frame is not free for reuse.
  const uint8_t* prvni = nullptr;
  {
    const auto v = prizpusobSnimek(s, 4, 4, Prizpusobeni::roztahnout, &zasoba);
    prvni = v.pixely->data();
  }
  const auto v = prizpusobSnimek(s, 4, 4, Prizpusobeni::roztahnout, &zasoba);
  EXPECT_EQ(v.pixely->data(), prvni);
  EXPECT_EQ(bod(v, 3, 3), 0xFF112233u);
}

}  // namespace
