// The byte-range rule of local media: every row of the rule's table for a file of 10 bytes, an empty file, and
// numbers that do not fit 64 bits.

#include <gtest/gtest.h>

#include "web-library/RozsahBajtu.h"

namespace tyrka {
namespace {

struct Radek {
  std::optional<std::string> hlavicka;
  int stav;
  std::uint64_t od, po;
};

TEST(RozsahBajtu, DesetBajtu) {
  const Radek radky[] = {
      {std::nullopt, 200, 0, 9},  {"bytes=0-", 206, 0, 9},   {"bytes=2-5", 206, 2, 5},
      {"bytes=5-100", 206, 5, 9}, {"bytes=-3", 206, 7, 9},   {"bytes=-30", 206, 0, 9},
      {"bytes=-", 206, 0, 9},     {"bytes=-0", 416, 0, 0},   {"bytes=10-", 416, 0, 0},
      {"bytes=7-3", 416, 0, 0},   {"items=0-5", 200, 0, 9},  {"bytes=0-1,5-6", 206, 0, 1},
  };
  for (const auto& r : radky) {
    SCOPED_TRACE(r.hlavicka.value_or("(žádná)"));
    const auto v = rozsahBajtu(r.hlavicka ? std::optional<std::string_view>(*r.hlavicka) : std::nullopt, 10);
    EXPECT_EQ(v.stav, r.stav);
    if (r.stav != 416) {
      EXPECT_EQ(v.od, r.od);
      EXPECT_EQ(v.po, r.po);
      EXPECT_EQ(v.delka(), r.po - r.od + 1);
    } else {
      EXPECT_EQ(v.delka(), 0u);
    }
    EXPECT_EQ(v.velikost, 10u);
  }
}

TEST(RozsahBajtu, PrazdnySouborNemaNicKPoslani) {
  EXPECT_EQ(rozsahBajtu(std::nullopt, 0).stav, 416);
  EXPECT_EQ(rozsahBajtu("bytes=0-", 0).stav, 416);
  EXPECT_EQ(rozsahBajtu("bytes=-5", 0).stav, 416);
}

TEST(RozsahBajtu, CisloPres64BituChybi) {
  // A first number too large counts as absent: the whole file as a range.
  const auto a = rozsahBajtu("bytes=99999999999999999999-", 10);
  EXPECT_EQ(a.stav, 206);
  EXPECT_EQ(a.od, 0u);
  EXPECT_EQ(a.po, 9u);
  // A last number too large likewise: up to the end.
  const auto b = rozsahBajtu("bytes=3-99999999999999999999", 10);
  EXPECT_EQ(b.stav, 206);
  EXPECT_EQ(b.od, 3u);
  EXPECT_EQ(b.po, 9u);
  // The match may stand anywhere in the value; only the first counts.
  const auto c = rozsahBajtu("x, bytes=4-4, bytes=0-0", 10);
  EXPECT_EQ(c.od, 4u);
  EXPECT_EQ(c.po, 4u);
}

TEST(RozsahBajtu, KonecVelkehoSouboru) {
  const std::uint64_t gib = 1ull << 30;
  const auto r = rozsahBajtu("bytes=-1024", gib);
  EXPECT_EQ(r.stav, 206);
  EXPECT_EQ(r.od, gib - 1024);
  EXPECT_EQ(r.po, gib - 1);
}

}  // namespace
}  // namespace tyrka
