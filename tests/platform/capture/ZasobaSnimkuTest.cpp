#include "platform/capture/ZasobaSnimku.h"

#include <gtest/gtest.h>

#include <cstring>

using tyrka::capture::ZasobaSnimku;

TEST(ZasobaSnimku, ReusesABufferOnlyOnceNobodyHoldsIt) {
  ZasobaSnimku z(2);
  auto a = z.vezmi(100);
  const uint8_t* adresaA = a->data();
  std::shared_ptr<const std::vector<uint8_t>> drzeny = a;  // a consumer keeps the frame
  a.reset();
  auto b = z.vezmi(100);
  EXPECT_NE(b->data(), adresaA);
  b.reset();
  drzeny.reset();
  // Both are free again: the next frame takes one of them without allocating.
  auto c = z.vezmi(100);
  EXPECT_EQ(c->data(), adresaA);
  EXPECT_EQ(c->size(), 100u);
}

TEST(ZasobaSnimku, KeepsAtMostItsLimit) {
  ZasobaSnimku z(2);
  std::vector<std::shared_ptr<std::vector<uint8_t>>> drzene;
  for (int i = 0; i < 5; ++i) drzene.push_back(z.vezmi(10));
  EXPECT_EQ(z.velikost(), 2u);
  for (size_t i = 0; i < drzene.size(); ++i)
    for (size_t j = i + 1; j < drzene.size(); ++j) EXPECT_NE(drzene[i].get(), drzene[j].get());
}

TEST(ZasobaSnimku, CopyDropsRowPaddingAndMakesPixelsOpaque) {
  // 3 × 2 pixels, rows 16 bytes apart, undefined fourth byte.
  const int w = 3, h = 2, radek = 16;
  std::vector<uint8_t> zdroj(size_t(radek) * h, 0x77);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &zdroj[size_t(y) * radek + size_t(x) * 4];
      p[0] = uint8_t(10 * x + y);  // B
      p[1] = 0x20;                 // G
      p[2] = 0x30;                 // R
      p[3] = 0x00;                 // X
    }
  ZasobaSnimku z;
  auto b = z.vezmiKopii(zdroj.data(), radek, w, h);
  ASSERT_EQ(b->size(), size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = &(*b)[(size_t(y) * w + x) * 4];
      EXPECT_EQ(p[0], uint8_t(10 * x + y));
      EXPECT_EQ(p[1], 0x20);
      EXPECT_EQ(p[2], 0x30);
      EXPECT_EQ(p[3], 0xFF);
    }
}
