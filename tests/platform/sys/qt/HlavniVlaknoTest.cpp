#include "platform/sys/HlavniVlakno.h"

#include "QtAplikace.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

using tyrka::sys::jsemNaHlavnimVlakne;
using tyrka::sys::naHlavnimVlakne;

TEST(HlavniVlakno, WorkFromFourThreadsRunsOnTheMainThreadInPerThreadOrder) {
  ASSERT_NE(QCoreApplication::instance(), nullptr);
  EXPECT_TRUE(jsemNaHlavnimVlakne());
  constexpr int vlaken = 4, kusu = 250;
  std::map<int, std::vector<int>> poradi;  // touched only on the main thread
  std::atomic<int> mimoHlavni{0};
  std::atomic<int> pracovnikJeHlavni{0};
  int hotovo = 0;
  std::vector<std::thread> vlakna;
  for (int t = 0; t < vlaken; ++t)
    vlakna.emplace_back([&, t] {
      if (jsemNaHlavnimVlakne()) ++pracovnikJeHlavni;
      for (int i = 0; i < kusu; ++i)
        naHlavnimVlakne([&, t, i] {
          if (!jsemNaHlavnimVlakne() || QThread::currentThread() != QCoreApplication::instance()->thread())
            ++mimoHlavni;
          poradi[t].push_back(i);
          ++hotovo;
        });
    });
  for (auto& v : vlakna) v.join();
  ASSERT_TRUE(tyrka::test::zpracujDokud([&] { return hotovo == vlaken * kusu; }));
  EXPECT_EQ(mimoHlavni.load(), 0);
  EXPECT_EQ(pracovnikJeHlavni.load(), 0);
  for (int t = 0; t < vlaken; ++t) {
    ASSERT_EQ(poradi[t].size(), static_cast<std::size_t>(kusu));
    for (int i = 0; i < kusu; ++i) EXPECT_EQ(poradi[t][i], i);
  }
}

TEST(HlavniVlakno, NeverRunsInsideTheCallEvenOnTheMainThread) {
  bool probehlo = false;
  naHlavnimVlakne([&] { probehlo = true; });
  EXPECT_FALSE(probehlo);
  ASSERT_TRUE(tyrka::test::zpracujDokud([&] { return probehlo; }));
}
