// The update watcher ("--hlidac") as the systemd timer runs it: the built program, installed in a test home's
// "Applications", against the fake service with a key made at test time. It stays out of the way of a
// running bar and of a signed-out user, installs a signed build and starts nothing, says when a swap failed,
// and whenever it or its swap are killed, the installed bundle is the old or the new one, complete, and the
// next run ends with the new one and no leftovers.

#include <gtest/gtest.h>

#include "platform/sys/OdpojenyProces.h"
#include "platform/sys/ZamekAplikace.h"
#include "support/Cekani.h"
#include "support/DomovSeSluzbou.h"
#include "support/KlicPodpisu.h"
#include "support/Prikaz.h"
#include "update/InstalaceTestu.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>

namespace tyrka {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Gone or a zombie nobody reaped yet.
bool mrtvy(pid_t pid) {
  if (::kill(pid, 0) != 0) return true;
  const std::string stat = test::prectiSoubor("/proc/" + std::to_string(pid) + "/stat");
  const auto zavorka = stat.rfind(')');
  return zavorka == std::string::npos || (zavorka + 2 < stat.size() && stat[zavorka + 2] == 'Z');
}

// Made once for all cases: build 6 of the program (the built one with another Info.plist), its archive.
struct NovaVerze {
  fs::path slozka;
  fs::path archiv;
  std::map<std::string, std::string> otisk;
};
NovaVerze* nova = nullptr;

class HlidacTest : public test::DomovSeSluzbou {
 protected:
  static void SetUpTestSuite() {
    nova = new NovaVerze;
    const char* tmp = std::getenv("TMPDIR");
    std::string vzor = (fs::path(tmp && *tmp ? tmp : "/tmp") / "hlidac-nova-XXXXXX").string();
    nova->slozka = ::mkdtemp(vzor.data());
    test::nainstalujProgram(nova->slozka / "zdroj", "Uxo Týrka.app", 6, true);
    fs::remove(nova->slozka / "zdroj/Uxo Týrka.app/Contents/Resources/puvodni.txt");
    nova->archiv = nova->slozka / "nova.tar.gz";
    test::zabal(nova->archiv, nova->slozka / "zdroj", {"Uxo Týrka.app"});
    nova->otisk = test::otisk(nova->slozka / "zdroj/Uxo Týrka.app");
  }
  static void TearDownTestSuite() {
    std::error_code chyba;
    fs::remove_all(nova->slozka, chyba);
    delete nova;
    nova = nullptr;
  }

  void SetUp() override {
    test::DomovSeSluzbou::SetUp();
    aplikace = domov / "Applications";
    instaluj();
    klic = std::make_unique<test::KlicPodpisu>(domov.cesta());
    domov.nastavPromennou("ZRM_TEST_KLIC_AKTUALIZACE", klic->verejnyBase64());
    const std::string podpis = klic->podpisBase64(nova->archiv);
    const std::string bajty = test::prectiSoubor(nova->archiv);
    sluzba.nastav("GET", "/api/aktualizace", [podpis](const test::ZaznamPozadavku&) {
      return test::OdpovedSluzby::json({{"verze", 6}, {"podpis", podpis}});
    });
    sluzba.nastav("GET", "/api/aktualizace/stahnout", [bajty](const test::ZaznamPozadavku&) {
      return test::OdpovedSluzby{200, bajty, "application/gzip", {}};
    });
  }

  void instaluj() {
    fs::remove_all(aplikace);
    fs::create_directories(aplikace);
    instalovana = test::nainstalujProgram(aplikace, "Uxo Týrka.app", 5);
    otiskStare = test::otisk(instalovana);
  }

  test::VystupPrikazu hlidac() { return test::spustPrikazSKodem({(instalovana / "Contents/MacOS/ZRMTyrka").string(), "--hlidac"}, 180s); }

  fs::path aplikace, instalovana;
  std::map<std::string, std::string> otiskStare;
  std::unique_ptr<test::KlicPodpisu> klic;
};

TEST_F(HlidacTest, KdyzListaBeziNeboChybiTokenNicNedela) {
  {
    sys::ZamekAplikace lista(sys::souborZamkuAplikace());
    ASSERT_TRUE(lista.zkus());
    const auto r = hlidac();
    EXPECT_EQ(r.kod, 0) << r.chyby;
    EXPECT_EQ(r.vystup, "");
  }
  domov.smazToken();
  const auto r = hlidac();
  EXPECT_EQ(r.kod, 0) << r.chyby;
  EXPECT_EQ(r.vystup, "");
  EXPECT_TRUE(sluzba.pozadavky().empty());
  EXPECT_EQ(test::otisk(instalovana), otiskStare);
}

TEST_F(HlidacTest, NainstalujePodepsanouVerziNicNespustiAUklidiZbytky) {
  // Leftovers of an earlier, interrupted swap.
  fs::create_directories(aplikace / "Uxo Týrka.app.stara/Contents");
  fs::create_directories(aplikace / ".zrm-tyrka-aktualizace-zbytek/obsah");
  const auto r = hlidac();
  EXPECT_EQ(r.kod, 0) << r.chyby;
  EXPECT_TRUE(std::regex_match(r.vystup, std::regex("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ hlídač 5: týrka neběžela, "
                                                    "nainstalována verze 6\n")))
      << r.vystup;
  EXPECT_EQ(test::otisk(instalovana), nova->otisk);
  EXPECT_EQ(test::obsahSlozky(aplikace), std::vector<std::string>{"Uxo Týrka.app"});
  // Started nothing: no bar wrote its launch line.
  EXPECT_EQ(test::prectiSoubor(domov / "Library/Logs/ZRMTyrka.log").find("spuštění:"), std::string::npos);
  // The next run finds build 6 installed and does nothing more.
  const auto znovu = hlidac();
  EXPECT_EQ(znovu.kod, 0) << znovu.chyby;
  EXPECT_EQ(znovu.vystup, "");
  EXPECT_EQ(sluzba.pocet("/api/aktualizace/stahnout"), 1u);
}

TEST_F(HlidacTest, NepovedenaVymenaVratiStarouAVerzeDenCeka) {
  fs::remove(instalovana / "Contents/Helpers/vymena-appky");
  otiskStare = test::otisk(instalovana);
  const auto r = hlidac();
  EXPECT_EQ(r.kod, 1) << r.chyby;
  EXPECT_NE(r.vystup.find(" hlídač 5: výměna na verzi 6 se nepovedla, stará verze vrácena\n"), std::string::npos) << r.vystup;
  EXPECT_EQ(test::otisk(instalovana), otiskStare);
  EXPECT_EQ(test::obsahSlozky(aplikace), std::vector<std::string>{"Uxo Týrka.app"});
  EXPECT_NE(test::prectiSoubor(domov / "Library/Logs/ZRMTyrka.log").find("aktualizace odmítnuta: výměna se nepovedla"), std::string::npos);
  const auto znovu = hlidac();
  EXPECT_EQ(znovu.kod, 0);
  EXPECT_EQ(sluzba.pocet("/api/aktualizace/stahnout"), 1u);
}

TEST_F(HlidacTest, OdmitnutiSeZapiseDoObouLoguJednou) {
  sluzba.nastav("GET", "/api/aktualizace", [](const test::ZaznamPozadavku&) { return test::OdpovedSluzby::json({{"verze", 6}}); });
  const auto r = hlidac();
  EXPECT_EQ(r.kod, 0) << r.chyby;
  EXPECT_NE(r.vystup.find(" hlídač 5: aktualizace odmítnuta: chybí podpis\n"), std::string::npos) << r.vystup;
  const auto znovu = hlidac();
  EXPECT_EQ(znovu.vystup, "");
  const auto log = test::prectiSoubor(domov / "Library/Logs/ZRMTyrka.log");
  EXPECT_NE(log.find("aktualizace odmítnuta: chybí podpis"), std::string::npos);
  EXPECT_EQ(log.find("aktualizace odmítnuta: chybí podpis"), log.rfind("aktualizace odmítnuta: chybí podpis"));
  EXPECT_EQ(test::otisk(instalovana), otiskStare);
}

TEST_F(HlidacTest, ZabitiHlidaceIVymenyVKazdemKrokuNechaCelouAplikaciADalsiBehDokonci) {
  for (int krok = 1; krok <= 6; ++krok) {
    SCOPED_TRACE("krok " + std::to_string(krok));
    instaluj();
    fs::remove(domov / ".config/zrm-tyrka/aktualizace-odmitnuta");
    domov.nastavPromennou("ZRM_TEST_VYMENA_KROK_S", "3");
    int chyby[2];
    ASSERT_EQ(::pipe2(chyby, O_CLOEXEC), 0);
    const int nic = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t pidHlidace = sys::spustOdpojene({.argumenty = {(instalovana / "Contents/MacOS/ZRMTyrka").string(), "--hlidac"},
                                             .deskriptory = {{nic, 1}, {chyby[1], 2}}});
    ::close(nic);
    ::close(chyby[1]);
    domov.zrusPromennou("ZRM_TEST_VYMENA_KROK_S");
    std::string text;
    const std::regex hledam("výměna: krok " + std::to_string(krok) + " \\(pid (\\d+)\\)");
    std::smatch shoda;
    const auto konec = std::chrono::steady_clock::now() + 120s;
    while (!std::regex_search(text, shoda, hledam) && std::chrono::steady_clock::now() < konec) {
      pollfd p{chyby[0], POLLIN, 0};
      if (::poll(&p, 1, 1000) <= 0) continue;
      char buf[512];
      const ssize_t n = ::read(chyby[0], buf, sizeof buf);
      if (n <= 0) break;
      text.append(buf, static_cast<std::size_t>(n));
    }
    ASSERT_TRUE(std::regex_search(text, shoda, hledam)) << text;
    // Both die at once, as when the service is stopped hard.
    const pid_t vymena = std::stoi(shoda[1].str());
    ::kill(pidHlidace, SIGKILL);
    ::kill(vymena, SIGKILL);
    ::waitpid(pidHlidace, nullptr, 0);
    ASSERT_TRUE(test::pockejNa([&] { return mrtvy(vymena); }));
    ::close(chyby[0]);

    const auto ted = test::otisk(instalovana);
    EXPECT_TRUE(ted == otiskStare || ted == nova->otisk);
    EXPECT_EQ(ted == nova->otisk, krok >= 4);

    const auto r = hlidac();
    EXPECT_EQ(r.kod, 0) << r.chyby;
    EXPECT_EQ(test::otisk(instalovana), nova->otisk);
    EXPECT_EQ(test::obsahSlozky(aplikace), std::vector<std::string>{"Uxo Týrka.app"});
  }
}

}  // namespace
}  // namespace tyrka
