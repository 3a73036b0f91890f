/*
 * Checks a typed key-value store kept in a JSON file: which getter answers after which setter,
 * what reaches the disk, and who is told of a change. Values are often read back through a second
 * store on the same path, so the check covers the file and not just the first store's memory.
 * Forked children play the other process that writes the same file. The log sink, the umask, HOME
 * and the shared store belong to the whole process, so the tests that change them put them back.
 */
#include "platform/sys/UlozisteNastaveni.h"

#include "platform/sys/Log.h"

#include "SouboryTestPomoc.h"
#include "support/Cekani.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;
using nlohmann::json;
using tyrka::sys::UlozisteNastaveni;
using tyrka::test::prectiCele;
using tyrka::test::SlozkaTestu;
using tyrka::test::zapisCele;
using namespace std::chrono;

namespace {

// The values serve as indexes into the array from `vsechnyCteni`, so their order must match the
// order of its getter calls: `logicka` is 0, `slovnik` is 7.
enum Typ { logicka, cele, desetinne, text, data, datum, pole, slovnik };

struct Pripad {
  const char* nazev;
  std::function<bool(UlozisteNastaveni&, const std::string&)> nastav;
  Typ typ;
  json cekana;  // what the getter of that type gives, as JSON (data: array of bytes, date: microseconds)
};

// What each typed getter gives for `klic`, each as JSON (nothing = null), so the table can compare.
json vsechnyCteni(const UlozisteNastaveni& u, const std::string& k) {
  json r = json::array();
  // Pushes one element for each getter, null when it gives nothing, so an element's position tells
  // which getter it came from.
  auto dej = [&](const auto& o, auto prevod) { r.push_back(o ? prevod(*o) : json()); };
  auto stejne = [](const auto& v) { return json(v); };
  dej(u.logicka(k), stejne);
  dej(u.celeCislo(k), stejne);
  dej(u.desetinneCislo(k), stejne);
  dej(u.text(k), stejne);
  dej(u.data(k), stejne);
  // A time point has no JSON form of its own, so it is turned into microseconds since 1970.
  dej(u.datum(k),
      [](UlozisteNastaveni::Datum d) { return json(duration_cast<microseconds>(d.time_since_epoch()).count()); });
  dej(u.pole(k), stejne);
  dej(u.slovnik(k), stejne);
  return r;
}

// The last three digits are not zero, so a store that cut dates to milliseconds would fail.
const UlozisteNastaveni::Datum kDatum = UlozisteNastaveni::Datum(microseconds(1772460309123456));  // 2026-03-02

}  // namespace

TEST(UlozisteNastaveni, AbsentFalseAndWrongTypeAreToldApartForEveryType) {
  const Pripad pripady[] = {
      {"false", [](auto& u, auto& k) { return u.nastav(k, false); }, logicka, false},
      {"true", [](auto& u, auto& k) { return u.nastav(k, true); }, logicka, true},
      {"integer 0", [](auto& u, auto& k) { return u.nastav(k, 0); }, cele, 0},
      {"int64 minimum", [](auto& u, auto& k) { return u.nastav(k, std::numeric_limits<std::int64_t>::min()); }, cele,
       std::numeric_limits<std::int64_t>::min()},
      {"unsigned", [](auto& u, auto& k) { return u.nastav(k, std::uint16_t{65535}); }, cele, 65535},
      {"double 0.25", [](auto& u, auto& k) { return u.nastav(k, 0.25); }, desetinne, 0.25},
      {"whole double 5.0", [](auto& u, auto& k) { return u.nastav(k, 5.0); }, desetinne, 5.0},
      {"empty string", [](auto& u, auto& k) { return u.nastav(k, ""); }, text, ""},
      {"string \"true\"", [](auto& u, auto& k) { return u.nastav(k, std::string("true")); }, text, "true"},
      {"string with a key's shape", [](auto& u, auto& k) { return u.nastav(k, std::string_view("{\"$data\":1}")); },
       text, "{\"$data\":1}"},
      {"data",
       [](auto& u, auto& k) {
         return u.nastav(k, UlozisteNastaveni::Data{0, 1, 0xfe, 0xff});
       },
       data, json::array({0, 1, 254, 255})},
      {"empty data", [](auto& u, auto& k) { return u.nastav(k, UlozisteNastaveni::Data{}); }, data, json::array()},
      {"date", [](auto& u, auto& k) { return u.nastav(k, kDatum); }, datum, 1772460309123456},
      {"date before 1970", [](auto& u, auto& k) { return u.nastav(k, UlozisteNastaveni::Datum(-seconds(86400))); },
       datum, -86400000000LL},
      {"array of strings",
       [](auto& u, auto& k) {
         return u.nastav(k, json::array({"ahoj", "světe"}));
       },
       pole, json::array({"ahoj", "světe"})},
      {"dictionary",
       [](auto& u, auto& k) {
         return u.nastav(k, json({{"a", 1}, {"b", json::array()}}));
       },
       slovnik, json({{"a", 1}, {"b", json::array()}})},
  };
  SlozkaTestu d;
  const fs::path p = d / "nastaveni.json";
  {
    // The case names serve as keys, so all values lie side by side in one file. This store goes
    // away before the second one opens the path.
    UlozisteNastaveni u(p);
    for (const auto& c : pripady) {
      const std::string k = c.nazev;
      EXPECT_FALSE(u.obsahuje(k)) << k;
      EXPECT_EQ(vsechnyCteni(u, k),
                json::array({nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}))
          << k;
      EXPECT_TRUE(c.nastav(u, k)) << k;
    }
  }
  // A fresh store reads the file: each value comes back under its own type only.
  UlozisteNastaveni u(p);
  for (const auto& c : pripady) {
    SCOPED_TRACE(c.nazev);
    const std::string k = c.nazev;
    json cekane = json::array({nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr});
    // For "integer 0" this puts 0 in slot 1, and the next line puts 0.0 in slot 2; the other six
    // slots stay null.
    cekane[c.typ] = c.cekana;
    if (c.typ == cele) cekane[desetinne] = c.cekana.get<double>();  // the one conversion: integer → double
    EXPECT_TRUE(u.obsahuje(k));
    EXPECT_TRUE(u.hodnota(k).has_value());
    EXPECT_EQ(vsechnyCteni(u, k).dump(), cekane.dump());  // dump: 5 and 5.0 differ
  }
  // The fraction must survive in the file, or 5.0 would come back as an integer and `celeCislo`
  // would answer too.
  EXPECT_TRUE(u.hodnota("whole double 5.0")->is_number_float());
}

TEST(UlozisteNastaveni, DataAndDatesRoundTripExactly) {
  SlozkaTestu d;
  UlozisteNastaveni::Data vsechnyBajty;
  for (int i = 0; i < 256; ++i) vsechnyBajty.push_back(static_cast<std::uint8_t>(i));
  // The system clock can tick finer than a microsecond; without the cut the value read back could
  // not equal this one.
  const auto ted = time_point_cast<microseconds>(system_clock::now());
  {
    UlozisteNastaveni u(d / "nastaveni.json");
    u.nastav("bajty", vsechnyBajty);
    u.nastav("posledniUklid", UlozisteNastaveni::Datum(ted));
    // The epoch itself counts as zero, which must not be taken for an absent value.
    u.nastav("nula", UlozisteNastaveni::Datum{});
  }
  UlozisteNastaveni u(d / "nastaveni.json");
  EXPECT_EQ(u.data("bajty"), vsechnyBajty);
  EXPECT_EQ(u.datum("posledniUklid"), UlozisteNastaveni::Datum(ted));
  EXPECT_EQ(u.datum("nula"), UlozisteNastaveni::Datum{});
}

TEST(UlozisteNastaveni, NumbersJsonCannotHoldAreRefusedAndTheOldValueKept) {
  SlozkaTestu d;
  std::vector<std::string> radky;
  tyrka::sys::nastavLogSink([&](std::string_view r) { radky.emplace_back(r); });
  UlozisteNastaveni u(d / "nastaveni.json");
  u.nastav("x", 1.5);
  EXPECT_FALSE(u.nastav("x", std::nan("")));
  EXPECT_FALSE(u.nastav("x", std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(u.nastav("x", std::numeric_limits<std::uint64_t>::max()));  // would wrap to -1
  tyrka::sys::nastavLogSink(nullptr);
  EXPECT_EQ(u.desetinneCislo("x"), 1.5);
  // The line above asks the open store, this one a new store, so the refused numbers reached
  // neither memory nor the file.
  EXPECT_EQ(UlozisteNastaveni(d / "nastaveni.json").desetinneCislo("x"), 1.5);
  // One line for each of the three refusals.
  EXPECT_EQ(radky.size(), 3u);
}

TEST(UlozisteNastaveni, FileIsOwnerOnlyFromCreationAndRemovalWorks) {
  SlozkaTestu d;
  // With a zero umask the system takes no permission bits away, so the 0600 and 0700 below must
  // come from the store. The umask holds for the whole process and is put back right after the
  // write.
  const mode_t puvodni = ::umask(0);
  const fs::path p = d / ".config/zrm-tyrka/nastaveni.json";
  UlozisteNastaveni u(p);
  EXPECT_FALSE(fs::exists(p));  // reading never creates the file
  EXPECT_FALSE(u.logicka("kodNabidnut"));
  u.nastav("kodNabidnut", true);
  ::umask(puvodni);
  EXPECT_EQ(tyrka::test::pravaSouboru(p), 0600u);
  EXPECT_EQ(tyrka::test::pravaSouboru(p.parent_path()), 0700u);
  EXPECT_TRUE(u.odstran("kodNabidnut"));
  EXPECT_FALSE(u.obsahuje("kodNabidnut"));
  // A new store reads the file again, which shows that the key is gone from disk too.
  EXPECT_FALSE(UlozisteNastaveni(p).obsahuje("kodNabidnut"));
}

TEST(UlozisteNastaveni, TwoProcessesWritingAtOnceLoseNoKeyAndNeverLeaveADamagedFile) {
  SlozkaTestu d(tyrka::test::pametovyZaklad());
  const fs::path p = d / "nastaveni.json";
  // Creates the file before the children start, so the reading loop never meets a missing one.
  // This key is the extra one in 2 * 200 + 1 = 401.
  UlozisteNastaveni(p).nastav("hrana", "dole");
  constexpr int klicu = 200;
  std::vector<pid_t> deti;
  for (int c = 0; c < 2; ++c)
    deti.push_back(tyrka::test::spustPotomka([&, c] {
      // Each child opens its own store after the fork, so the two share only the file.
      UlozisteNastaveni u(p);
      for (int i = 0; i < klicu; ++i)
        if (!u.nastav("p" + std::to_string(c) + "-" + std::to_string(i), i)) return 2;
      return 0;
    }));
  int poskozene = 0;
  for (int i = 0; i < 300; ++i) {
    // With `false` as the third argument a parse error gives a discarded value instead of an
    // exception. An empty or missing file reads as "" and is counted as damaged as well.
    const auto j = json::parse(prectiCele(p), nullptr, false);
    if (j.is_discarded() || !j.is_object()) ++poskozene;
  }
  for (pid_t pid : deti) EXPECT_EQ(tyrka::test::pockejNaPotomka(pid), 0);

  EXPECT_EQ(poskozene, 0);
  // Neither child may have taken the other's write for damage and set the file aside.
  EXPECT_FALSE(fs::exists(d / "nastaveni.json.poskozeny"));
  UlozisteNastaveni u(p);
  EXPECT_EQ(u.vse().size(), 2u * klicu + 1);
  EXPECT_EQ(u.text("hrana"), "dole");
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < klicu; ++i) EXPECT_EQ(u.celeCislo("p" + std::to_string(c) + "-" + std::to_string(i)), i);
  EXPECT_EQ(tyrka::test::pravaSouboru(p), 0600u);
}

TEST(UlozisteNastaveni, SeesAValueAnotherProcessWrote) {
  SlozkaTestu d;
  const fs::path p = d / "nastaveni.json";
  UlozisteNastaveni u(p);
  u.nastav("ucetEmail", "a@b.cz");
  for (int i = 0; i < 10; ++i) {
    // Same length every time: only the file's identity tells the versions apart.
    const std::string nova = "x" + std::to_string(i) + "@b.cz";
    ASSERT_EQ(u.text("ucetEmail"), i == 0 ? "a@b.cz" : "x" + std::to_string(i - 1) + "@b.cz");
    const pid_t pid = tyrka::test::spustPotomka([&] { return UlozisteNastaveni(p).nastav("ucetEmail", nova) ? 0 : 2; });
    // The child's write is finished once it has been waited for, so the next read has no excuse
    // for an old value.
    ASSERT_EQ(tyrka::test::pockejNaPotomka(pid), 0);
    EXPECT_EQ(u.text("ucetEmail"), nova);
  }
  // A removal by another process must be noticed just like a new value.
  const pid_t pid = tyrka::test::spustPotomka([&] { return UlozisteNastaveni(p).odstran("ucetEmail") ? 0 : 2; });
  ASSERT_EQ(tyrka::test::pockejNaPotomka(pid), 0);
  EXPECT_FALSE(u.obsahuje("ucetEmail"));
}

TEST(UlozisteNastaveni, DamagedFileIsSetAsideLoggedAndTheStoreStartsEmpty) {
  SlozkaTestu d;
  const fs::path p = d / "nastaveni.json";
  zapisCele(p, "{\"klavesa\": \"fn\", ");
  std::vector<std::string> radky;
  std::mutex m;
  tyrka::sys::nastavLogSink([&](std::string_view r) {
    std::lock_guard l(m);
    radky.emplace_back(r);
  });
  UlozisteNastaveni u(p);
  // Reading alone must cope with the damage: the key counts as absent and nothing is thrown.
  EXPECT_FALSE(u.obsahuje("klavesa"));
  EXPECT_TRUE(u.vse().empty());
  EXPECT_TRUE(u.nastav("hrana", "vpravo"));
  tyrka::sys::nastavLogSink(nullptr);

  EXPECT_EQ(prectiCele(d / "nastaveni.json.poskozeny"), "{\"klavesa\": \"fn\", ");
  // Two reads and a write met the damaged content, yet it is logged once.
  ASSERT_EQ(radky.size(), 1u);
  EXPECT_EQ(radky[0].find("nastavení: "), 21u) << radky[0];  // after the time stamp
  EXPECT_EQ(json::parse(prectiCele(p)), json({{"hrana", "vpravo"}}));
  EXPECT_EQ(tyrka::test::pravaSouboru(p), 0600u);
}

TEST(UlozisteNastaveni, ChangeNoticeFiresOnceForEachChangeOnTheMainThread) {
  SlozkaTestu d;
  int argc = 1;
  char jmeno[] = "sys_test";
  char* argv[] = {jmeno, nullptr};
  // Notices from other threads need an event loop on this one. `argc` is taken by reference, so it
  // and `argv` must outlive the application object.
  QCoreApplication app(argc, argv);

  UlozisteNastaveni u(d / "nastaveni.json");
  std::vector<std::string> klice;
  bool jenHlavni = true;
  auto pozorovatel = u.pozoruj([&](const std::string& k) {
    jenHlavni = jenHlavni && QThread::currentThread() == app.thread();
    klice.push_back(k);
  });
  // Handles events on this thread before each look at the count, because a notice raised on
  // another thread can only get here that way.
  auto zpracuj = [&](size_t kolik) {
    return tyrka::test::pockejNa([&] {
      QCoreApplication::processEvents();
      return klice.size() >= kolik;
    });
  };

  // Of the eight calls that follow, the second `true` and the second removal change nothing, which
  // leaves six notices.
  u.nastav("cisteniZvuku", true);
  u.nastav("cisteniZvuku", true);  // same value: no change
  u.nastav("cisteniZvuku", false);
  u.nastav("pruvodcePokracovat", 3);
  u.nastav("pruvodcePokracovat", 3.0);  // another type is a change
  u.odstran("pruvodcePokracovat");
  u.odstran("pruvodcePokracovat");  // already gone
  // Joined at once, so "hrana" is the last change and its place in the expected list is fixed.
  std::thread([&] { u.nastav("hrana", "vlevo"); }).join();
  ASSERT_TRUE(zpracuj(6));
  // One more round of events lets a surplus seventh notice arrive before the exact comparison.
  QCoreApplication::processEvents();
  EXPECT_EQ(klice, (std::vector<std::string>{"cisteniZvuku", "cisteniZvuku", "pruvodcePokracovat", "pruvodcePokracovat",
                                             "pruvodcePokracovat", "hrana"}));
  EXPECT_TRUE(jenHlavni);

  // A change written by another store (another process) is not this process's change.
  UlozisteNastaveni(u.cesta()).nastav("jinde", true);
  pozorovatel.zrus();
  u.nastav("kameraVidea", true);
  QCoreApplication::processEvents();
  // Still six: neither the other store's write nor the change made after `zrus` was reported.
  EXPECT_EQ(klice.size(), 6u);
}

TEST(UlozisteNastaveni, SharedStoreFollowsHomeAndCanBeReplaced) {
  SlozkaTestu d;
  // Keeps the shared store out of the real home folder; the old HOME returns when the scope ends.
  tyrka::test::PromennaProstredi home("HOME", d.cesta.string());
  // Drops a shared store left by earlier code, so the next `sdilene()` builds one from the HOME
  // set above.
  UlozisteNastaveni::nahradSdilene(nullptr);
  EXPECT_EQ(UlozisteNastaveni::sdilene().cesta(), d / ".config/zrm-tyrka/nastaveni.json");
  UlozisteNastaveni::sdilene().nastav("hrana", "dole");
  EXPECT_EQ(json::parse(prectiCele(d / ".config/zrm-tyrka/nastaveni.json")), json({{"hrana", "dole"}}));

  // This reference is kept across the replacement on purpose, since callers may still hold one.
  UlozisteNastaveni& stare = UlozisteNastaveni::sdilene();
  UlozisteNastaveni::nahradSdilene(std::make_unique<UlozisteNastaveni>(d / "jine.json"));
  EXPECT_EQ(UlozisteNastaveni::sdilene().cesta(), d / "jine.json");
  EXPECT_EQ(stare.text("hrana"), "dole");  // the replaced store is still usable
  // Later users of the shared store must not get one that points into this test's deleted folder.
  UlozisteNastaveni::nahradSdilene(nullptr);
}
