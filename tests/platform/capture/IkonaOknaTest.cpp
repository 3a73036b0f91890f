// A window's icon from its _NET_WM_ICON property: which of its sizes is taken and how it is scaled.
#include "platform/capture/X11Okna.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using tyrka::capture::ikonaZVlastnosti;

// One size of the property, every pixel the same.
void pridej(std::vector<unsigned long>& v, unsigned long w, unsigned long h, uint32_t barva) {
  v.push_back(w);
  v.push_back(h);
  v.insert(v.end(), w * h, barva);
}

TEST(IkonaOkna, BereNejmensiDostatecnouJinakNejvetsi) {
  struct Pripad {
    const char* nazev;
    std::vector<std::pair<unsigned long, uint32_t>> velikosti;  // square sizes with their colour
    uint32_t cekana;
  };
  const Pripad pripady[] = {
      {"presne 16", {{48, 0xFF0000FF}, {16, 0xFF00FF00}, {32, 0xFFFF0000}}, 0xFF00FF00},
      {"nejmensi nad 16", {{64, 0xFF0000FF}, {24, 0xFFFF0000}, {128, 0xFF00FF00}}, 0xFFFF0000},
      {"jen mensi: nejvetsi z nich", {{8, 0xFF0000FF}, {12, 0xFFFF0000}}, 0xFFFF0000},
  };
  for (const auto& p : pripady) {
    std::vector<unsigned long> v;
    for (const auto& [strana, barva] : p.velikosti) pridej(v, strana, strana, barva);
    const auto ikona = ikonaZVlastnosti(v, 16);
    ASSERT_EQ(ikona.size(), 256u) << p.nazev;
    EXPECT_EQ(ikona[0], p.cekana) << p.nazev;
    EXPECT_EQ(ikona[255], p.cekana) << p.nazev;
  }
}

TEST(IkonaOkna, ZmenseniPrumerujeSPruhlednosti) {
  // 32 × 32: the left half opaque red, the right half fully transparent with a colour that must not show.
  std::vector<unsigned long> v{32, 32};
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) v.push_back(x < 16 ? 0xFFFF0000u : 0x0000FF00u);
  const auto ikona = ikonaZVlastnosti(v, 16);
  ASSERT_EQ(ikona.size(), 256u);
  EXPECT_EQ(ikona[0], 0xFFFF0000u);
  EXPECT_EQ(ikona[15], 0u);
  // One row of 3 × 1 boxes where a box straddles both halves: half-covered, still pure red.
  std::vector<unsigned long> w{2, 1, 0xFFFF0000u, 0x0000FF00u};
  const auto jeden = ikonaZVlastnosti(w, 1);
  ASSERT_EQ(jeden.size(), 1u);
  EXPECT_EQ(jeden[0], 0x80FF0000u);
}

TEST(IkonaOkna, PoskozenaVlastnostNedaNicNeboJenCeleVelikosti) {
  struct Pripad {
    const char* nazev;
    std::vector<unsigned long> v;
    bool nejaka;
  };
  std::vector<unsigned long> dobraAUseknuta;
  pridej(dobraAUseknuta, 16, 16, 0xFF112233);
  dobraAUseknuta.insert(dobraAUseknuta.end(), {64, 64, 1, 2, 3});  // the next size runs past the end
  const Pripad pripady[] = {
      {"prazdna", {}, false},
      {"jen hlavicka", {16, 16}, false},
      {"nulova velikost", {0, 16}, false},
      {"obrovska velikost", {100000, 100000, 1}, false},
      {"useknuta dalsi velikost", dobraAUseknuta, true},
  };
  for (const auto& p : pripady) EXPECT_EQ(!ikonaZVlastnosti(p.v, 16).empty(), p.nejaka) << p.nazev;
}

}  // namespace
