#pragma once
// The three steps every owner of threads promises (sys::VlastnikVlaken), checked the same way for each owner:
//   - after zastavPrijem() work handed to it never runs;
//   - pozadejZastaveni() reaches work that runs (through whatever the owner gives it: a stop token, a cancelled
//     request, a watchdog question);
//   - pockej(termin) answers false for work that ignores the stop, and true once that work ended.
// A suite describes each owner by a factory of a small adapter and instantiates the checks over the table:
//
//   const std::vector<test::PripadVlastnika> kVlastnici = {{"Vlakna", [] { return … ; }}, …};
//   TYRKA_ZKOUSKA_VLASTNIKU(VlastniciSys, kVlastnici);
//
// Deadlines that should be met are generous (a busy machine); only the "still running" answer uses a short one.

#include "platform/sys/Zivotnost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace tyrka::test {

// Whether the owner asked the work to stop; polled by the work.
using Zastaveno = std::function<bool()>;

class ZkousenyVlastnik {
 public:
  virtual ~ZkousenyVlastnik() = default;
  virtual sys::VlastnikVlaken& vlastnik() = 0;
  // Hands the owner work that runs `prace` on one of the owner's threads, with the owner's way of asking it
  // to stop. False when the owner refused it (or cannot say); whether it ran is checked separately.
  virtual bool pridej(std::function<void(const Zastaveno&)> prace) = 0;
  // Whether pridej() can tell a refusal (some owners take work without an answer): when not, only that the
  // refused work never ran is checked.
  virtual bool rekneOdmitnuti() const { return true; }
};

struct PripadVlastnika {
  std::string nazev;  // a test-name part: letters and digits only
  std::function<std::unique_ptr<ZkousenyVlastnik>()> vyrob;
};

inline constexpr std::chrono::seconds kDlouhyTermin{60};
inline constexpr std::chrono::milliseconds kKratkyTermin{50};

inline sys::VlastnikVlaken::Hodiny::time_point za(std::chrono::milliseconds doba) {
  return sys::VlastnikVlaken::Hodiny::now() + doba;
}

inline void overOdmitnutiPoZastaveniPrijmu(ZkousenyVlastnik& z) {
  z.vlastnik().zastavPrijem();
  auto bezela = std::make_shared<std::atomic<bool>>(false);
  const bool prijata = z.pridej([bezela](const Zastaveno&) { bezela->store(true); });
  if (z.rekneOdmitnuti()) {
    EXPECT_FALSE(prijata);
  }
  z.vlastnik().pozadejZastaveni();
  EXPECT_TRUE(z.vlastnik().pockej(za(kDlouhyTermin)));
  EXPECT_FALSE(bezela->load()) << "work handed over after zastavPrijem() ran";
}

inline void overZeZastaveniDojdeKPraci(ZkousenyVlastnik& z) {
  auto zacala = std::make_shared<std::promise<void>>();
  auto zastavena = std::make_shared<std::atomic<bool>>(false);
  auto uvolnit = std::make_shared<std::atomic<bool>>(false);  // only so a failing owner never hangs the test
  ASSERT_TRUE(z.pridej([zacala, zastavena, uvolnit](const Zastaveno& zastaveno) {
    zacala->set_value();
    while (!uvolnit->load()) {
      if (zastaveno()) {
        zastavena->store(true);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }));
  ASSERT_EQ(zacala->get_future().wait_for(kDlouhyTermin), std::future_status::ready);
  z.vlastnik().zastavPrijem();
  z.vlastnik().pozadejZastaveni();
  const bool skoncila = z.vlastnik().pockej(za(kDlouhyTermin));
  uvolnit->store(true);
  EXPECT_TRUE(skoncila);
  EXPECT_TRUE(zastavena->load()) << "the running work never saw the request to stop";
  if (!skoncila) {
    EXPECT_TRUE(z.vlastnik().pockej(za(kDlouhyTermin)));
  }
}

inline void overTerminPraceCoNeposloucha(ZkousenyVlastnik& z) {
  auto zacala = std::make_shared<std::promise<void>>();
  auto uvolnit = std::make_shared<std::atomic<bool>>(false);
  ASSERT_TRUE(z.pridej([zacala, uvolnit](const Zastaveno&) {
    zacala->set_value();
    while (!uvolnit->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }));
  ASSERT_EQ(zacala->get_future().wait_for(kDlouhyTermin), std::future_status::ready);
  z.vlastnik().zastavPrijem();
  z.vlastnik().pozadejZastaveni();
  EXPECT_FALSE(z.vlastnik().pockej(za(kKratkyTermin))) << "answered ended while its work still ran";
  uvolnit->store(true);
  EXPECT_TRUE(z.vlastnik().pockej(za(kDlouhyTermin)));
  // Asking again after the end is harmless and answers the same.
  z.vlastnik().pozadejZastaveni();
  EXPECT_TRUE(z.vlastnik().pockej(za(kDlouhyTermin)));
}

}  // namespace tyrka::test

#define TYRKA_ZKOUSKA_VLASTNIKU(Sada, pripady)                                                      \
  class Sada : public ::testing::TestWithParam<::tyrka::test::PripadVlastnika> {};                 \
  TEST_P(Sada, RefusesWorkAfterStopTaking) {                                                      \
    auto z = GetParam().vyrob();                                                                   \
    ::tyrka::test::overOdmitnutiPoZastaveniPrijmu(*z);                                            \
  }                                                                                                \
  TEST_P(Sada, StopRequestReachesRunningWork) {                                                   \
    auto z = GetParam().vyrob();                                                                   \
    ::tyrka::test::overZeZastaveniDojdeKPraci(*z);                                                \
  }                                                                                                \
  TEST_P(Sada, WaitAnswersFalseWhileWorkIgnoresStopAndTrueOnceItEnded) {                          \
    auto z = GetParam().vyrob();                                                                   \
    ::tyrka::test::overTerminPraceCoNeposloucha(*z);                                              \
  }                                                                                                \
  INSTANTIATE_TEST_SUITE_P(Vlastnici, Sada, ::testing::ValuesIn(pripady),                          \
                           [](const ::testing::TestParamInfo<::tyrka::test::PripadVlastnika>& i) { \
                             return i.param.nazev;                                                 \
                           })
