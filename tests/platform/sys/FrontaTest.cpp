#include "platform/sys/Fronta.h"
#include "platform/sys/Vlakna.h"
#include "support/Cekani.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>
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
  std::this_thread::sleep_for(60ms);  // the cancelled one was due with the first: a look that it never runs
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
  std::this_thread::sleep_for(40ms);  // eight intervals: a look that the cancelled timer stays still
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

// A repeating timer whose work takes longer than its interval is always due again. Once the queue is
// closing it must not be put back, or the destructor never returns. The work cancels itself after
// 20 runs past the close so that a queue that keeps rescheduling ends too and the count shows it.
TEST(Fronta, ClosingQueueSchedulesNoTimerAgainEvenWhenItsWorkOverruns) {
  auto f = std::make_unique<Fronta>("test");
  std::promise<std::shared_ptr<tyrka::sys::PracovniPolozka>> casovac;
  std::shared_future<std::shared_ptr<tyrka::sys::PracovniPolozka>> ja = casovac.get_future().share();
  std::promise<void> bezi;
  std::atomic<bool> ohlaseno{false};
  std::atomic<int> poZavreni{0};
  Fronta* fp = f.get();
  casovac.set_value(fp->opakuj(1ms, [&, fp, ja] {
    if (!fp->jeZavrena()) {
      if (!ohlaseno.exchange(true)) bezi.set_value();
      tyrka::test::pockejNa([fp] { return fp->jeZavrena(); }, 60s);
    }
    if (++poZavreni >= 20) ja.get()->zrus();
    std::this_thread::sleep_for(3ms);  // longer than the interval
  }));
  bezi.get_future().wait();
  std::thread zavri([&] { f.reset(); });
  zavri.join();
  EXPECT_EQ(poZavreni.load(), 1) << "the timer ran again after the queue began to close";
}

// sync on a closing queue: the work would be dropped, so the caller gets an error instead of waiting
// for ever.
TEST(Fronta, SyncOnAClosingQueueFailsAtOnce) {
  auto f = std::make_unique<Fronta>("test");
  std::promise<void> zablokovano;
  std::promise<void> uvolni;
  std::shared_future<void> uvolneni = uvolni.get_future().share();
  f->async([&zablokovano, uvolneni] {
    zablokovano.set_value();
    uvolneni.wait();
  });
  zablokovano.get_future().wait();
  Fronta* fp = f.get();
  std::thread zavri([&] { f.reset(); });
  ASSERT_TRUE(tyrka::test::pockejNa([fp] { return fp->jeZavrena(); }, 60s));
  bool hodilo = false;
  try {
    fp->sync([] {});
  } catch (const tyrka::sys::FrontaZavrena&) {
    hodilo = true;
  }
  EXPECT_TRUE(hodilo);
  EXPECT_THROW(fp->syncVrat([] { return 1; }), tyrka::sys::FrontaZavrena);
  uvolni.set_value();
  zavri.join();
}

// A bounded queue drops what a producer hands over while its bound of items waits, and says so; sync work
// still runs, and items run as room comes back.
TEST(Fronta, BoundedQueueDropsNewItemsWhileFull) {
  Fronta f("test", Fronta::Mez{.polozek = 3});
  std::promise<void> pust;
  auto pusteno = pust.get_future().share();
  std::promise<void> drzi;
  ASSERT_TRUE(f.async([&] {
    drzi.set_value();
    pusteno.wait();
  }));
  drzi.get_future().wait();
  std::vector<int> provedeno;
  std::vector<bool> prijato;
  for (int i = 0; i < 5; ++i) prijato.push_back(f.async([&provedeno, i] { provedeno.push_back(i); }));
  EXPECT_EQ(prijato, (std::vector<bool>{true, true, true, false, false}));
  EXPECT_EQ(f.cekajicich(), 3u);
  pust.set_value();
  f.sync([] {});
  EXPECT_EQ(provedeno, (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(f.async([&provedeno] { provedeno.push_back(9); }));
  f.pockej();
  EXPECT_EQ(provedeno.back(), 9);
}

// Long work on a queue sees the queue's stop as its thread's current stop token.
TEST(Fronta, WorkSeesTheQueuesStopToken) {
  Fronta f("test");
  std::promise<void> bezi;
  std::atomic<bool> videlo{false};
  f.async([&] {
    bezi.set_value();
    const auto stop = tyrka::sys::aktualniZastaveni();
    const auto konec = std::chrono::steady_clock::now() + 30s;
    while (!stop.stop_requested() && std::chrono::steady_clock::now() < konec) std::this_thread::sleep_for(1ms);
    videlo = stop.stop_requested();
  });
  bezi.get_future().wait();
  f.pozadejZastaveni();
  f.pockej();
  EXPECT_TRUE(videlo.load());
  EXPECT_FALSE(tyrka::sys::aktualniZastaveni().stop_possible());
}
