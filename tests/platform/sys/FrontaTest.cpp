#include "platform/sys/Fronta.h"
#include "support/Cekani.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

using namespace std::chrono_literals;
using tyrka::sys::Fronta;

TEST(Fronta, RunsWorkInOrderOnItsOwnThread) {
  Fronta f("cz.zubrovnik.tyrka.test");
  std::vector<int> poradi;
  std::atomic<bool> naFronte{true};
  for (int i = 0; i < 100; ++i)
    f.async([&, i] {
      poradi.push_back(i);
      if (!f.jsemNaFronte()) naFronte = false;
    });
  f.pockej();
  ASSERT_EQ(poradi.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(poradi[i], i);
  EXPECT_TRUE(naFronte);
  EXPECT_FALSE(f.jsemNaFronte());
}

TEST(Fronta, SyncFromTheQueueItselfRunsInline) {
  Fronta f("test");
  int x = 0;
  f.sync([&] { f.sync([&] { x = 1; }); });
  EXPECT_EQ(x, 1);
  EXPECT_EQ(f.syncVrat([] { return 42; }), 42);
}

TEST(Fronta, SyncPassesExceptionsToTheCaller) {
  Fronta f("test");
  EXPECT_THROW(f.sync([] { throw std::runtime_error("x"); }), std::runtime_error);
  // The queue survives a throwing async item.
  f.async([] { throw std::runtime_error("y"); });
  EXPECT_EQ(f.syncVrat([] { return 7; }), 7);
}

TEST(Fronta, DelayedWorkRunsLaterAndCanBeCancelled) {
  Fronta f("test");
  std::atomic<int> a{0}, b{0};
  auto p1 = f.asyncPo(30ms, [&] { a = 1; });
  auto p2 = f.asyncPo(30ms, [&] { b = 1; });
  p2->zrus();
  EXPECT_EQ(a.load(), 0);
  ASSERT_TRUE(tyrka::test::pockejNa([&] { return a.load() == 1; }));
  std::this_thread::sleep_for(60ms);
  EXPECT_EQ(b.load(), 0);
}

TEST(Fronta, RepeatingTimerTicksUntilCancelled) {
  Fronta f("test");
  std::atomic<int> n{0};
  auto t = f.opakuj(5ms, [&] { ++n; });
  ASSERT_TRUE(tyrka::test::pockejNa([&] { return n.load() >= 5; }));
  t->zrus();
  f.pockej();
  const int po = n.load();
  std::this_thread::sleep_for(40ms);
  EXPECT_LE(n.load(), po + 1);
}

TEST(Fronta, DestructorRunsQueuedWork) {
  std::atomic<int> n{0};
  {
    Fronta f("test");
    for (int i = 0; i < 50; ++i) f.async([&] { ++n; });
  }
  EXPECT_EQ(n.load(), 50);
}
