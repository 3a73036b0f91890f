/*
 * Draws small cursor images into a tiny in-memory picture and checks the resulting pixels. Obraz
 * supplies the buffer with padded rows, kurzor2x2 a cursor of one colour, and vykresliKurzor
 * blends the second into the first. The cases cover blending, placement by hot spot, clipping at
 * the edges and an image with missing pixels.
 */
#include "platform/capture/Kurzor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using tyrka::capture::ObrazKurzoru;
using tyrka::capture::vykresliKurzor;

namespace {

// A 4 × 3 BGRA picture whose rows carry 8 bytes of padding that must stay untouched.
struct Obraz {
  // A row takes 4 * 4 + 8 = 24 bytes, so code that steps by width alone lands on the wrong pixels
  // from the second row on.
  static constexpr int sirka = 4, vyska = 3, radek = sirka * 4 + 8;
  std::vector<uint8_t> b = std::vector<uint8_t>(size_t(radek) * vyska, 0xEE);
  Obraz(uint32_t barva) {
    for (int y = 0; y < vyska; ++y)
      for (int x = 0; x < sirka; ++x) nastav(x, y, barva);
  }
  uint32_t bod(int x, int y) const {
    uint32_t p;
    // The pixel (1, 1) starts at byte 24 + 4 = 28. Coordinates are not checked, so callers stay
    // within 4 × 3.
    std::memcpy(&p, &b[size_t(y) * radek + size_t(x) * 4], 4);
    return p;
  }
  void nastav(int x, int y, uint32_t p) { std::memcpy(&b[size_t(y) * radek + size_t(x) * 4], &p, 4); }
  bool vycpavkaNetknuta() const {
    for (int y = 0; y < vyska; ++y)
      for (int i = sirka * 4; i < radek; ++i)
        if (b[size_t(y) * radek + i] != 0xEE) return false;
    return true;
  }
};

ObrazKurzoru kurzor2x2(uint32_t p, int horkyX = 0, int horkyY = 0) {
  return ObrazKurzoru{2, 2, horkyX, horkyY, {p, p, p, p}};
}

}  // namespace

TEST(Kurzor, BlendsPremultipliedPixels) {
  struct Pripad {
    const char* co;
    uint32_t pozadi, kurzor, vysledek;
  } pripady[] = {
      {"opaque replaces", 0xFF102030, 0xFFAABBCC, 0xFFAABBCC},
      {"transparent leaves", 0xFF102030, 0x00000000, 0xFF102030},
      // half-transparent black-grey 64 over grey 200: 64 + 200 * 127 / 255 = 164
      {"half blends", 0xFFC8C8C8, 0x80404040, 0xFFA4A4A4},
  };
  for (const auto& p : pripady) {
    Obraz o(p.pozadi);
    vykresliKurzor(o.b.data(), o.sirka, o.vyska, o.radek, kurzor2x2(p.kurzor), 1, 1);
    // A 2 × 2 cursor at (1, 1) covers (1, 1) to (2, 2). Both its corners are checked, then two
    // pixels just outside it.
    EXPECT_EQ(o.bod(1, 1), p.vysledek) << p.co;
    EXPECT_EQ(o.bod(2, 2), p.vysledek) << p.co;
    EXPECT_EQ(o.bod(0, 0), p.pozadi) << p.co;
    EXPECT_EQ(o.bod(3, 1), p.pozadi) << p.co;
  }
}

TEST(Kurzor, HotSpotAndEdgesAreHonoured) {
  const uint32_t pozadi = 0xFF000000, bila = 0xFFFFFFFF;
  struct Pripad {
    const char* co;
    int x, y, horkyX, horkyY;
    std::vector<std::pair<int, int>> bile;
  } pripady[] = {
      {"hot spot moves the image", 1, 1, 1, 1, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
      {"cut at the top left", 0, 0, 1, 1, {{0, 0}}},
      {"cut at the bottom right", 3, 2, 0, 0, {{3, 2}}},
      {"wholly outside", 10, 10, 0, 0, {}},
      {"wholly outside to the left", -5, 0, 0, 0, {}},
  };
  for (const auto& p : pripady) {
    Obraz o(pozadi);
    // The image's corner is the position minus the hot spot: position (0, 0) with hot spot (1, 1)
    // starts at (-1, -1), which leaves only its last pixel visible, at (0, 0).
    vykresliKurzor(o.b.data(), o.sirka, o.vyska, o.radek, kurzor2x2(bila, p.horkyX, p.horkyY), p.x, p.y);
    for (int y = 0; y < o.vyska; ++y)
      for (int x = 0; x < o.sirka; ++x) {
        const bool bily = std::find(p.bile.begin(), p.bile.end(), std::pair{x, y}) != p.bile.end();
        EXPECT_EQ(o.bod(x, y), bily ? bila : pozadi) << p.co << " at " << x << "," << y;
      }
    EXPECT_TRUE(o.vycpavkaNetknuta()) << p.co;
  }
}

TEST(Kurzor, ImageWithTooFewPixelsIsIgnored) {
  Obraz o(0xFF000000);
  // Claims 4 × 4, which needs 16 pixels, but carries 3.
  ObrazKurzoru k{4, 4, 0, 0, std::vector<uint32_t>(3, 0xFFFFFFFF)};
  vykresliKurzor(o.b.data(), o.sirka, o.vyska, o.radek, k, 0, 0);
  EXPECT_EQ(o.bod(0, 0), 0xFF000000u);
}
