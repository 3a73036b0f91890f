/*
 * Checks that potrebnePixely names enough source pixels for prizpusob to build a frame, and that
 * it names few of them. The parameterised test fits a random picture twice, once whole and once
 * from only the named rows and columns, and compares the frames byte by byte. The last test pins
 * the number of rows and columns for tiny frames and the empty answer for zero sizes.
 */
#include "platform/capture/Prizpusobeni.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

using tyrka::capture::PohledObrazu;
using tyrka::capture::potrebnePixely;
using tyrka::capture::Prizpusobeni;
using tyrka::capture::prizpusob;

namespace {

// zw and zh are the size of the source picture, w and h the size of the frame made from it.
struct Pripad {
  const char* co;
  int zw, zh, w, h;
  Prizpusobeni jak;
};

// The same seed gives the same bytes on each run, so a failure can be repeated. The row padding is
// random too.
std::vector<uint8_t> nahodnyObraz(int /*sirka*/, int h, size_t radek, uint32_t semeno) {
  std::mt19937 g(semeno);
  std::vector<uint8_t> px(radek * size_t(h));
  for (auto& b : px) b = uint8_t(g());
  return px;
}

std::vector<uint8_t> prizpusobeny(const PohledObrazu& p, const Pripad& c) {
  // Both frames under comparison start from the same fill, so a difference can only come from what
  // prizpusob writes.
  std::vector<uint8_t> v(size_t(c.w) * size_t(c.h) * 4, 0x5A);
  prizpusob(p, c.jak, v.data(), c.w, c.h);
  return v;
}

class Prizpusobeni_ : public ::testing::TestWithParam<Pripad> {};

// The rows and the column span that potrebnePixely names, with every other column of the span spoiled:
// a frame fitted from them equals the frame fitted from the whole picture only if nothing else is read.
TEST_P(Prizpusobeni_, TheNeededPixelsAloneGiveTheFrameAWholePictureGives) {
  const Pripad& c = GetParam();
  const size_t radek = size_t(c.zw) * 4 + 12;  // rows with padding, as the server's
  const auto cely = nahodnyObraz(c.zw, c.zh, radek, uint32_t(c.zw * 31 + c.h));
  PohledObrazu vse;
  vse.data = cely.data();
  vse.radekBajtu = radek;
  vse.sirka = c.zw;
  vse.vyska = c.zh;
  const auto ocekavany = prizpusobeny(vse, c);

  const auto p = potrebnePixely(c.zw, c.zh, c.w, c.h, c.jak);
  ASSERT_FALSE(p.sloupce.empty()) << c.co;
  ASSERT_FALSE(p.radky.empty()) << c.co;
  // The span below is taken from the first and last column, which is right only for sorted
  // columns.
  ASSERT_TRUE(std::is_sorted(p.sloupce.begin(), p.sloupce.end())) << c.co;
  ASSERT_TRUE(std::adjacent_find(p.radky.begin(), p.radky.end()) == p.radky.end()) << c.co;
  const int od = p.sloupce.front(), sloupcu = p.sloupce.back() - od + 1;
  // Columns inside the span that were not named keep the 0xC3 filler. Reading one brings filler
  // into the frame in place of the picture's random bytes.
  std::vector<uint8_t> kusy(size_t(sloupcu) * 4 * p.radky.size(), 0xC3);
  for (size_t i = 0; i < p.radky.size(); ++i)
    for (int x : p.sloupce)
      std::copy_n(cely.data() + size_t(p.radky[i]) * radek + size_t(x) * 4, 4,
                  kusy.data() + (i * size_t(sloupcu) + size_t(x - od)) * 4);
  // Describes the packed pieces as if they were the whole picture: the size stays the source's,
  // while prvniSloupec and radky tell which original column and rows the stored ones are.
  PohledObrazu ridky;
  ridky.data = kusy.data();
  ridky.radekBajtu = size_t(sloupcu) * 4;
  ridky.sirka = c.zw;
  ridky.vyska = c.zh;
  ridky.prvniSloupec = od;
  ridky.radky = p.radky;
  EXPECT_EQ(prizpusobeny(ridky, c), ocekavany) << c.co;
}

// GoogleTest allows only letters, digits and underscores in these names, so the index is used
// instead of the description in co.
INSTANTIATE_TEST_SUITE_P(
    Pripady, Prizpusobeni_,
    ::testing::Values(Pripad{"a meeting's 2 × 2 of a 1080p display", 1920, 1080, 2, 2, Prizpusobeni::vejitSe},
                      Pripad{"2 × 2 stretched", 1920, 1080, 2, 2, Prizpusobeni::roztahnout},
                      Pripad{"2 × 2 of a tall display", 1080, 1920, 2, 2, Prizpusobeni::vejitSe},
                      Pripad{"an odd small frame", 1366, 766, 5, 3, Prizpusobeni::vejitSe},
                      Pripad{"one pixel", 2560, 1440, 1, 1, Prizpusobeni::roztahnout},
                      Pripad{"a small frame of a tiny picture (neighbours clamped)", 3, 2, 7, 5, Prizpusobeni::roztahnout},
                      Pripad{"a window into a larger movie", 300, 200, 960, 540, Prizpusobeni::vejitSe},
                      Pripad{"unscaled and cut", 400, 300, 200, 100, Prizpusobeni::bezMeritka},
                      Pripad{"unscaled and smaller", 100, 50, 200, 120, Prizpusobeni::bezMeritka}),
    [](const auto& info) { return "pripad" + std::to_string(info.index); });

TEST(Prizpusobeni, AMeetingsPictureNeedsAHandfulOfTheDisplaysPixels) {
  struct {
    int zw, zh, w, h;
    Prizpusobeni jak;
    size_t sloupcu, radku;
  } pripady[] = {
      // 16:9 into a square: a 2 × 1 content row between black, each pixel from a 2 × 2 neighbourhood.
      {1920, 1080, 2, 2, Prizpusobeni::vejitSe, 4, 2},
      {1920, 1080, 2, 2, Prizpusobeni::roztahnout, 4, 4},
      {3840, 2160, 2, 2, Prizpusobeni::vejitSe, 4, 2},
  };
  // For 1920 × 1080 fitted into 2 × 2, the content is 2 wide and 2 * 1080 / 1920 = 1.125, so 1 row
  // high. With two source lines per pixel in each direction that makes 4 columns and 2 rows.
  // Stretching fills both rows and needs 4.
  for (const auto& c : pripady) {
    const auto p = potrebnePixely(c.zw, c.zh, c.w, c.h, c.jak);
    EXPECT_EQ(p.sloupce.size(), c.sloupcu) << c.zw << "×" << c.zh;
    EXPECT_EQ(p.radky.size(), c.radku) << c.zw << "×" << c.zh;
  }
  EXPECT_TRUE(potrebnePixely(1920, 1080, 0, 2, Prizpusobeni::vejitSe).sloupce.empty());
  EXPECT_TRUE(potrebnePixely(0, 1080, 2, 2, Prizpusobeni::vejitSe).radky.empty());
}

}  // namespace
