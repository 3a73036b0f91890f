#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/audio/CasovaniBloku.h"

namespace tyrka::audio {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

constexpr int kFrekvence = 48000;
constexpr int64_t kBlok = 960;  // 20 ms
const nanoseconds kDelka = milliseconds(20);

nanoseconds absolutne(nanoseconds n) { return n < nanoseconds::zero() ? -n : n; }

TEST(CasovaniBloku, bezCteniJeBlokPraveZachyceny) {
  CasovaniBloku c(kFrekvence);
  EXPECT_EQ(c.oznac(milliseconds(1000), std::nullopt, kBlok), milliseconds(980));
}

TEST(CasovaniBloku, odecitaStariPrvnihoSnimku) {
  CasovaniBloku c(kFrekvence);
  // The first frame was captured 35 ms before the block arrived.
  EXPECT_EQ(c.oznac(milliseconds(1000), milliseconds(35), kBlok), milliseconds(965));
}

TEST(CasovaniBloku, zpozdeniDoruceniNerozhodiRozestupyAniCas) {
  CasovaniBloku c(kFrekvence);
  std::mt19937 nahoda(7);
  std::uniform_int_distribution<int> zpozdeni(0, 5000);  // delivery adds 0…5 ms
  std::vector<nanoseconds> casy;
  const nanoseconds start = milliseconds(5000);
  for (int i = 0; i < 500; ++i) {
    const nanoseconds zachyceno = start + kDelka * i;
    casy.push_back(c.oznac(zachyceno + kDelka + microseconds(zpozdeni(nahoda)), kDelka, kBlok));
  }
  for (size_t i = 1; i < casy.size(); ++i) {
    EXPECT_LT(absolutne(casy[i] - casy[i - 1] - kDelka), microseconds(1500)) << i;
  }
  // The times sit at the true capture times, not at the average delay after them.
  EXPECT_LT(absolutne(casy.back() - (start + kDelka * 499)), milliseconds(1));
}

TEST(CasovaniBloku, zpozdenyZacatekSeDozene) {
  // The first eight blocks arrive together 160 ms late (a source starting up), then on time.
  CasovaniBloku c(kFrekvence);
  const nanoseconds start = milliseconds(1000);
  std::vector<nanoseconds> casy;
  for (int i = 0; i < 8; ++i) casy.push_back(c.oznac(start + kDelka * 8 + milliseconds(1), kDelka, kBlok));
  for (int i = 8; i < 200; ++i) casy.push_back(c.oznac(start + kDelka * (i + 1), kDelka, kBlok));
  for (size_t i = 1; i < casy.size(); ++i) EXPECT_GT(casy[i], casy[i - 1]) << i;
  EXPECT_LT(absolutne(casy.back() - (start + kDelka * 199)), milliseconds(1));
}

TEST(CasovaniBloku, zastaveniZdrojeUkazeDiru) {
  CasovaniBloku c(kFrekvence);
  nanoseconds t = milliseconds(1000);
  for (int i = 0; i < 10; ++i, t += kDelka) c.oznac(t + kDelka, kDelka, kBlok);
  // The source was suspended for half a second, then delivers in real time again. Once the
  // lateness has lasted 100 ms of sound, the times jump over the hole and are right again.
  t += milliseconds(500);
  std::vector<nanoseconds> casy;
  for (int i = 0; i < 10; ++i, t += kDelka) casy.push_back(c.oznac(t + kDelka, kDelka, kBlok));
  EXPECT_EQ(casy.back(), t - kDelka);
  for (size_t i = 1; i < casy.size(); ++i) EXPECT_GT(casy[i], casy[i - 1]);
}

TEST(CasovaniBloku, zdrzeniNaCesteNeudelaDiru) {
  CasovaniBloku c(kFrekvence);
  nanoseconds t = milliseconds(1000);
  std::vector<nanoseconds> casy;
  for (int i = 0; i < 10; ++i, t += kDelka) casy.push_back(c.oznac(t + kDelka, kDelka, kBlok));
  // The host was busy for 300 ms: nothing arrived, then the buffered blocks one by one, each
  // counted from its own arrival (the rest were still on the way), then on time again.
  const nanoseconds prichod = t + milliseconds(300);
  for (int i = 0; i < 15; ++i, t += kDelka) casy.push_back(c.oznac(prichod + microseconds(200) * i, kDelka, kBlok));
  for (int i = 0; i < 60; ++i, t += kDelka) casy.push_back(c.oznac(t + kDelka, kDelka, kBlok));
  for (size_t i = 1; i < casy.size(); ++i) {
    EXPECT_GT(casy[i], casy[i - 1]) << i;
    EXPECT_LT(absolutne(casy[i] - casy[i - 1] - kDelka), milliseconds(11)) << i;
  }
  EXPECT_LT(absolutne(casy.back() - (t - kDelka)), milliseconds(2));
}

TEST(CasovaniBloku, pomalejsiHodinyKartySeSleduji) {
  // The card's clock runs 100 ppm slow: its 960 frames take 20.002 ms of host time.
  CasovaniBloku c(kFrekvence);
  const nanoseconds skutecnaDelka = nanoseconds(20'002'000);
  const nanoseconds start = milliseconds(1000);
  nanoseconds posledni{0};
  for (int i = 0; i < 3000; ++i) {  // one minute
    posledni = c.oznac(start + skutecnaDelka * (i + 1), kDelka, kBlok);
  }
  EXPECT_LT(absolutne(posledni - (start + skutecnaDelka * 2999)), milliseconds(2));
}

TEST(CasovaniBloku, vynulovaniZapomeneKotvu) {
  CasovaniBloku c(kFrekvence);
  c.oznac(milliseconds(1000), std::nullopt, kBlok);
  c.vynuluj();
  EXPECT_EQ(c.oznac(milliseconds(1005), std::nullopt, kBlok), milliseconds(985));
}

}  // namespace
}  // namespace tyrka::audio
