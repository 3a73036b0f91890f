// Threads with an owner: jobs stop through their token, the owner waits with a deadline, refuses new jobs
// once it stops taking them, and blocking layers below see the job's token as the current one.
#include "platform/sys/Vlakna.h"
#include "platform/sys/Spanek.h"
#include "platform/sys/Proces.h"
#include "support/Cekani.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

using namespace std::chrono_literals;
using tyrka::sys::Vlakna;

namespace {

// Waits for a stop, at most 30 s.
void cekejNaStop(const std::stop_token& stop) {
  const auto konec = std::chrono::steady_clock::now() + 30s;
  while (!stop.stop_requested() && std::chrono::steady_clock::now() < konec) std::this_thread::sleep_for(1ms);
}

}  // namespace

TEST(Vlakna, StoppedJobsEndAndTheOwnerWaitsForThem) {
  Vlakna v("test");
  std::atomic<int> zastaveno{0};
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(v.spust("úloha " + std::to_string(i), [&](std::stop_token stop) {
      cekejNaStop(stop);
      if (stop.stop_requested()) ++zastaveno;
    }));
  }
  EXPECT_EQ(v.bezici().size(), 4u);
  v.zastavPrijem();
  EXPECT_FALSE(v.spust("pozdě", [](std::stop_token) { FAIL() << "a job after the owner stopped taking them"; }));
  v.pozadejZastaveni();
  EXPECT_TRUE(v.pockej(std::chrono::steady_clock::now() + 30s));
  EXPECT_EQ(zastaveno.load(), 4);
  EXPECT_TRUE(v.bezici().empty());
}

// A job that does not stop makes the wait end at its deadline with false and its name still listed.
TEST(Vlakna, TheWaitEndsAtItsDeadline) {
  Vlakna v("test");
  std::promise<void> pust;
  auto pusteno = pust.get_future().share();
  ASSERT_TRUE(v.spust("tvrdohlavá", [pusteno](std::stop_token) { pusteno.wait(); }));
  v.pozadejZastaveni();
  EXPECT_FALSE(v.pockej(std::chrono::steady_clock::now() + 50ms));
  EXPECT_EQ(v.bezici(), std::vector<std::string>{"tvrdohlavá"});
  pust.set_value();
  EXPECT_TRUE(v.pockej(std::chrono::steady_clock::now() + 30s));
}

// A job's sleep ends when its owner asks it to stop; outside a job the sleep lasts its whole time.
TEST(Vlakna, ASleepInAJobEndsAtTheStop) {
  Vlakna v("test");
  std::promise<bool> vysledek;
  auto dospal = vysledek.get_future();
  ASSERT_TRUE(v.spust("spáč", [&vysledek](std::stop_token) { vysledek.set_value(tyrka::sys::spiDokudBezi(1h)); }));
  v.pozadejZastaveni();
  ASSERT_EQ(dospal.wait_for(30s), std::future_status::ready);
  EXPECT_FALSE(dospal.get());
  EXPECT_TRUE(v.pockej(std::chrono::steady_clock::now() + 30s));
  EXPECT_TRUE(tyrka::sys::spiDokudBezi(1ms));
}

TEST(Vlakna, OnlyOneJobOfANameAtATime) {
  Vlakna v("test");
  std::promise<void> pust;
  auto pusteno = pust.get_future().share();
  ASSERT_TRUE(v.spustJedinou("dohon", [pusteno](std::stop_token) { pusteno.wait(); }));
  EXPECT_FALSE(v.spustJedinou("dohon", [](std::stop_token) {}));
  EXPECT_TRUE(v.spustJedinou("jiná", [](std::stop_token) {}));
  pust.set_value();
  ASSERT_TRUE(v.pockej(std::chrono::steady_clock::now() + 30s));
  std::atomic<bool> znovu{false};
  EXPECT_TRUE(v.spustJedinou("dohon", [&](std::stop_token) { znovu = true; }));
  ASSERT_TRUE(v.pockej(std::chrono::steady_clock::now() + 30s));
  EXPECT_TRUE(znovu.load());
}

// A child process started inside a job without a token of its own ends when the job is asked to stop.
TEST(Vlakna, AChildProcessFollowsItsJobsStop) {
  Vlakna v("test");
  std::promise<tyrka::sys::VysledekProcesu> vysledek;
  std::atomic<bool> bezi{false};
  ASSERT_TRUE(v.spust("spánek", [&](std::stop_token) {
    bezi = true;
    vysledek.set_value(tyrka::sys::spust({.argumenty = {"sleep", "60"}}));
  }));
  ASSERT_TRUE(tyrka::test::pockejNa([&] { return bezi.load(); }));
  v.pozadejZastaveni();
  auto f = vysledek.get_future();
  ASSERT_EQ(f.wait_for(30s), std::future_status::ready);
  EXPECT_TRUE(f.get().zruseno);
  EXPECT_TRUE(v.pockej(std::chrono::steady_clock::now() + 30s));
}

// The destructor stops and joins what still runs.
TEST(Vlakna, TheOwnerGoingStopsItsJobs) {
  std::atomic<bool> skoncila{false};
  {
    Vlakna v("test");
    ASSERT_TRUE(v.spust("dlouhá", [&](std::stop_token stop) {
      cekejNaStop(stop);
      skoncila = true;
    }));
  }
  EXPECT_TRUE(skoncila.load());
}

TEST(Vlakna, ThreadNamesAreCutOnACharacterBoundary) {
  EXPECT_EQ(tyrka::sys::jmenoVlakna("cz.zubrovnik.tyrka.prepinani"), "prepinani");
  EXPECT_EQ(tyrka::sys::jmenoVlakna("dohánění videí a další"), "dohánění vid");
  EXPECT_LE(tyrka::sys::jmenoVlakna("žžžžžžžžžžžž").size(), 15u);
}
