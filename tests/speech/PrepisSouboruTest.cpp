// File transcription: the time format, phrases across segments, and bounded memory over a long stream.

#include "speech/PrepisSouboru.h"
#include "speech/TestovaciMotor.h"
#include "Signaly.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace tyrka {
namespace {

TEST(PrepisSouboru, CasTabulka) {
  struct Pripad {
    double s;
    const char* cekam;
  };
  const Pripad pripady[] = {
      {0, "00:00:00.000"},          {1.5, "00:00:01.500"},       {0.0005, "00:00:00.001"},
      {3725.9, "01:02:05.900"},     {59.9999, "00:01:00.000"},   {360000, "100:00:00.000"},
  };
  for (const auto& p : pripady) EXPECT_EQ(casPrepisu(p.s), p.cekam) << p.s;
}

// A source that hands out `v` in chunks of one second.
std::function<bool(std::vector<float>&)> zdroj(const std::vector<float>& v) {
  auto pozice = std::make_shared<std::size_t>(0);
  return [&v, pozice](std::vector<float>& ven) {
    if (*pozice >= v.size()) return false;
    const std::size_t n = std::min<std::size_t>(16000, v.size() - *pozice);
    ven.insert(ven.end(), v.begin() + static_cast<std::ptrdiff_t>(*pozice),
               v.begin() + static_cast<std::ptrdiff_t>(*pozice + n));
    *pozice += n;
    return true;
  };
}

TEST(PrepisSouboru, FrazePresHraniceUseku) {
  // Turns of 1.5 s every 3 s with 1.5 s pauses: each its own phrase, whichever segment it falls in.
  std::vector<float> v;
  for (int i = 0; i < 30; ++i) {
    test::pridejTon(v, 1.5, i % 2 ? 880 : 440, 0.3f);
    test::pridejTicho(v, 1.5);
  }
  TestovaciMotor motor;
  PrubehPrepisu prubeh;
  const auto radky = prepisProudu(zdroj(v), motor, &prubeh);
  ASSERT_EQ(radky.size(), 30u);
  EXPECT_EQ(radky[0], "[00:00:00.000 --> 00:00:01.500]  tón440");
  EXPECT_EQ(radky[1], "[00:00:03.000 --> 00:00:04.500]  tón880");
  EXPECT_EQ(radky[29], "[00:01:27.000 --> 00:01:28.500]  tón880");
  EXPECT_GE(prubeh.useku, 5);

  // Without pauses longer than 1 s the words join into phrases of at most 25 s across segment cuts.
  std::vector<float> hovor;
  for (int i = 0; i < 40; ++i) {
    test::pridejTon(hovor, 1.2, 440, 0.3f);
    test::pridejTicho(hovor, 0.3);
  }
  const auto dlouhe = prepisProudu(zdroj(hovor), motor);
  ASSERT_EQ(dlouhe.size(), 3u);
  EXPECT_EQ(dlouhe[0].substr(0, 33), "[00:00:00.000 --> 00:00:25.200]  ");
}

// Word timings that are missing altogether are told apart from an empty list of them: missing, the text is
// printed once, last, at zero times; an empty list prints nothing even with text. Each segment here (two
// 5 s tones with a long pause, so two segments with sound) gives the result of its row.
TEST(PrepisSouboru, TextBezCasuSlov) {
  class Motor final : public MotorZarizeni {
   public:
    explicit Motor(std::vector<PrepisSCasy> r) : r_(std::move(r)) {}
    // Silent segments (the pause) get an empty result; the list answers the segments with sound, in order.
    PrepisSCasy prepis(const std::vector<float>& v) override {
      if (std::none_of(v.begin(), v.end(), [](float x) { return std::fabs(x) > 0.01f; })) return {};
      return r_.at(std::min(i_++, r_.size() - 1));
    }

   private:
    std::vector<PrepisSCasy> r_;
    std::size_t i_ = 0;
  };
  const PrepisSCasy chybi{"dobrý den", {}, true}, prazdne{"dobrý den", {}, false}, nic{"", {}, true};
  const PrepisSCasy slovo{"ahoj", {{"ahoj", 0.5, 1.0}}, false};
  struct Pripad {
    const char* nazev;
    std::vector<PrepisSCasy> useky;
    std::vector<std::string> radky;
  };
  const Pripad pripady[] = {
      {"timings missing", {chybi, nic}, {"[00:00:00.000 --> 00:00:00.000]  dobrý den"}},
      {"empty timing list", {prazdne, prazdne}, {}},
      {"missing, no text", {nic}, {}},
      {"words, then a segment without timings",
       {slovo, chybi},  // the second tone's text
       {"[00:00:00.500 --> 00:00:01.000]  ahoj", "[00:00:00.000 --> 00:00:00.000]  dobrý den"}},
      {"two segments without timings", {chybi, chybi}, {"[00:00:00.000 --> 00:00:00.000]  dobrý den dobrý den"}},
  };
  std::vector<float> v;
  test::pridejTon(v, 5, 440, 0.3f);
  test::pridejTicho(v, 30);
  test::pridejTon(v, 5, 440, 0.3f);
  for (const auto& p : pripady) {
    Motor motor(p.useky);
    PrubehPrepisu prubeh;
    EXPECT_EQ(prepisProudu(zdroj(v), motor, &prubeh), p.radky) << p.nazev;
    EXPECT_GE(prubeh.useku, 2) << p.nazev;
  }
}

TEST(PrepisSouboru, DlouhyProudVOmezenePameti) {
  // Two hours of turns, generated on the fly: the transcription never holds more than about 41 s.
  const int64_t celkem = int64_t{2} * 3600 * 16000;
  int64_t vydano = 0;
  auto zdrojHodin = [&](std::vector<float>& ven) {
    if (vydano >= celkem) return false;
    for (int64_t i = 0; i < 16000; ++i, ++vydano) {
      const double t = static_cast<double>(vydano) / 16000.0;
      ven.push_back(std::fmod(t, 3.0) < 1.5 ? 0.3f * static_cast<float>(std::sin(2 * M_PI * 440 * t)) : 0.0f);
    }
    return true;
  };
  TestovaciMotor motor;
  PrubehPrepisu prubeh;
  const auto radky = prepisProudu(zdrojHodin, motor, &prubeh);
  EXPECT_EQ(radky.size(), 2400u);
  EXPECT_LE(prubeh.nejviceVzorku, 41 * 16000);
  EXPECT_EQ(radky.back(), "[01:59:57.000 --> 01:59:58.500]  tón440");
}

}  // namespace
}  // namespace tyrka
