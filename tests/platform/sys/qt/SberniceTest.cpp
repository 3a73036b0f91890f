#include "platform/sys/HlavniVlakno.h"
#include "platform/sys/Log.h"
#include "platform/sys/Sbernice.h"

#include "QtAplikace.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using nlohmann::json;
using tyrka::sys::Odber;
using tyrka::sys::Sbernice;
using tyrka::test::zpracujDokud;

namespace {
const std::string kPrihlaseni = "cz.zubrovnik.tyrka.prihlaseni";
const std::string kJiny = "cz.zubrovnik.tyrka.jenNahravani";
}  // namespace

TEST(Sbernice, DeliversLaterOnTheMainThreadInOrder) {
  Sbernice s;
  std::vector<json> prijato;
  bool vseNaHlavnim = true;
  auto odber = s.prihlas(kPrihlaseni, [&](const json& d) {
    vseNaHlavnim = vseNaHlavnim && tyrka::sys::jsemNaHlavnimVlakne();
    prijato.push_back(d);
  });
  s.posli(kPrihlaseni);
  for (int i = 1; i < 50; ++i) s.posli(kPrihlaseni, json{{"i", i}});
  s.posli(kJiny, json{{"i", -1}});  // a different name is not delivered to this subscriber
  EXPECT_TRUE(prijato.empty());     // never inside posli
  ASSERT_TRUE(zpracujDokud([&] { return prijato.size() >= 50; }));
  zpracujDokud([] { return false; }, std::chrono::milliseconds(50));
  ASSERT_EQ(prijato.size(), 50u);
  EXPECT_TRUE(prijato[0].is_null());  // posted with no data
  for (int i = 1; i < 50; ++i) EXPECT_EQ(prijato[i].at("i"), i);
  EXPECT_TRUE(vseNaHlavnim);
}

TEST(Sbernice, NoticesFromFourThreadsAllArrive) {
  Sbernice s;
  constexpr int vlaken = 4, kusu = 200;
  std::map<int, std::vector<int>> poradi;
  int celkem = 0;
  bool vseNaHlavnim = true;
  auto odber = s.prihlas(kPrihlaseni, [&](const json& d) {
    vseNaHlavnim = vseNaHlavnim && tyrka::sys::jsemNaHlavnimVlakne();
    poradi[d.at("t").get<int>()].push_back(d.at("i").get<int>());
    ++celkem;
  });
  std::vector<std::thread> vlakna;
  for (int t = 0; t < vlaken; ++t)
    vlakna.emplace_back([&s, t] {
      for (int i = 0; i < kusu; ++i) s.posli(kPrihlaseni, json{{"t", t}, {"i", i}});
    });
  for (auto& v : vlakna) v.join();
  ASSERT_TRUE(zpracujDokud([&] { return celkem == vlaken * kusu; }));
  EXPECT_TRUE(vseNaHlavnim);
  for (int t = 0; t < vlaken; ++t) {
    ASSERT_EQ(poradi[t].size(), static_cast<std::size_t>(kusu));
    for (int i = 0; i < kusu; ++i) EXPECT_EQ(poradi[t][i], i);  // one thread's notices keep their order
  }
}

TEST(Sbernice, UnsubscribedBeforeDeliveryIsNotCalled) {
  Sbernice s;
  int a = 0, b = 0, c = 0;
  auto odberA = s.prihlas(kPrihlaseni, [&](const json&) { ++a; });
  std::optional<Odber> odberC;
  // A handler that drops a later subscriber while the same notice is being delivered.
  auto odberB = s.prihlas(kPrihlaseni, [&](const json&) {
    ++b;
    odberC.reset();
  });
  odberC = s.prihlas(kPrihlaseni, [&](const json&) { ++c; });
  auto zruseny = s.prihlas(kPrihlaseni, [&](const json&) { ADD_FAILURE() << "called after unsubscribing"; });
  s.posli(kPrihlaseni);
  zruseny.zrus();
  EXPECT_FALSE(zruseny.aktivni());
  {
    auto kratky = s.prihlas(kPrihlaseni, [&](const json&) { ADD_FAILURE() << "called after destruction"; });
    s.posli(kPrihlaseni);
  }
  ASSERT_TRUE(zpracujDokud([&] { return a == 2; }));
  zpracujDokud([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(c, 0);
  EXPECT_TRUE(odberA.aktivni());

  // A moved subscription stays one subscription.
  Odber presunuty = std::move(odberA);
  EXPECT_TRUE(presunuty.aktivni());
  s.posli(kPrihlaseni);
  ASSERT_TRUE(zpracujDokud([&] { return a == 3; }));
  presunuty = Odber();
  s.posli(kPrihlaseni);
  ASSERT_TRUE(zpracujDokud([&] { return b == 4; }));
  EXPECT_EQ(a, 3);
}

TEST(Sbernice, ThrowingHandlerIsLoggedAndOthersStillRun) {
  std::mutex m;
  std::vector<std::string> radky;
  tyrka::sys::nastavLogSink([&](std::string_view r) {
    std::lock_guard l(m);
    radky.emplace_back(r);
  });
  Sbernice s;
  int druhy = 0;
  auto o1 = s.prihlas(kPrihlaseni, [](const json&) { throw std::runtime_error("rozbito"); });
  auto o2 = s.prihlas(kPrihlaseni, [&](const json&) { ++druhy; });
  s.posli(kPrihlaseni);
  ASSERT_TRUE(zpracujDokud([&] { return druhy == 1; }));
  tyrka::sys::nastavLogSink({});
  ASSERT_EQ(radky.size(), 1u);
  EXPECT_NE(radky[0].find(kPrihlaseni), std::string::npos);
  EXPECT_NE(radky[0].find("rozbito"), std::string::npos);
}

TEST(Sbernice, SubscriptionMayOutliveItsBusAndSharedBusIsOne) {
  Odber odber;
  {
    Sbernice s;
    odber = s.prihlas(kPrihlaseni, [](const json&) {});
    s.posli(kPrihlaseni);
  }
  zpracujDokud([] { return false; }, std::chrono::milliseconds(20));
  odber.zrus();
  EXPECT_FALSE(odber.aktivni());
  EXPECT_EQ(&Sbernice::sdilena(), &Sbernice::sdilena());

  int n = 0;
  auto o = Sbernice::sdilena().prihlas(kPrihlaseni, [&](const json&) { ++n; });
  std::thread([] { Sbernice::sdilena().posli(kPrihlaseni); }).join();
  ASSERT_TRUE(zpracujDokud([&] { return n == 1; }));
}
