// The timeline of live cleaning: where each piece of a track lands, what is dropped, how far cleaning
// may go, and what is forgotten.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "cleaning/OsaZive.h"

namespace tyrka::CisteniZvuku {
namespace {

constexpr int64_t kHz = 48'000;

// Samples whose value tells which piece and position they came from: piece k holds k*1000 + i + 1.
std::vector<float> kus(int k, int64_t n) {
  std::vector<float> v(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) v[static_cast<size_t>(i)] = static_cast<float>(k * 1000 + i + 1);
  return v;
}

struct Vlozeni {
  double cas;
  int64_t pocet;
};

struct Pripad {
  std::string nazev;
  std::vector<Vlozeni> kusy;  // all on track 0, piece k numbered by its place in the list
  int64_t konec;              // the track's end afterwards
  // (index, expected value) checks; 0 means silence.
  std::vector<std::pair<int64_t, float>> vzorky;
};

TEST(OsaZive, KusyNaSvychCasech) {
  const double dve = 2.0;
  const std::vector<Pripad> pripady = {
      {"first piece at 0", {{0, 480}}, 480, {{0, 1}, {479, 480}}},
      {"same time stamp twice: the second is dropped", {{0, 480}, {0, 480}}, 480, {{0, 1}, {479, 480}}},
      {"overlap of 100 keeps the earlier samples, adds the last 380",
       {{0, 480}, {380.0 / kHz, 480}},
       860,
       {{379, 380}, {380, 381}, {479, 480}, {480, 1000 + 101}, {859, 1000 + 480}}},
      {"a 2 s gap becomes 96,000 zeros",
       {{0, 480}, {480.0 / kHz + dve, 480}},
       480 + 96'000 + 480,
       {{480, 0}, {480 + 95'999, 0}, {480 + 96'000, 1001}}},
      {"a first piece later than 0 has silence before it", {{1.0, 10}}, kHz + 10, {{0, 0}, {kHz, 1}}},
      {"a piece 600 s after the end is dropped", {{0, 480}, {480.0 / kHz + 600, 480}}, 480, {{0, 1}}},
      {"a gap just under 600 s is filled", {{0, 480}, {480.0 / kHz + 599.99, 10}}, 480 + 28'799'520 + 10,
       {{480 + 28'799'520, 1001}}},
      {"times at or after 12 h, below 0 or not a number are ignored",
       {{43'200, 10}, {-0.001, 10}, {std::numeric_limits<double>::quiet_NaN(), 10}, {0, 5}},
       5,
       {{0, 3001}}},
      {"an empty piece is ignored", {{0, 0}, {0, 3}}, 3, {{0, 1001}}},
      {"times round half away from zero", {{0, 2}, {2.5 / kHz, 2}}, 5, {{2, 0}, {3, 1001}}},
  };
  for (const auto& p : pripady) {
    OsaZive osa;
    for (size_t k = 0; k < p.kusy.size(); ++k) {
      const auto v = kus(static_cast<int>(k), p.kusy[k].pocet);
      osa.pridej(0, p.kusy[k].cas, v.data(), p.kusy[k].pocet);
    }
    EXPECT_EQ(osa.konec(0), p.konec) << p.nazev;
    for (const auto& [i, hodnota] : p.vzorky) EXPECT_EQ(osa.usek(0, i, i + 1)[0], hodnota) << p.nazev << " @" << i;
  }
}

TEST(OsaZive, PrilisVzdalenyKusSeZahodi) {
  // One stray time stamp far ahead is forgotten: the track goes on where it was.
  OsaZive osa;
  const auto a = kus(0, 480), b = kus(1, 480), c = kus(2, 480);
  osa.pridej(0, 0, a.data(), 480);
  osa.pridej(0, 1000, b.data(), 480);
  osa.pridej(0, 480.0 / kHz, c.data(), 480);
  EXPECT_EQ(osa.konec(0), 960);
  EXPECT_EQ(osa.usek(0, 480, 481)[0], 2001);
  EXPECT_EQ(osa.drzeno(0), 960);
}

TEST(OsaZive, StopaPoDlouhePauzeNavazeNaNovyCas) {
  // The computer's sound stops for 15 minutes and comes back: from its second piece on it lies at the new
  // time (the first one too), the pause is silence, and nothing of the pause is held in memory.
  OsaZive osa;
  const auto a = kus(0, 480), b = kus(1, 480), c = kus(2, 480);
  osa.pridej(1, 0, a.data(), 480);
  const double zpet = 900.0;
  osa.pridej(1, zpet, b.data(), 480);
  EXPECT_EQ(osa.konec(1), 480);
  osa.pridej(1, zpet + 480.0 / kHz, c.data(), 480);
  const int64_t p = static_cast<int64_t>(zpet * kHz);
  EXPECT_EQ(osa.konec(1), p + 960);
  EXPECT_EQ(osa.usek(1, p - 1, p + 1), (std::vector<float>{0, 1001}));
  EXPECT_EQ(osa.usek(1, p + 480, p + 481)[0], 2001);
  EXPECT_EQ(osa.usek(1, 479, 481), (std::vector<float>{480, 0}));
  EXPECT_EQ(osa.drzeno(1), 1440);
}

TEST(OsaZive, DostupnePodleStop) {
  struct P {
    const char* nazev;
    int64_t mic, sys;  // samples delivered from 0 (−1: nothing)
    std::optional<int64_t> bezKonce, sKoncem;
  };
  const std::vector<P> pripady = {
      {"nothing yet", -1, -1, std::nullopt, std::nullopt},
      {"only the microphone", 5'808'000, -1, 5'808'000, 5'808'000},
      {"both even", 1'000'000, 1'000'000, 1'000'000, 1'000'000},
      {"the computer's sound 1 s behind holds back", 1'000'000, 952'000, 952'000, 1'000'000},
      {"a track 60 s behind holds back at most 5 s", 3'880'000, 1'000'000, 3'640'000, 3'880'000},
  };
  for (const auto& p : pripady) {
    OsaZive osa;
    std::vector<float> v(static_cast<size_t>(std::max(p.mic, p.sys) + 1), 0.1f);
    if (p.mic >= 0) osa.pridej(0, 0, v.data(), p.mic);
    if (p.sys >= 0) osa.pridej(1, 0, v.data(), p.sys);
    EXPECT_EQ(osa.dostupne(false), p.bezKonce) << p.nazev;
    EXPECT_EQ(osa.dostupne(true), p.sKoncem) << p.nazev;
  }
}

TEST(OsaZive, UsekAUvolneni) {
  OsaZive osa;
  const auto a = kus(0, 1000);
  osa.pridej(0, 100.0 / kHz, a.data(), 1000);  // [100, 1100), zeros [0, 100)
  auto v = osa.usek(0, 1050, 1200);            // past the end: zeros
  ASSERT_EQ(v.size(), 150u);
  EXPECT_EQ(v[0], 951);
  EXPECT_EQ(v[49], 1000);
  EXPECT_EQ(v[50], 0);
  EXPECT_EQ(osa.usek(1, 0, 10), std::vector<float>(10, 0.0f)) << "a track that delivered nothing is silence";

  osa.uvolni(600);
  EXPECT_EQ(osa.drzeno(0), 500);
  EXPECT_EQ(osa.usek(0, 599, 601), (std::vector<float>{0, 501})) << "what was released reads as silence";
  EXPECT_EQ(osa.konec(0), 1100);
  osa.uvolni(-5);  // before everything: nothing changes
  EXPECT_EQ(osa.drzeno(0), 500);
  osa.uvolni(5000);
  EXPECT_EQ(osa.drzeno(0), 0);
  EXPECT_EQ(osa.konec(0), 1100) << "the end survives the release; later pieces still line up";
  const auto b = kus(1, 10);
  osa.pridej(0, 1100.0 / kHz, b.data(), 10);
  EXPECT_EQ(osa.usek(0, 1100, 1101)[0], 1001);
}

}  // namespace
}  // namespace tyrka::CisteniZvuku
