// The shared lifecycle: owners are stopped in reverse order of building, all asked before any is waited for,
// under one deadline that names who did not end; work queued for the main thread runs only while its owner lives.
#include "platform/sys/Zivotnost.h"
#include "platform/sys/HlavniVlakno.h"
#include "platform/sys/Vlakna.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using namespace tyrka::sys;

namespace {

// Writes each step it gets into a shared journal; waits as long as told.
class Zapisovac final : public VlastnikVlaken {
 public:
  Zapisovac(std::string nazev, std::vector<std::string>& denik, bool skonci = true)
      : nazev_(std::move(nazev)), denik_(denik), skonci_(skonci) {}
  std::string nazevVlastnika() const override { return nazev_; }
  void zastavPrijem() override { denik_.push_back("prijem " + nazev_); }
  void pozadejZastaveni() override { denik_.push_back("stop " + nazev_); }
  bool pockej(Hodiny::time_point) override {
    denik_.push_back("cekej " + nazev_);
    return skonci_;
  }

 private:
  std::string nazev_;
  std::vector<std::string>& denik_;
  bool skonci_;
};

}  // namespace

TEST(Zivotnost, ReverseOrderEveryoneAskedBeforeAnyWait) {
  std::vector<std::string> denik;
  Zapisovac a("a", denik), b("b", denik, false), c("c", denik);
  PoradiZastaveni poradi;
  poradi.pridej(a);
  poradi.pridej(b);
  poradi.pridej(c);
  const auto zbyva = poradi.zastav(std::chrono::steady_clock::now() + 1s);
  EXPECT_EQ(zbyva, std::vector<std::string>{"b"});
  const std::vector<std::string> cekano{"prijem c", "prijem b", "prijem a", "stop c",  "stop b",
                                        "stop a",   "cekej c",  "cekej b",  "cekej a"};
  EXPECT_EQ(denik, cekano);
}

TEST(Zivotnost, RealJobsUnderOneDeadline) {
  Vlakna ulohy("test");
  std::promise<void> pustit;
  auto pusteno = pustit.get_future().share();
  ASSERT_TRUE(ulohy.spust("poslušná", [](std::stop_token stop) {
    while (!stop.stop_requested()) std::this_thread::sleep_for(1ms);
  }));
  // A job that ignores its token stays past the deadline and is named.
  ASSERT_TRUE(ulohy.spust("hluchá", [pusteno](std::stop_token) { pusteno.wait(); }));
  PoradiZastaveni poradi;
  poradi.pridej(std::make_shared<VlastnikZFunkci>(VlastnikZFunkci::Kroky{
      .nazev = "úlohy",
      .zastavPrijem = [&] { ulohy.zastavPrijem(); },
      .pozadejZastaveni = [&] { ulohy.pozadejZastaveni(); },
      .pockej = [&](auto termin) { return ulohy.pockej(termin); },
  }));
  EXPECT_EQ(poradi.zastav(std::chrono::steady_clock::now() + 200ms), std::vector<std::string>{"úlohy"});
  EXPECT_FALSE(ulohy.spust("pozdě", [](std::stop_token) {}));
  pustit.set_value();
  EXPECT_TRUE(poradi.zastav(std::chrono::steady_clock::now() + 30s).empty());
}

TEST(Zivotnost, MainThreadWorkOnlyWhileTheOwnerLives) {
  auto zije = novaZivost();
  std::promise<std::string> vysledek;
  auto zpet = zpetNaHlavni<std::string>(zije, [&](const std::string& s) { vysledek.set_value(s); });
  std::thread([&] { zpet("ahoj"); }).join();
  auto f = vysledek.get_future();
  ASSERT_EQ(f.wait_for(30s), std::future_status::ready);
  EXPECT_EQ(f.get(), "ahoj");

  // The owner goes before the hop runs: nothing runs, and the queue still serves the next work.
  bool probehlo = false;
  std::promise<void> dalsi;
  auto pozde = zpetNaHlavni<>(zije, [&] { probehlo = true; });
  zije.reset();
  pozde();
  naHlavnimVlakne([&] { dalsi.set_value(); });
  ASSERT_EQ(dalsi.get_future().wait_for(30s), std::future_status::ready);
  EXPECT_FALSE(probehlo);
}
