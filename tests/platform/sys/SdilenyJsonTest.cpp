/*
 * Checks that merges into a JSON object file lose no key when threads or processes run them at
 * once, and that failed changes and damaged files leave a known state on disk. Most merges go
 * through `sloucitKlic`, which sets one key; the result is then read back with `precti`, which
 * gives nothing when the content is not a valid object. The tests with many writers use distinct
 * keys, so a single lost update shows up as a wrong size.
 */
#include "platform/sys/SdilenyJson.h"

#include "platform/sys/Log.h"

#include "SouboryTestPomoc.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;
using tyrka::sys::MoznostiSlouceni;
using tyrka::sys::SdilenyJson;
using tyrka::test::prectiCele;
using tyrka::test::SlozkaTestu;
using tyrka::test::zapisCele;

namespace {

// Collects log lines for one scope.
struct ZachycenyLog {
  std::mutex m;
  std::vector<std::string> radky;
  // The sink captures `this`, so the object must not move and must outlive the sink; the
  // destructor takes the sink away before the members go. The mutex covers lines logged from
  // several threads.
  ZachycenyLog() {
    tyrka::sys::nastavLogSink([this](std::string_view r) {
      std::lock_guard l(m);
      radky.emplace_back(r);
    });
  }
  ~ZachycenyLog() { tyrka::sys::nastavLogSink(nullptr); }
  // Gives a copy made under the mutex, so the caller can walk it while logging goes on.
  std::vector<std::string> vse() {
    std::lock_guard l(m);
    return radky;
  }
};

// Returns the whole merged object, which the tests compare with what is on disk.
json sloucitKlic(const fs::path& p, const std::string& klic, json hodnota) {
  return SdilenyJson::sloucit(p, [&](json& o) { o[klic] = hodnota; });
}

}  // namespace

TEST(SdilenyJson, ThreadsMergingDifferentKeysLoseNone) {
  SlozkaTestu d(tyrka::test::pametovyZaklad());
  const fs::path p = d / "metadata.json";
  // 8 threads with 200 merges each make 1600 distinct keys, from "t0-0" to "t7-199".
  constexpr int vlaken = 8, slouceni = 200;
  std::vector<std::thread> v;
  for (int t = 0; t < vlaken; ++t)
    v.emplace_back([&, t] {
      for (int i = 0; i < slouceni; ++i) sloucitKlic(p, "t" + std::to_string(t) + "-" + std::to_string(i), i);
    });
  for (auto& t : v) t.join();

  const auto o = SdilenyJson::precti(p);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->size(), static_cast<size_t>(vlaken * slouceni));
  // The fallback -1 is never written, so a missing key cannot pass for the value 0.
  for (int t = 0; t < vlaken; ++t)
    for (int i = 0; i < slouceni; ++i) EXPECT_EQ(o->value("t" + std::to_string(t) + "-" + std::to_string(i), -1), i);
}

TEST(SdilenyJson, ProcessesMergingDifferentKeysLoseNoneAndTheFileAlwaysParses) {
  SlozkaTestu d(tyrka::test::pametovyZaklad());
  const fs::path p = d / "mov.json";
  // Written before the fork, so the reader finds an object from its first pass. It is also the
  // extra one in the expected 2 * 200 + 1 = 401 keys and shows that an older key survives the
  // race.
  sloucitKlic(p, "stav", "ok");
  constexpr int procesu = 2, slouceni = 200;
  std::vector<pid_t> deti;
  for (int c = 0; c < procesu; ++c)
    deti.push_back(tyrka::test::spustPotomka([&, c] {
      for (int i = 0; i < slouceni; ++i) sloucitKlic(p, "p" + std::to_string(c) + "-" + std::to_string(i), i);
      return 0;
    }));
  // Meanwhile a reader without the lock must always find a whole object.
  int necitelne = 0;
  for (int i = 0; i < 300; ++i)
    if (!SdilenyJson::precti(p)) ++necitelne;
  // Both children must have ended before the final count. Status 0 also means that no merge threw,
  // since an exception in a child becomes status 1.
  for (pid_t pid : deti) EXPECT_EQ(tyrka::test::pockejNaPotomka(pid), 0);

  EXPECT_EQ(necitelne, 0);
  const auto o = SdilenyJson::precti(p);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->size(), static_cast<size_t>(procesu * slouceni + 1));
  EXPECT_EQ(o->value("stav", ""), "ok");
  for (int c = 0; c < procesu; ++c)
    for (int i = 0; i < slouceni; ++i) EXPECT_TRUE(o->contains("p" + std::to_string(c) + "-" + std::to_string(i)));
}

TEST(SdilenyJson, MergeKeepsOtherKeysAndTheirTypes) {
  SlozkaTestu d;
  const fs::path p = d / "mov.json";
  zapisCele(p, R"({"stav": "ok", "delka": 39, "zacatek": "2026-03-02T14:05:09Z", "podil": 5})");
  const json vysledek = SdilenyJson::sloucit(p, [](json& o) {
    o["server"] = "hotovo";
    o["server_cas"] = "2026-03-02T15:00:00Z";
    o["podil"] = 5.0;  // the same number as a double is still a change of type
  });
  const auto o = SdilenyJson::precti(p);
  ASSERT_TRUE(o);
  EXPECT_EQ(*o, vysledek);
  // Four keys from the start plus two new ones; `podil` is replaced, not added.
  EXPECT_EQ(o->size(), 6u);
  EXPECT_EQ((*o)["delka"], 39);
  EXPECT_TRUE((*o)["delka"].is_number_integer());
  // nlohmann::json treats 5 and 5.0 as equal, so the equality check above cannot show the type.
  EXPECT_TRUE((*o)["podil"].is_number_float());
  EXPECT_EQ((*o)["server"], "hotovo");
}

TEST(SdilenyJson, FailedChangeWritesNothing) {
  SlozkaTestu d;
  const fs::path p = d / "metadata.json";
  sloucitKlic(p, "status", "completed");
  const std::string pred = prectiCele(p);
  EXPECT_THROW(SdilenyJson::sloucit(p,
                                    [](json& o) {
                                      // The object is already changed when the exception comes, so
                                      // this would reach the file if the merge wrote before the
                                      // callback had finished.
                                      o["polovicni"] = true;
                                      throw std::runtime_error("změna selhala");
                                    }),
               std::runtime_error);
  // A callback may not turn the root into something other than an object; that is a logic_error
  // and counts as a failed change.
  EXPECT_THROW(SdilenyJson::sloucit(p, [](json& o) { o = json::array(); }), std::logic_error);
  EXPECT_EQ(prectiCele(p), pred);
  // The lock was released: the next merge goes through.
  EXPECT_EQ(sloucitKlic(p, "dalsi", 1).size(), 2u);
}

TEST(SdilenyJson, DamagedFileIsSetAsideAndTheMergeStartsEmpty) {
  const std::pair<const char*, std::string> pripady[] = {
      {"cut short", R"({"status": "comple)"},
      {"array instead of object", "[1, 2]"},
      {"empty", ""},
      {"invalid UTF-8", "{\"a\": \"\xff\xfe\"}"},
  };
  // Every case runs the same path: the plain read gives nothing, the merge starts from an empty
  // object, and the old bytes stay under the name with ".poskozeny" added.
  for (const auto& [nazev, obsah] : pripady) {
    SCOPED_TRACE(nazev);
    SlozkaTestu d;
    ZachycenyLog log;
    const fs::path p = d / "metadata.json";
    zapisCele(p, obsah);
    EXPECT_FALSE(SdilenyJson::precti(p));

    const json o = sloucitKlic(p, "cisteni", "hotovo");
    EXPECT_EQ(o, json({{"cisteni", "hotovo"}}));
    EXPECT_EQ(SdilenyJson::precti(p), o);
    EXPECT_EQ(prectiCele(d / "metadata.json.poskozeny"), obsah);
    const auto radky = log.vse();
    // The failed read and the merge together log one line, so the damage is not reported twice.
    ASSERT_EQ(radky.size(), 1u);
    EXPECT_NE(radky[0].find("sdílený JSON: poškozený soubor " + p.string()), std::string::npos) << radky[0];
  }
}

TEST(SdilenyJson, OptionsGiveOwnerOnlyFileAndMissingFolders) {
  SlozkaTestu d;
  const fs::path p = d / "novy/nastaveni.json";
  EXPECT_THROW(sloucitKlic(p, "a", 1), std::runtime_error);  // no folder, not asked to make one

  MoznostiSlouceni m;
  // Without `vytvorSlozky` the same path threw just above; with it the folder "novy" is made
  // first.
  m.zapis = {.jenProVlastnika = true, .vytvorSlozky = true};
  SdilenyJson::sloucit(
      p, [](json& o) { o["a"] = 1; }, m);
  EXPECT_EQ(tyrka::test::pravaSouboru(p), 0600u);
  EXPECT_EQ(SdilenyJson::precti(p), json({{"a", 1}}));
  // The lock is a separate hidden file beside the data, and it stays there after the merge.
  EXPECT_TRUE(fs::exists(SdilenyJson::cestaZamku(p)));
  EXPECT_EQ(SdilenyJson::cestaZamku(p).filename(), ".nastaveni.json.zamek");
}
