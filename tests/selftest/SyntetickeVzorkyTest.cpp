// The synthetic samples of the recording self-tests: the tone's length and its phase across buffers, the
// plain frame, and the requests that make none.

#include "selftest/SyntetickeVzorky.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tyrka::samotest {
namespace {

using namespace std::chrono_literals;
using Cas = std::chrono::nanoseconds;

TEST(SyntetickeVzorky, SyntheticToneHasItsLengthAndContinuesAcrossBuffers) {
  const Cas c = 123456789s + 250ms;  // a large host time must not cost precision
  const auto a = testZvuk(c, 48000, 1, 0.5);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->snimku, 24000);
  EXPECT_EQ(a->kanaly, 1);
  EXPECT_EQ(a->cas, c);
  const auto b = testZvuk(c + 500ms, 48000, 1, 0.5);
  ASSERT_TRUE(b);
  // The first sample of the second buffer is where the first buffer's sine goes on.
  const double dalsiFaze = 2 * std::numbers::pi * 440.0 * 24000 / 48000 + std::asin(a->floaty()[0] / 0.2);
  EXPECT_NEAR(b->floaty()[0], 0.2 * std::sin(dalsiFaze), 1e-3);
  // Same step as within a buffer: no phase jump.
  const float krokUvnitr = a->floaty()[23999] - a->floaty()[23998];
  const float krokPres = b->floaty()[0] - a->floaty()[23999];
  EXPECT_NEAR(krokPres, krokUvnitr, 0.01f);
  float spicka = 0;
  for (int64_t i = 0; i < a->snimku; ++i) spicka = std::max(spicka, std::fabs(a->floaty()[i]));
  EXPECT_NEAR(spicka, 0.2f, 1e-3f);

  const auto stereo = testZvuk(c, 44100, 2, 0.02);
  ASSERT_TRUE(stereo);
  EXPECT_EQ(stereo->snimku, 882);
  EXPECT_EQ(stereo->floaty()[10], stereo->floaty()[11]);  // every channel the same

  EXPECT_FALSE(testZvuk(c, 48000, 0, 0.5));
  EXPECT_FALSE(testZvuk(c, 0, 1, 0.5));
  EXPECT_FALSE(testZvuk(c, 48000, 1, 0.00001));
}

TEST(SyntetickeVzorky, SyntheticFrameIsUniformAndComplete) {
  const auto s = testSnimek(640, 360, 7s, 128);
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->platny());
  EXPECT_EQ(s->sirka, 640);
  EXPECT_EQ(s->vyska, 360);
  EXPECT_EQ(s->cas, 7s);
  ASSERT_EQ(s->pixely->size(), 640u * 360u * 4u);
  EXPECT_TRUE(std::all_of(s->pixely->begin(), s->pixely->end(), [](uint8_t b) { return b == 128; }));
  EXPECT_FALSE(testSnimek(0, 360, 7s, 1));
  EXPECT_FALSE(testSnimek(640, -1, 7s, 1));
}

}  // namespace
}  // namespace tyrka::samotest
