#include "selftest/Samotest.h"

#include "platform/sys/HlavniVlakno.h"
#include "support/DocasnyDomov.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

using namespace tyrka::samotest;
namespace fs = std::filesystem;

std::string precti(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST(Samotest, CtyriPodobyRadkuKontroly) {
  // Listing and counting: kept and printed, failures counted.
  std::ostringstream ven;
  Zprava z(ven);
  z.over(true, "A: prošlo 3");
  z.over(false, "B: selhalo 0.5 s");
  z.poznamka("kusů: 4");
  EXPECT_EQ(ven.str(), "OK    A: prošlo 3\nCHYBA B: selhalo 0.5 s\n");
  EXPECT_EQ(z.radky(), (std::vector<std::string>{"OK    A: prošlo 3", "CHYBA B: selhalo 0.5 s", "kusů: 4"}));
  EXPECT_EQ(z.chyb(), 1);

  // Printing and counting: printed, not kept.
  std::ostringstream ven2;
  int chyb = 0;
  overTiskem(true, "vyčištěno: ok", chyb, ven2);
  overTiskem(false, "chybí mic.m4a: x", chyb, ven2);
  overTiskem(false, "znovu", chyb, ven2);
  EXPECT_EQ(ven2.str(), "OK    vyčištěno: ok\nCHYBA chybí mic.m4a: x\nCHYBA znovu\n");
  EXPECT_EQ(chyb, 2);

  // Listing and flagging: "OK" and three blanks, nothing printed.
  std::vector<std::string> radky;
  bool vse = true;
  overDoSeznamu(true, "A: 20.0 s", radky, vse);
  EXPECT_TRUE(vse);
  overDoSeznamu(false, "B: 1 zvukové stopy", radky, vse);
  overDoSeznamu(true, "B: další", radky, vse);
  EXPECT_FALSE(vse);
  EXPECT_EQ(radky, (std::vector<std::string>{"OK   A: 20.0 s", "CHYBA B: 1 zvukové stopy", "OK   B: další"}));

  // Indented printing: both forms indented, failed texts collected.
  std::ostringstream ven3;
  std::vector<std::string> selhani;
  overOdsazene(true, "smazáno", selhani, ven3);
  overOdsazene(false, "ponecháno", selhani, ven3);
  EXPECT_EQ(ven3.str(), "  OK   smazáno\n  CHYBA ponecháno\n");
  EXPECT_EQ(selhani, std::vector<std::string>{"ponecháno"});

  EXPECT_EQ(radekKontroly(true, "x"), "OK    x");
  EXPECT_EQ(radekKontroly(false, "x"), "CHYBA x");
  EXPECT_EQ(kOk.size(), 6u);
  EXPECT_EQ(kChyba.size(), 6u);
}

TEST(Samotest, SouhrnAStav) {
  EXPECT_EQ(souhrn(0), "VŠE OK");
  EXPECT_EQ(souhrn(1), "CHYB: 1");
  EXPECT_EQ(souhrn(12), "CHYB: 12");
  EXPECT_EQ(stavUkonceni(0), 0);
  EXPECT_EQ(stavUkonceni(3), 1);
}

class ZpravaDoSouboru : public tyrka::test::DocasnyDomovFixture {};

TEST_F(ZpravaDoSouboru, SouborMaRadkySouhrnemBezKoncovehoOdradkovani) {
  std::ostringstream ven;
  Zprava z(ven);
  z.over(true, "A: první");
  z.poznamka("kusů: 2");
  z.over(false, "B: druhá");
  EXPECT_EQ(z.dokonci(), 1);
  EXPECT_EQ(ven.str(), "OK    A: první\nCHYBA B: druhá\nCHYB: 1\n");
  const fs::path soubor = souborZpravy();
  EXPECT_EQ(soubor.filename(), "zrm-tyrka-test.txt");
  EXPECT_EQ(soubor.parent_path().parent_path(), domov.tmp());  // the per-user folder in TMPDIR
  EXPECT_EQ(precti(soubor), "OK    A: první\nkusů: 2\nCHYBA B: druhá\nCHYB: 1");

  // Every run replaces the report.
  Zprava z2(ven);
  z2.over(true, "A: jen jedna");
  EXPECT_EQ(z2.dokonci(), 0);
  EXPECT_EQ(precti(soubor), "OK    A: jen jedna\nVŠE OK");

  // Without the file: the previous report stays.
  Zprava z3(ven);
  EXPECT_EQ(z3.dokonci(false), 0);
  EXPECT_EQ(precti(soubor), "OK    A: jen jedna\nVŠE OK");

  EXPECT_TRUE(zapisZpravu(std::string_view("/cesta/k/videu.mov")));
  EXPECT_EQ(precti(soubor), "/cesta/k/videu.mov");
}

TEST_F(ZpravaDoSouboru, SlozkaTestuMaPredponuAUuid) {
  auto s = docasnaSlozkaTestu("zrm-test-dohon-");
  ASSERT_TRUE(s);
  EXPECT_TRUE(fs::is_directory(*s));
  const std::string jmeno = s->filename().string();
  EXPECT_EQ(jmeno.rfind("zrm-test-dohon-", 0), 0u);
  EXPECT_EQ(jmeno.size(), std::string("zrm-test-dohon-").size() + 36);
  EXPECT_NE(docasnaSlozkaTestu("zrm-test-dohon-"), s);
}

TEST(Samotest, StavUkonceniProcesu) {
  EXPECT_EXIT(
      {
        std::ostringstream ven;
        Zprava z(ven);
        z.over(true, "A");
        ukonci(z.dokonci(false));
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        std::ostringstream ven;
        Zprava z(ven);
        z.over(false, "A");
        ukonci(z.dokonci(false));
      },
      ::testing::ExitedWithCode(1), "");
}

// The body needs the main thread (as components driven by self-tests do): the waiting main thread must
// keep serving its events, or this would never end.
TEST(Spoustec, HlavniVlaknoObsluhujeUdalostiBehemCekani) {
  int argc = 1;
  char nazev[] = "test";
  char* argv[] = {nazev, nullptr};
  QCoreApplication app(argc, argv);

  std::atomic<int> naHlavnim{0};
  spustAPockej([&] {
    for (int i = 0; i < 3; ++i) {
      std::atomic<bool> hotovo{false};
      tyrka::sys::naHlavnimVlakne([&] {
        if (tyrka::sys::jsemNaHlavnimVlakne()) ++naHlavnim;
        hotovo = true;
      });
      while (!hotovo) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  EXPECT_EQ(naHlavnim, 3);

  // A result comes back; an exception escaping the body is thrown again on the waiting thread.
  EXPECT_EQ(spustAPockej([] { return std::string("výsledek"); }), "výsledek");
  EXPECT_THROW(spustAPockej([] { throw std::runtime_error("tělo selhalo"); }), std::runtime_error);

  // Turning the loop until a condition holds, or the limit passes.
  std::atomic<bool> priznak{false};
  QMetaObject::invokeMethod(&app, [&] { priznak = true; }, Qt::QueuedConnection);
  EXPECT_TRUE(tocDokud([&] { return priznak.load(); }, std::chrono::seconds(5)));
  const auto pred = std::chrono::steady_clock::now();
  EXPECT_FALSE(tocDokud([] { return false; }, std::chrono::milliseconds(250)));
  EXPECT_GE(std::chrono::steady_clock::now() - pred, std::chrono::milliseconds(250));
}

TEST(Spoustec, BezAplikaceJenCeka) {
  std::atomic<bool> bezelo{false};
  spustAPockej([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // work that takes a while
    bezelo = true;
  });
  EXPECT_TRUE(bezelo);
}

}  // namespace
