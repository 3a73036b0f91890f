// The sample conversation's plan (fixed by its seed, the same in every run), its tracks with cross-talk and the
// clamped mix, the length text given to ffmpeg, and the test command lines run through the shell.

#include "selftest/UkazkoveNahravky.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace tyrka::samotest {
namespace {

// Six sentences of distinct lengths (0.9 to 3.4 s) whose samples never repeat within a sentence, so a sample
// of a track tells which sentence and offset put it there.
std::array<std::vector<float>, 6> vetyNaZkousku() {
  std::array<std::vector<float>, 6> vety;
  for (size_t i = 0; i < 6; ++i) {
    vety[i].resize(7200 + i * 4000);
    for (size_t j = 0; j < vety[i].size(); ++j)
      vety[i][j] = static_cast<float>(0.9 * std::sin(0.013 * static_cast<double>(j) + static_cast<double>(i)));
  }
  return vety;
}

std::array<int64_t, 6> delky(const std::array<std::vector<float>, 6>& vety) {
  std::array<int64_t, 6> d{};
  for (size_t i = 0; i < 6; ++i) d[i] = static_cast<int64_t>(vety[i].size());
  return d;
}

TEST(UkazkoveNahravky, FirstTurnAndSentenceFollowFromTheSeed) {
  NahodaUkazky u;
  const double prvni = u.dalsi();
  EXPECT_NEAR(prvni, 0.5682, 0.0001);
  EXPECT_LT(u.dalsi(), 1.0);

  const auto vety = vetyNaZkousku();
  const auto plan = planRozhovoru(delky(vety), 120 * kFrekvenceUkazky_hz);
  ASSERT_GE(plan.tahy.size(), 2u);
  EXPECT_EQ(plan.tahy[0].strana, 0);
  EXPECT_EQ(plan.tahy[0].zacatek, 4800);
  EXPECT_EQ(plan.tahy[0].konec - plan.tahy[0].zacatek, 168375);
  ASSERT_FALSE(plan.vety.empty());
  EXPECT_EQ(plan.vety[0].strana, 0);
  EXPECT_EQ(plan.vety[0].veta, 1);
  EXPECT_EQ(plan.vety[0].pozice, 4800);
  EXPECT_NEAR(plan.vety[0].zisk, 0.530f, 0.0005f);
  // The sides take turns, and every placed sentence lies in a turn of its side.
  for (size_t i = 1; i < plan.tahy.size(); ++i) EXPECT_EQ(plan.tahy[i].strana, 1 - plan.tahy[i - 1].strana);
  for (const auto& v : plan.vety) {
    EXPECT_GE(v.zisk, 0.2f);
    EXPECT_LE(v.zisk, 1.0f);
    const bool vTahu = std::any_of(plan.tahy.begin(), plan.tahy.end(), [&](const TahRozhovoru& t) {
      return t.strana == v.strana && v.pozice >= t.zacatek && v.pozice < t.konec;
    });
    EXPECT_TRUE(vTahu) << "sentence at " << v.pozice;
  }

  // The same plan in every run.
  const auto znovu = planRozhovoru(delky(vety), 120 * kFrekvenceUkazky_hz);
  ASSERT_EQ(znovu.vety.size(), plan.vety.size());
  for (size_t i = 0; i < plan.vety.size(); ++i) {
    EXPECT_EQ(znovu.vety[i].pozice, plan.vety[i].pozice);
    EXPECT_EQ(znovu.vety[i].veta, plan.vety[i].veta);
    EXPECT_EQ(znovu.vety[i].zisk, plan.vety[i].zisk);
  }
}

TEST(UkazkoveNahravky, UpToSixTenthsOfASecondStaysSilent) {
  const auto vety = vetyNaZkousku();
  for (const int64_t k : {int64_t{0}, int64_t{4000}, int64_t{4800}}) {
    EXPECT_TRUE(planRozhovoru(delky(vety), k).vety.empty()) << k;
    const auto stopy = slozRozhovor(vety, k);
    for (const auto& stopa : stopy) {
      EXPECT_EQ(stopa.size(), static_cast<size_t>(k));
      EXPECT_TRUE(std::all_of(stopa.begin(), stopa.end(), [](float x) { return x == 0.0f; }));
    }
  }
  // One sample more and the first sentence starts at 0.6 s.
  const auto stopy = slozRozhovor(vety, 4801);
  EXPECT_EQ(stopy[0][4799], 0.0f);
  EXPECT_NE(stopy[0][4800], 0.0f);
}

TEST(UkazkoveNahravky, TheOtherSideCarriesFourHundredthsOfTheSpeaker) {
  const auto vety = vetyNaZkousku();
  const int64_t k = 90 * kFrekvenceUkazky_hz;
  const auto stopy = slozRozhovor(vety, k);
  const auto plan = planRozhovoru(delky(vety), k);
  std::array<int, 2> mluvi{};
  for (const auto& v : plan.vety) ++mluvi[static_cast<size_t>(v.strana)];
  ASSERT_GT(mluvi[0], 0);
  ASSERT_GT(mluvi[1], 0);
  // Sentences never overlap: at every sample one side speaks (or neither) and the other carries 0.04 of it.
  size_t mluvenych = 0;
  for (size_t t = 0; t < static_cast<size_t>(k); ++t) {
    const float a = stopy[0][t];
    const float b = stopy[1][t];
    if (a == 0.0f && b == 0.0f) continue;
    ++mluvenych;
    const bool mikrofonMluvi = std::fabs(a) > std::fabs(b);
    const float mluvici = mikrofonMluvi ? a : b;
    const float druha = mikrofonMluvi ? b : a;
    ASSERT_EQ(druha, mluvici * 0.04f) << "sample " << t;
  }
  EXPECT_GT(mluvenych, static_cast<size_t>(k) / 4);
  // The speaking side's sample is the sentence's sample times the gain, in single precision.
  const auto& v = plan.vety[3];
  const auto& x = vety[static_cast<size_t>(v.veta)];
  EXPECT_EQ(stopy[static_cast<size_t>(v.strana)][static_cast<size_t>(v.pozice) + 100], x[100] * v.zisk);
}

TEST(UkazkoveNahravky, ASentenceAtTheEndIsCutButPlacedAsInALongerConversation) {
  const auto vety = vetyNaZkousku();
  const int64_t dlouha = 120 * kFrekvenceUkazky_hz;
  const auto plan = planRozhovoru(delky(vety), dlouha);
  ASSERT_GE(plan.vety.size(), 7u);
  const auto& v = plan.vety[5];
  const int64_t delkaVety = delky(vety)[static_cast<size_t>(v.veta)];
  const int64_t k = v.pozice + delkaVety / 2;  // the conversation ends in the middle of sentence 5

  const auto kratky = planRozhovoru(delky(vety), k);
  ASSERT_EQ(kratky.vety.size(), 6u);
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(kratky.vety[i].pozice, plan.vety[i].pozice);
  // Its last sample is the cut sentence's sample at that offset; everything before is the longer one's.
  const auto kratke = slozRozhovor(vety, k);
  const auto dlouhe = slozRozhovor(vety, dlouha);
  for (size_t s = 0; s < 2; ++s) {
    ASSERT_EQ(kratke[s].size(), static_cast<size_t>(k));
    EXPECT_TRUE(std::equal(kratke[s].begin(), kratke[s].end(), dlouhe[s].begin())) << "track " << s;
  }
  const auto& x = vety[static_cast<size_t>(v.veta)];
  EXPECT_EQ(kratke[static_cast<size_t>(v.strana)].back(), x[static_cast<size_t>(k - 1 - v.pozice)] * v.zisk);

  // The sentence's full length moves the position: the next sentence of the longer conversation starts after
  // the whole of it, not after the part that fitted.
  EXPECT_GE(plan.vety[6].pozice, v.pozice + delkaVety + 1600);
}

TEST(UkazkoveNahravky, MixIsTheSumClampedToFullScale) {
  const std::vector<float> mikrofon{0.2f, 0.9f, -0.9f, 1.0f, 0.0f};
  const std::vector<float> system{0.3f, 0.5f, -0.5f, 0.04f, -0.25f};
  std::vector<float> mix(5);
  smichejUkazku(mikrofon, system, mix);
  EXPECT_FLOAT_EQ(mix[0], 0.5f);
  EXPECT_EQ(mix[1], 1.0f);
  EXPECT_EQ(mix[2], -1.0f);
  EXPECT_EQ(mix[3], 1.0f);
  EXPECT_FLOAT_EQ(mix[4], -0.25f);
}

TEST(UkazkoveNahravky, LengthTextReadsBackAsTheSameNumber) {
  EXPECT_EQ(textDelky(90), "90.0");
  EXPECT_EQ(textDelky(754), "754.0");
  EXPECT_EQ(textDelky(2.5), "2.5");
  EXPECT_EQ(textDelky(0.1), "0.1");
  EXPECT_EQ(textDelky(0), "0.0");
}

TEST(UkazkoveNahravky, TestCommandGivesWhatItPrintedOnStandardOutput) {
  struct Pripad {
    const char* prikaz;
    std::string vystup;
  };
  const Pripad pripady[] = {
      {"printf abc", "abc"},
      {"echo jen chyba >&2", ""},
      {"printf 'řádek 1\\n\\nřádek 3\\n'; echo chyba >&2; exit 1", "řádek 1\n\nřádek 3\n"},
      {"printf '{\"a@b.cz\": \"123456\"}'", "{\"a@b.cz\": \"123456\"}"},
      {"printf '\\377\\376'", ""},  // not UTF-8
      {"exit 3", ""},
  };
  for (const auto& p : pripady) EXPECT_EQ(spustPrikazTestu(p.prikaz), p.vystup) << p.prikaz;
}

}  // namespace
}  // namespace tyrka::samotest
