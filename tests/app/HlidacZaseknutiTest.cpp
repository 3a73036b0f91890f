// The hang watchdog's decision with its waiting, relaunch and exit replaced: it acts only when the guarded
// call has not returned within the limit and no recording is at stake, and then ends this process also when
// the fresh instance could not be started.

#include "app/HlidacZaseknuti.h"
#include "platform/sys/Vlakna.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <future>

namespace tyrka {
namespace {

using namespace std::chrono_literals;

struct Zaznam {
  std::promise<void> pust;      // the limit runs out
  std::promise<void> hotovo;    // the check is over
  std::atomic<int> spusteno{0}, ukonceno{0};
  double limit_s = -1;
  bool spustVyjde = true;

  HlidacZaseknuti::Akce akce() {
    return {
        .spi =
            [this, f = pust.get_future().share()](std::chrono::duration<double> d, std::stop_token) {
              limit_s = d.count();
              f.wait();
            },
        .spustNovou =
            [this] {
              ++spusteno;
              return spustVyjde;
            },
        .ukonci = [this] { ++ukonceno; },
        .poKontrole = [this] { hotovo.set_value(); },
    };
  }
};

TEST(HlidacZaseknuti, ZasahujeJenBezNahravaniAKdyzVolaniNevratilo) {
  struct Pripad {
    const char* nazev;
    bool nahrava, vratilo, spustVyjde;
    int spusteno, ukonceno;
  };
  for (const auto& p : {Pripad{"zaseknuto", false, false, true, 1, 1},
                        Pripad{"nová se nespustila", false, false, false, 1, 1},
                        Pripad{"vrátilo včas", false, true, true, 0, 0},
                        Pripad{"nahrává se", true, false, true, 0, 0}}) {
    SCOPED_TRACE(p.nazev);
    Zaznam z;
    z.spustVyjde = p.spustVyjde;
    auto konec = z.hotovo.get_future();
    sys::Vlakna ulohy("test");
    {
      HlidacZaseknuti h(p.nahrava, 4.0, ulohy, z.akce());
      if (p.vratilo) h.hotovo();
    }  // the owner lets it go; the check still runs
    z.pust.set_value();
    ASSERT_EQ(konec.wait_for(60s), std::future_status::ready);
    EXPECT_EQ(z.limit_s, 4.0);
    EXPECT_EQ(z.spusteno.load(), p.spusteno);
    EXPECT_EQ(z.ukonceno.load(), p.ukonceno);
  }
}

// The program's shutdown ends the watchdog's wait: it neither starts a fresh instance nor ends the process.
TEST(HlidacZaseknuti, UkonceniProgramuHoZastavi) {
  Zaznam z;
  auto akce = z.akce();
  akce.spi = HlidacZaseknuti::vychozi().spi;  // the real wait, cut short by the stop
  auto konec = z.hotovo.get_future();
  sys::Vlakna ulohy("test");
  HlidacZaseknuti h(false, 3600.0, ulohy, std::move(akce));
  ulohy.zastavPrijem();
  ulohy.pozadejZastaveni();
  ASSERT_EQ(konec.wait_for(60s), std::future_status::ready);
  EXPECT_EQ(z.spusteno.load(), 0);
  EXPECT_EQ(z.ukonceno.load(), 0);
  EXPECT_TRUE(ulohy.pockej(std::chrono::steady_clock::now() + 60s));
}

// The fresh instance learns whose lock to wait for, once: the variable does not reach what it starts.
TEST(HlidacZaseknuti, NovaInstanceZnaStarou) {
  ::unsetenv(HlidacZaseknuti::kPromenna);
  EXPECT_FALSE(HlidacZaseknuti::poZaseknuti());
  for (const char* spatne : {"", "abc", "12x", "-5", "0"}) {
    ::setenv(HlidacZaseknuti::kPromenna, spatne, 1);
    EXPECT_FALSE(HlidacZaseknuti::poZaseknuti()) << spatne;
  }
  ::setenv(HlidacZaseknuti::kPromenna, "4321", 1);
  EXPECT_EQ(HlidacZaseknuti::poZaseknuti(), 4321);
  EXPECT_EQ(std::getenv(HlidacZaseknuti::kPromenna), nullptr);
}

}  // namespace
}  // namespace tyrka
