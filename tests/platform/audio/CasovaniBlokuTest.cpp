#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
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

// A source that captures 48 kHz mono float in 20 ms blocks from `start`, stopping for `pauza` at `pauzaOd`
// (its stream loses that time), read by a consumer that is held up for 1.5 s after 1 s and then catches up
// only slowly (a block every 16 ms: the busy machine lets it run just a little faster than the sound comes).
// The server's account comes every second of its own (wall) clock; the consumer times each block by the
// latest account it has.
struct ZdrojSUcty {
  static constexpr int64_t kBajtu = kBlok * 4;
  const nanoseconds start = milliseconds(1000);
  const nanoseconds zdrojova = milliseconds(10);
  const std::chrono::system_clock::duration naZed = std::chrono::hours(24 * 365 * 50);  // wall − host clock
  nanoseconds pauzaOd = std::chrono::hours(1);
  nanoseconds pauza{0};

  // Host time the n-th block's first frame was captured.
  nanoseconds zachyceno(int64_t n) const {
    const nanoseconds t = start + kDelka * n;
    return t >= pauzaOd ? t + pauza : t;
  }
  // Bytes in the stream by host time `t` (captured and out of the source's buffer).
  int64_t zapsano(nanoseconds t) const {
    const nanoseconds venku = t - zdrojova;
    nanoseconds zvuku = venku - start;
    if (venku >= pauzaOd + pauza) zvuku -= pauza;
    else if (venku >= pauzaOd) zvuku = pauzaOd - start;
    return std::max<int64_t>(0, zvuku.count() * kFrekvence / 1'000'000'000LL) * 4;
  }
  std::chrono::system_clock::time_point zed(nanoseconds t) const {
    return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(t) + naZed);
  }
  // Arrival of the n-th block at the consumer.
  nanoseconds prichod(int64_t n) const {
    const nanoseconds vcas = zachyceno(n) + kDelka + zdrojova + microseconds(300);
    const nanoseconds zdrzeniOd = start + milliseconds(1000), zdrzeniDo = zdrzeniOd + milliseconds(1500);
    if (vcas < zdrzeniOd) return vcas;
    // Held up, then a block every 16 ms from the end of the hold-up until it has caught up.
    const int64_t prvni = (zdrzeniOd - start).count() / kDelka.count();
    return std::max(vcas, zdrzeniDo + milliseconds(16) * (n - prvni));
  }
  // The times the consumer gives blocks 0 … n−1.
  std::vector<nanoseconds> casy(int64_t n) const {
    CasovaniBloku c(kFrekvence);
    std::vector<nanoseconds> v;
    for (int64_t i = 0; i < n; ++i) {
      const nanoseconds p = prichod(i);
      const nanoseconds ucetV = std::chrono::duration_cast<nanoseconds>(std::chrono::seconds(1)) *
                                (p.count() / 1'000'000'000LL);  // the last full second before arrival
      const CasovaniBloku::UcetServeru ucet{zed(ucetV), zapsano(ucetV), zdrojova};
      const auto stari = CasovaniBloku::stariPodleServeru(ucet, i * kBajtu, zed(p), int64_t{kFrekvence} * 4);
      // As the capture does: the block is its own length old (all the consumer sees), plus the source's
      // buffering; the account tells whether a late block is late delivery or a stall.
      v.push_back(c.oznac(p, kDelka + zdrojova, kBlok, stari));
    }
    return v;
  }
};

TEST(CasovaniBloku, stariPodleUctuServeru) {
  const auto t = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));
  // 2 s after the account of 96,000 bytes (0.5 s of mono float), the frame at byte 0 is 2.5 s + 10 ms old.
  const CasovaniBloku::UcetServeru ucet{t, 96'000, milliseconds(10)};
  EXPECT_EQ(CasovaniBloku::stariPodleServeru(ucet, 0, t + std::chrono::seconds(2), 192'000), milliseconds(2510));
  // Sound after the account: younger by its place in the stream.
  EXPECT_EQ(CasovaniBloku::stariPodleServeru(ucet, 192'000, t + std::chrono::seconds(2), 192'000), milliseconds(1510));
  // An account from before the stream produced anything says nothing.
  EXPECT_EQ(CasovaniBloku::stariPodleServeru({t, 0, milliseconds(10)}, 0, t, 192'000), std::nullopt);
}

TEST(CasovaniBloku, pozdeDorucenyZvukMaSvujCasNeDiru) {
  // Held up for 1.5 s, then a slow catch-up lasting seconds: every block keeps its capture time (within the
  // few milliseconds the last late blocks pull the times), one after the other with no hole and no overlap.
  const ZdrojSUcty z;
  const auto casy = z.casy(600);
  for (size_t i = 0; i < casy.size(); ++i) {
    EXPECT_LT(absolutne(casy[i] - z.zachyceno(static_cast<int64_t>(i))), milliseconds(10)) << i;
    if (i > 0) {
      EXPECT_LT(absolutne(casy[i] - casy[i - 1] - kDelka), milliseconds(2)) << i;
    }
  }
}

TEST(CasovaniBloku, ztracenyCasStreamuJeDira) {
  // The source stopped for 500 ms at 3 s (after the consumer caught up): the stream lost that time, and
  // once an account shows it, the blocks after the stop sit at their capture times, a hole before them.
  ZdrojSUcty z;
  z.pauzaOd = z.start + std::chrono::seconds(11);
  z.pauza = milliseconds(500);
  const auto casy = z.casy(1000);
  for (size_t i = 1; i < casy.size(); ++i) EXPECT_GT(casy[i], casy[i - 1]) << i;
  for (size_t i = 800; i < casy.size(); ++i) {
    EXPECT_LT(absolutne(casy[i] - z.zachyceno(static_cast<int64_t>(i))), milliseconds(2)) << i;
  }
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
