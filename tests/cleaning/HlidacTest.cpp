// The interruption watchdog: asks at most every 0.5 s whoever calls, a "no" is final, no question = never.

#include "cleaning/Chyba.h"
#include "cleaning/Hlidac.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace tyrka::CisteniZvuku {
namespace {

using namespace std::chrono_literals;

struct Hodiny {
  std::chrono::steady_clock::time_point ted{std::chrono::hours(1000)};
  Hlidac::Hodiny fn() {
    return [this] { return ted; };
  }
};

TEST(Hlidac, BezOtazkyNikdyNeprerusi) {
  Hlidac h;
  for (int i = 0; i < 1000; ++i) ASSERT_NO_THROW(h.over());
  EXPECT_FALSE(h.preruseno());
}

TEST(Hlidac, PtaSeNejvysJednouZaPulSekundy) {
  Hodiny hodiny;
  int dotazu = 0;
  Hlidac h([&] { return ++dotazu, true; }, hodiny.fn());
  h.over();  // the first check always asks
  EXPECT_EQ(dotazu, 1);
  hodiny.ted += 499ms;
  h.over();
  EXPECT_EQ(dotazu, 1);
  hodiny.ted += 1ms;
  h.over();
  EXPECT_EQ(dotazu, 2);
}

TEST(Hlidac, NeJeKonecne) {
  Hodiny hodiny;
  int dotazu = 0;
  bool smi = true;
  Hlidac h([&] { return ++dotazu, smi; }, hodiny.fn());
  h.over();
  smi = false;
  hodiny.ted += 1s;
  EXPECT_THROW(h.over(), Preruseno);
  EXPECT_TRUE(h.preruseno());
  smi = true;  // too late: the answer stays
  for (int i = 0; i < 3; ++i) {
    hodiny.ted += 1s;
    EXPECT_THROW(h.over(), Preruseno);
  }
  EXPECT_EQ(dotazu, 2);
}

// Many threads share one watchdog: within one 0.5 s interval the question is asked once.
TEST(Hlidac, SdilenyVlakny) {
  Hodiny hodiny;
  std::atomic<int> dotazu{0};
  Hlidac h([&] { return ++dotazu, true; }, hodiny.fn());
  std::vector<std::thread> v;
  for (int i = 0; i < 8; ++i)
    v.emplace_back([&] {
      for (int k = 0; k < 1000; ++k) h.over();
    });
  for (auto& t : v) t.join();
  EXPECT_EQ(dotazu.load(), 1);
}

TEST(Chyba, TextJePopis) {
  const Chyba c("nejde číst mic.caf");
  EXPECT_STREQ(c.what(), "nejde číst mic.caf");
  EXPECT_EQ(c.description(), "nejde číst mic.caf");
}

}  // namespace
}  // namespace tyrka::CisteniZvuku
