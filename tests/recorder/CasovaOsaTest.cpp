// The recording's timeline on its own: the recorded length with pauses left out, the samples' pause shift,
// the holes that become silence and the silence that keeps a clock-aligned track on the clock, each as a
// table of cases.
#include "recorder/CasovaOsa.h"

#include <gtest/gtest.h>

#include <vector>

namespace tyrka {
namespace {

using namespace std::chrono_literals;
using std::chrono::nanoseconds;
using Datum = CasovaOsa::Datum;

const Datum kStart = Datum{} + 1'700'000'000s;

// A step of the wall side: a pause or resume at a second after the start, then the length read then.
struct KrokOsy {
  enum Co { pauza, pokracovani, konec, nic } co;
  int s;            // seconds after the start
  bool zmena;       // what the call answers (pauza/pokracovani)
  int delka;        // delka() right after, at the same second
};

struct PripadOsy {
  const char* popis;
  std::vector<KrokOsy> kroky;
  double pauzaCelkem;  // at the end
};

void PrintTo(const PripadOsy& p, std::ostream* os) { *os << p.popis; }

class PauzyNaZdi : public ::testing::TestWithParam<PripadOsy> {};

TEST_P(PauzyNaZdi, DelkaBezPauz) {
  const auto& p = GetParam();
  CasovaOsa osa;
  osa.zacni(kStart);
  for (const auto& k : p.kroky) {
    const Datum ted = kStart + std::chrono::seconds(k.s);
    switch (k.co) {
      case KrokOsy::pauza: EXPECT_EQ(osa.pozastav(ted), k.zmena) << p.popis << " @" << k.s; break;
      case KrokOsy::pokracovani: EXPECT_EQ(osa.pokracuj(ted), k.zmena) << p.popis << " @" << k.s; break;
      case KrokOsy::konec: osa.ukonci(ted); break;
      case KrokOsy::nic: break;
    }
    EXPECT_EQ(osa.delka(ted), k.delka) << p.popis << " @" << k.s;
  }
  EXPECT_DOUBLE_EQ(osa.pauzaCelkem(), p.pauzaCelkem) << p.popis;
}

INSTANTIATE_TEST_SUITE_P(
    Tabulka, PauzyNaZdi,
    ::testing::Values(
        PripadOsy{"bez pauzy", {{KrokOsy::nic, 0, false, 0}, {KrokOsy::nic, 42, false, 42}}, 0},
        PripadOsy{"pauza stojí", {{KrokOsy::pauza, 30, true, 30}, {KrokOsy::nic, 40, false, 30}}, 0},
        PripadOsy{"pauza a pokračování",
                  {{KrokOsy::pauza, 30, true, 30}, {KrokOsy::pokracovani, 40, true, 30}, {KrokOsy::nic, 60, false, 50}},
                  10},
        PripadOsy{"druhá pauza nic nemění",
                  {{KrokOsy::pauza, 30, true, 30}, {KrokOsy::pauza, 35, false, 30}, {KrokOsy::pokracovani, 40, true, 30}},
                  10},
        PripadOsy{"pokračování bez pauzy nic nemění",
                  {{KrokOsy::pokracovani, 10, false, 10}, {KrokOsy::nic, 20, false, 20}}, 0},
        PripadOsy{"dvě pauzy se sčítají",
                  {{KrokOsy::pauza, 10, true, 10}, {KrokOsy::pokracovani, 15, true, 10},
                   {KrokOsy::pauza, 20, true, 15}, {KrokOsy::pokracovani, 27, true, 15}, {KrokOsy::nic, 30, false, 18}},
                  12},
        PripadOsy{"konec uzavře běžící pauzu",
                  {{KrokOsy::pauza, 30, true, 30}, {KrokOsy::konec, 45, false, 30}, {KrokOsy::nic, 50, false, 35}},
                  15}));

TEST(CasovaOsa, NovyZacatekZapomenePauzyAPosunStartuNe) {
  CasovaOsa osa;
  osa.zacni(kStart);
  ASSERT_TRUE(osa.pozastav(kStart + 5s));
  EXPECT_EQ(osa.pauzaOd(), kStart + 5s);
  osa.zacni(kStart + 100s);
  EXPECT_FALSE(osa.pauzaOd());
  EXPECT_EQ(osa.pauzaCelkem(), 0);
  EXPECT_EQ(osa.delka(kStart + 110s), 10);
  // A folder name taken in the same second: the recording starts a second later.
  osa.posunStart(kStart + 101s);
  EXPECT_EQ(osa.start(), kStart + 101s);
  EXPECT_EQ(osa.delka(kStart + 110s), 9);
}

// ---- the samples' pause shift ----

struct PripadVzorku {
  const char* popis;
  std::vector<std::pair<bool, int>> pauzy;  // (pause?, host ms) in order
  int cas_ms;                               // the sample's host time
  std::optional<int> naOse_ms;              // where it lands; nothing: dropped
};

void PrintTo(const PripadVzorku& p, std::ostream* os) { *os << p.popis; }

class PauzyVzorkuOsy : public ::testing::TestWithParam<PripadVzorku> {};

TEST_P(PauzyVzorkuOsy, NaOse) {
  const auto& p = GetParam();
  CasovaOsa osa;
  osa.vynulujVzorky();
  for (const auto& [pauza, ms] : p.pauzy) {
    if (pauza) {
      osa.pozastavVzorky(std::chrono::milliseconds(ms));
    } else {
      osa.pokracujVzorky(std::chrono::milliseconds(ms));
    }
  }
  const auto cas = osa.naOse(std::chrono::milliseconds(p.cas_ms));
  if (p.naOse_ms) {
    ASSERT_TRUE(cas) << p.popis;
    EXPECT_EQ(*cas, std::chrono::milliseconds(*p.naOse_ms)) << p.popis;
  } else {
    EXPECT_FALSE(cas) << p.popis;
  }
  // The pure rule gives the same as the timeline it belongs to, outside a running pause.
  if (!osa.vzorky().zahazovat) {
    EXPECT_EQ(CasovaOsa::bezPauzy(std::chrono::milliseconds(p.cas_ms), osa.vzorky().posun, osa.vzorky().pokracovanoOd),
              cas)
        << p.popis;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tabulka, PauzyVzorkuOsy,
    ::testing::Values(PripadVzorku{"bez pauzy beze změny", {}, 5000, 5000},
                      PripadVzorku{"během pauzy zahozen", {{true, 1000}}, 1500, std::nullopt},
                      PripadVzorku{"po pauze posunut o její délku", {{true, 1000}, {false, 3000}}, 3500, 1500},
                      PripadVzorku{"zachycený před pokračováním zahozen", {{true, 1000}, {false, 3000}}, 2900,
                                   std::nullopt},
                      PripadVzorku{"dvě pauzy", {{true, 1000}, {false, 3000}, {true, 4000}, {false, 4500}}, 5000,
                                   2500},
                      PripadVzorku{"přesně v okamžiku pokračování", {{true, 1000}, {false, 3000}}, 3000, 1000}));

// ---- holes and silence fill ----

struct PripadDiry {
  const char* popis;
  int od_ms;        // where the track ends
  int dalsi_ms;     // where the next block begins
  int frekvence_hz;
  int64_t snimku;   // silence handed over
};

void PrintTo(const PripadDiry& p, std::ostream* os) { *os << p.popis; }

class Diry : public ::testing::TestWithParam<PripadDiry> {};

TEST_P(Diry, TichoDoDiry) {
  const auto& p = GetParam();
  media::ZvukovyBlok dalsi;
  dalsi.format = PrevodZvuku::cil.format;
  dalsi.prokladany = PrevodZvuku::cil.prokladany;
  dalsi.frekvence_hz = p.frekvence_hz;
  dalsi.kanaly = 1;
  dalsi.cas = std::chrono::milliseconds(p.dalsi_ms);
  int64_t prijato = 0;
  nanoseconds konec = std::chrono::milliseconds(p.od_ms);
  const int64_t vydano = CasovaOsa::dira(dalsi, konec, [&](media::ZvukovyBlok ticho) {
    EXPECT_EQ(ticho.cas, konec) << p.popis;  // each block starts where the previous one ended
    EXPECT_LE(ticho.snimku, PrevodZvuku::kMaxTicha);
    for (int64_t i = 0; i < ticho.snimku; ++i) EXPECT_EQ(ticho.floaty()[i], 0.0f);
    prijato += ticho.snimku;
    konec = ticho.cas + ticho.delka();
  });
  EXPECT_EQ(vydano, p.snimku) << p.popis;
  EXPECT_EQ(prijato, p.snimku) << p.popis;
}

INSTANTIATE_TEST_SUITE_P(
    Tabulka, Diry,
    ::testing::Values(PripadDiry{"navazuje", 1000, 1000, 48000, 0},
                      PripadDiry{"chvění pod 50 ms", 1000, 1049, 48000, 0},
                      PripadDiry{"50 ms je díra", 1000, 1050, 48000, 2400},
                      PripadDiry{"dvě sekundy ve více kusech", 1000, 3000, 48000, 96000},
                      PripadDiry{"jiná frekvence", 0, 500, 44100, 22050},
                      PripadDiry{"blok sahá zpět", 2000, 1000, 48000, 0},
                      PripadDiry{"skok hodin přes 30 minut", 0, 1800 * 1000 + 1, 48000, 0}));

struct PripadDoplnku {
  const char* popis;
  int uplynulo_ms;
  int64_t zapsano;
  int64_t doplnek;
};

void PrintTo(const PripadDoplnku& p, std::ostream* os) { *os << p.popis; }

class Doplnek : public ::testing::TestWithParam<PripadDoplnku> {};

TEST_P(Doplnek, ChybejiciSnimky) {
  const auto& p = GetParam();
  EXPECT_EQ(CasovaOsa::doplnek(std::chrono::milliseconds(p.uplynulo_ms), p.zapsano, 48000), p.doplnek) << p.popis;
}

INSTANTIATE_TEST_SUITE_P(
    Tabulka, Doplnek,
    ::testing::Values(PripadDoplnku{"na hodinách", 1000, 48000, 0},
                      PripadDoplnku{"půl sekundy chybí", 1500, 48000, 24000},
                      PripadDoplnku{"napřed", 1000, 50000, -2000},
                      PripadDoplnku{"nic nezapsáno", 2000, 0, 96000},
                      PripadDoplnku{"jedna milisekunda", 1, 0, 48},
                      PripadDoplnku{"dlouhá schůzka bez přetečení", 4 * 3600 * 1000, 0, 4LL * 3600 * 48000}));

}  // namespace
}  // namespace tyrka
