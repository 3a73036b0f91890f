// Background tasks of a main-thread owner: results arrive on the main thread, tasks do not wait for each
// other, and an owner that goes stops its tasks and never sees their results.

#include "platform/sys/UlohyNaPozadi.h"

#include "platform/sys/HlavniVlakno.h"
#include "platform/sys/Vlakna.h"

#include "QtAplikace.h"
#include "support/LogZachyt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

using namespace std::chrono_literals;
using tyrka::sys::UlohyNaPozadi;

TEST(UlohyNaPozadi, VysledkyPrichazejiNaHlavniVlakno) {
  UlohyNaPozadi ulohy("test-ulohy");
  std::vector<int> vysledky;
  bool mimoHlavni = false;
  for (int i = 0; i < 5; ++i)
    ulohy.spust<int>([i](std::stop_token) { return i * i; },
                     [&](int v) {
                       if (!tyrka::sys::jsemNaHlavnimVlakne()) mimoHlavni = true;
                       vysledky.push_back(v);
                     });
  EXPECT_EQ(ulohy.bezi(), 5u);
  ASSERT_TRUE(tyrka::test::zpracujDokud([&] { return vysledky.size() == 5; }));
  std::sort(vysledky.begin(), vysledky.end());
  EXPECT_EQ(vysledky, (std::vector<int>{0, 1, 4, 9, 16}));
  EXPECT_FALSE(mimoHlavni);
  EXPECT_EQ(ulohy.bezi(), 0u);
}

TEST(UlohyNaPozadi, UlohyNaSebeNecekaji) {
  UlohyNaPozadi ulohy("test-ulohy");
  std::mutex m;
  std::condition_variable cv;
  bool pustit = false;
  std::optional<int> prvni, druha;
  // The first task waits until the second has answered on the main thread.
  ulohy.spust<int>(
      [&](std::stop_token) {
        std::unique_lock l(m);
        cv.wait_for(l, 20s, [&] { return pustit; });
        return 1;
      },
      [&](int v) { prvni = v; });
  ulohy.spust<int>([](std::stop_token) { return 2; }, [&](int v) { druha = v; });
  ASSERT_TRUE(tyrka::test::zpracujDokud([&] { return druha.has_value(); }));
  EXPECT_FALSE(prvni);
  {
    std::lock_guard l(m);
    pustit = true;
  }
  cv.notify_all();
  ASSERT_TRUE(tyrka::test::zpracujDokud([&] { return prvni.has_value(); }));
}

TEST(UlohyNaPozadi, KonecVlastnikaZastaviUlohyAZahodiVysledky) {
  auto dorazilo = std::make_shared<std::atomic<int>>(0);
  auto zastaveno = std::make_shared<std::atomic<bool>>(false);
  {
    UlohyNaPozadi ulohy("test-ulohy");
    ulohy.spust<int>(
        [zastaveno](std::stop_token st) {
          // Ends only through its stop token (an HTTP request in flight does the same).
          std::mutex m;
          std::condition_variable_any cv;
          std::unique_lock l(m);
          cv.wait_for(l, st, 60s, [] { return false; });
          *zastaveno = st.stop_requested();
          return 1;
        },
        [dorazilo](int) { ++*dorazilo; });
    ulohy.spust<int>([](std::stop_token) { return 2; }, [dorazilo](int) { ++*dorazilo; });
    // The owner goes before any result was taken on the main thread.
  }
  EXPECT_TRUE(*zastaveno);  // the destructor joined the stopped task
  tyrka::test::zpracujPo(100ms);
  EXPECT_EQ(*dorazilo, 0);
}

TEST(UlohyNaPozadi, VyjimkaSeZapiseAVysledekNeprijde) {
  tyrka::test::LogZachyt log;
  UlohyNaPozadi ulohy("test-ulohy");
  bool prislo = false;
  ulohy.spust<int>([](std::stop_token) -> int { throw std::runtime_error("nejde to"); },
                   [&](int) { prislo = true; });
  ASSERT_TRUE(tyrka::test::zpracujDokud([&] { return !log.radky().empty(); }));
  EXPECT_EQ(log.radky(), (std::vector<std::string>{"test-ulohy: úloha test-ulohy skončila chybou: nejde to"}));
  tyrka::test::zpracujPo(std::chrono::milliseconds(50));
  EXPECT_FALSE(prislo);
}

TEST(UlohyNaPozadi, UlohyBeziUVlastnikaPraceAplikace) {
  // The application's owner of background work runs the jobs; results still come back here.
  tyrka::sys::Vlakna vlakna("aplikace");
  std::vector<std::string> nazvy;
  UlohyNaPozadi ulohy("organizace", [&](std::string nazev, std::function<void(std::stop_token)> prace) {
    nazvy.push_back(nazev);
    return vlakna.spust(std::move(nazev), std::move(prace));
  });
  std::optional<int> vysledek;
  ulohy.spust<int>([](std::stop_token) { return 7; }, [&](int v) { vysledek = v; });
  ASSERT_TRUE(tyrka::test::zpracujDokud([&] { return vysledek.has_value(); }));
  EXPECT_EQ(*vysledek, 7);
  EXPECT_EQ(nazvy, std::vector<std::string>{"organizace"});
  // A launcher that takes no more jobs (the application is ending): nothing runs, nothing arrives.
  vlakna.zastavPrijem();
  vysledek.reset();
  ulohy.spust<int>([](std::stop_token) { return 8; }, [&](int v) { vysledek = v; });
  EXPECT_EQ(ulohy.bezi(), 0u);
  tyrka::test::zpracujPo(std::chrono::milliseconds(50));
  EXPECT_FALSE(vysledek);
}
