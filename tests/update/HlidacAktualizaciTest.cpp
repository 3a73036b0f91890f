// The watcher's unit files and their loading through systemctl (by argument list, recorded here instead of
// a user systemd), and the rename's choice at launch.

#include "update/Balicek.h"
#include "update/HlidacAktualizaci.h"
#include "update/OdmitnutiAktualizace.h"
#include "update/Prejmenovani.h"

#include <gtest/gtest.h>

#include "platform/sys/UlozisteNastaveni.h"
#include "support/DocasnyDomov.h"
#include "support/LogZachyt.h"
#include "update/InstalaceTestu.h"

#include <fstream>

namespace tyrka {
namespace {

namespace fs = std::filesystem;
using Volani = std::vector<std::vector<std::string>>;

TEST(HlidacAktualizaci, JednotkySpousteniProgramuSNizkouPrioritouAKazdych1800s) {
  test::DocasnyDomov domov;
  const auto sluzba = HlidacAktualizaci::obsahSluzby(domov / "Applications/ZRM Týrka.app");
  EXPECT_NE(sluzba.find("Type=oneshot\n"), std::string::npos);
  EXPECT_NE(sluzba.find("ExecStart=\"" + (domov / "Applications/Uxo Týrka.app/Contents/MacOS/ZRMTyrka").string() + "\" --hlidac\n"),
            std::string::npos)
      << sluzba;
  EXPECT_NE(sluzba.find("Nice=10\n"), std::string::npos);
  EXPECT_NE(sluzba.find("IOSchedulingClass=idle\n"), std::string::npos);
  const std::string log = (domov / "Library/Logs/ZRMTyrka-hlidac.log").string();
  EXPECT_NE(sluzba.find("StandardOutput=append:" + log + "\n"), std::string::npos);
  EXPECT_NE(sluzba.find("StandardError=append:" + log + "\n"), std::string::npos);
  const auto casovac = HlidacAktualizaci::obsahCasovace();
  EXPECT_NE(casovac.find("OnActiveSec=0\n"), std::string::npos);
  EXPECT_NE(casovac.find("OnUnitActiveSec=1800\n"), std::string::npos);
  EXPECT_NE(casovac.find("WantedBy=timers.target\n"), std::string::npos);
  // Quoting: a quote, a backslash, a percent and a dollar in the path stay what they are.
  const auto divna = HlidacAktualizaci::obsahSluzby("/home/a\"b\\c%d$e/Applications/Uxo Týrka.app");
  EXPECT_NE(divna.find("ExecStart=\"/home/a\\\"b\\\\c%%d$$e/Applications/Uxo Týrka.app/Contents/MacOS/ZRMTyrka\" --hlidac"),
            std::string::npos)
      << divna;
}

TEST(HlidacAktualizaci, KdeJeBalicekNainstalovany) {
  test::DocasnyDomov domov;
  const auto zaznam = [&](const fs::path& slozka) {
    fs::create_directories(slozka);
    std::ofstream(slozka / "instalace.txt") << "";
  };
  zaznam(domov / "opt/lib/uxo-tyrka");                  // an installation under any prefix
  zaznam(domov / "build/lib/uxo-tyrka");                // ... even one under a build folder
  zaznam(domov / "vyvoj");
  std::ofstream(domov / "vyvoj/CMakeCache.txt") << "";  // a build folder that holds a record by chance
  fs::create_directories(domov / "Applications/build");
  std::ofstream(domov / "Applications/build/CMakeCache.txt") << "";
  struct Pripad {
    fs::path balicek;
    bool nainstalovany;
  };
  const Pripad pripady[] = {
      {"/Applications/Uxo Týrka.app", true},
      {domov / "Applications/Uxo Týrka.app", true},
      {domov / "opt/lib/uxo-tyrka/Uxo Týrka.app", true},
      {domov / "opt/lib/uxo-tyrka/ZRM Týrka.app", true},
      {domov / "build/lib/uxo-tyrka/Uxo Týrka.app", true},
      {domov / "opt/lib/uxo-tyrka/Uxo Týrka", false},
      {domov / "opt/lib/Uxo Týrka.app", false},
      {domov / "Downloads/Uxo Týrka.app", false},
      {domov / "vyvoj/Uxo Týrka.app", false},
      {domov / "Applications/build/Uxo Týrka.app", false},
  };
  for (const auto& p : pripady) EXPECT_EQ(jeNainstalovany(p.balicek), p.nainstalovany) << p.balicek;
}

TEST(HlidacAktualizaci, ZapiseNactePakUzSeJenPta) {
  test::DocasnyDomov domov;
  const fs::path balicek = domov / "Applications/Uxo Týrka.app";
  Volani volani;
  int kodDotazu = 0;
  const auto systemctl = [&](const std::vector<std::string>& a) {
    volani.push_back(a);
    return a.at(1) == "is-enabled" ? kodDotazu : 0;
  };
  const fs::path jednotky = domov / ".config/systemd/user";
  const Volani nacteni = {{"--user", "disable", "--now", "cz.zubrovnik.tyrka.hlidac.timer"},
                          {"--user", "daemon-reload"},
                          {"--user", "enable", "--now", "cz.zubrovnik.tyrka.hlidac.timer"}};
  const Volani dotaz = {{"--user", "is-enabled", "cz.zubrovnik.tyrka.hlidac.timer"}};

  HlidacAktualizaci::nainstaluj(balicek, systemctl);
  EXPECT_EQ(volani, nacteni);
  EXPECT_EQ(test::prectiSoubor(jednotky / "cz.zubrovnik.tyrka.hlidac.service"), HlidacAktualizaci::obsahSluzby(balicek));
  EXPECT_EQ(test::prectiSoubor(jednotky / "cz.zubrovnik.tyrka.hlidac.timer"), HlidacAktualizaci::obsahCasovace());
  EXPECT_TRUE(fs::is_directory(domov / "Library/Logs"));

  volani.clear();
  HlidacAktualizaci::nainstaluj(balicek, systemctl);
  EXPECT_EQ(volani, dotaz);

  // Current but not enabled: loaded again without rewriting.
  volani.clear();
  kodDotazu = 1;
  HlidacAktualizaci::nainstaluj(balicek, systemctl);
  EXPECT_EQ(volani, (Volani{dotaz[0], nacteni[1], nacteni[2]}));

  // Changed (the user edited it): written and loaded again.
  volani.clear();
  std::ofstream(jednotky / "cz.zubrovnik.tyrka.hlidac.timer") << "[Timer]\n";
  HlidacAktualizaci::nainstaluj(balicek, systemctl);
  EXPECT_EQ(volani, nacteni);
  EXPECT_EQ(test::prectiSoubor(jednotky / "cz.zubrovnik.tyrka.hlidac.timer"), HlidacAktualizaci::obsahCasovace());

  // Not installed (a download, a build folder): nothing at all.
  volani.clear();
  HlidacAktualizaci::nainstaluj(domov / "Downloads/Uxo Týrka.app", systemctl);
  EXPECT_TRUE(volani.empty());
}

class PrejmenovaniTest : public ::testing::Test {
 protected:
  void SetUp() override { sys::UlozisteNastaveni::nahradSdilene(nullptr); }
  void TearDown() override { sys::UlozisteNastaveni::nahradSdilene(nullptr); }

  Prejmenovani::Okoli okoli(const std::string& nazev) {
    Prejmenovani::Okoli o;
    o.balicek = domov / "Applications" / nazev;
    o.vlastniVerze = 7;
    o.ted = std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000));
    o.spustPrejmenovani = [this](const fs::path& stara, const std::string& akce) {
      spusteno.push_back(stara.filename().string() + " " + akce);
      return true;
    };
    return o;
  }

  test::DocasnyDomov domov;
  test::LogZachyt log;
  std::vector<std::string> spusteno;
};

TEST_F(PrejmenovaniTest, AkcePodleVerzeVedleAJedenPokusZaHodinu) {
  struct Pripad {
    const char* nazev;
    long verzeAktualni;  // 0: no "Uxo Týrka.app" beside it, -1: one without Info.plist
    std::string akce;
  };
  const std::vector<Pripad> pripady = {
      {"ZRM Týrka.app", 0, "prejmenovat"},
      {"UxoMluvka.app", 6, "nahradit-novou"},
      {"ZRM Týrka.app", 7, "spustit-novou"},
      {"ZRM Týrka.app", 8, "spustit-novou"},
      {"UxoMluvka.app", -1, "nahradit-novou"},
  };
  for (const auto& p : pripady) {
    SCOPED_TRACE(std::string(p.nazev) + " " + std::to_string(p.verzeAktualni));
    fs::remove_all(domov / "Applications");
    fs::create_directories(domov / "Applications" / p.nazev);
    sys::UlozisteNastaveni::sdilene().odstran("prejmenovaniPokus");
    if (p.verzeAktualni != 0) fs::create_directories(domov / "Applications/Uxo Týrka.app/Contents");
    if (p.verzeAktualni > 0) std::ofstream(domov / "Applications/Uxo Týrka.app/Contents/Info.plist") << test::infoPlist(p.verzeAktualni);
    log.vymaz();
    spusteno.clear();
    auto o = okoli(p.nazev);
    EXPECT_TRUE(Prejmenovani::zkus(o));
    EXPECT_EQ(spusteno, std::vector<std::string>{std::string(p.nazev) + " " + p.akce});
    EXPECT_EQ(log.radky(), std::vector<std::string>{"přejmenování: " + o.balicek.string() + " -> " +
                                                    (domov / "Applications/Uxo Týrka.app").string() + " (" + p.akce + ")"});
    EXPECT_EQ(sys::UlozisteNastaveni::sdilene().desetinneCislo("prejmenovaniPokus"), 1'800'000'000.0);
    // Within the hour: nothing.
    o.ted += std::chrono::seconds(3599);
    EXPECT_FALSE(Prejmenovani::zkus(o));
    o.ted += std::chrono::seconds(1);
    EXPECT_TRUE(Prejmenovani::zkus(o));
  }
}

TEST_F(PrejmenovaniTest, NicKdyzJmenoSedíNeboBeziRezimNeboPomocnikNejde) {
  auto o = okoli("Uxo Týrka.app");
  EXPECT_FALSE(Prejmenovani::zkus(o));
  o = okoli("ZRM Týrka.app");
  o.argumenty = {"--test-vlna", "x"};
  EXPECT_FALSE(Prejmenovani::zkus(o));
  // Not installed: a bundle in a download or a build folder keeps its name.
  o = okoli("ZRM Týrka.app");
  o.balicek = domov / "Downloads/ZRM Týrka.app";
  EXPECT_FALSE(Prejmenovani::zkus(o));
  EXPECT_TRUE(log.radky().empty());
  EXPECT_FALSE(sys::UlozisteNastaveni::sdilene().obsahuje("prejmenovaniPokus"));
  o = okoli("ZRM Týrka.app");
  o.spustPrejmenovani = [](const fs::path&, const std::string&) { return false; };
  EXPECT_FALSE(Prejmenovani::zkus(o));
  EXPECT_EQ(log.radky().size(), 1u);  // the line is written before the start
  EXPECT_TRUE(spusteno.empty());
}

}  // namespace
}  // namespace tyrka

namespace tyrka {
namespace {

TEST(NezdarAktualizace, StaraVerzeSpustenaPoNezdaruToZapiseJednouAVerzeDenCeka) {
  test::DocasnyDomov domov;
  test::LogZachyt log;
  domov.nastavPromennou("ZRM_AKTUALIZACE_NESPUSTILA", "9");
  prevezmiNezdarAktualizace();
  EXPECT_EQ(std::getenv("ZRM_AKTUALIZACE_NESPUSTILA"), nullptr);
  EXPECT_EQ(log.radky(), std::vector<std::string>{"aktualizace odmítnuta: nová verze se nespustila"});
  const auto ted = std::chrono::system_clock::now();
  OdmitnutiAktualizace odmitnuti;
  EXPECT_TRUE(odmitnuti.ceka(9, ted));
  EXPECT_FALSE(odmitnuti.ceka(10, ted));
  EXPECT_FALSE(odmitnuti.ceka(9, ted + std::chrono::hours(25)));
  // The same again (a second failed start of that build the same day) is not logged twice.
  domov.nastavPromennou("ZRM_AKTUALIZACE_NESPUSTILA", "9");
  prevezmiNezdarAktualizace();
  EXPECT_EQ(log.radky().size(), 1u);
}

}  // namespace
}  // namespace tyrka
