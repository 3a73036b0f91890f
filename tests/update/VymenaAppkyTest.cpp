// The swap helper as a real process: a swap, its cancellation, a relaunch that lives and one that dies at
// start, a kill -9 at each step, and the rename actions with the desktop's Trash.

#include "update/Balicek.h"
#include "update/VymenaAppky.h"

#include <gtest/gtest.h>

#include "platform/sys/OdpojenyProces.h"
#include "support/Cekani.h"
#include "support/DocasnyDomov.h"
#include "support/Prikaz.h"
#include "update/InstalaceTestu.h"
#include "update/OdmitnutiAktualizace.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

namespace tyrka {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class VymenaAppkyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    aplikace = domov / "Applications";
    fs::create_directories(aplikace);
    instalovana = test::vytvorSkriptovyBalicek(aplikace, "Uxo Týrka.app", 5, spoustec("stara"));
    rozbaleni = aplikace / ".zrm-tyrka-aktualizace-abcdef";
    nova = test::vytvorSkriptovyBalicek(rozbaleni / "obsah", "Uxo Týrka.app", 6, spoustec("nova"));
    otiskStare = test::otisk(instalovana);
    otiskNove = test::otisk(nova);
  }

  // A program that notes each start ("<who> <ZRM_AKTUALIZACE_NESPUSTILA>") and, as a bar that shows
  // itself, removes the ".stara" bundles beside its bundle; ZIJE=0 makes it die at start instead, MOTOR=1 makes
  // its start probe fail.
  std::string spoustec(const std::string& kdo) {
    return "#!/bin/sh\n"
           "[ \"$1\" = --test-motor ] && exit ${MOTOR_" + kdo + ":-0}\n"
           "echo \"" + kdo + " $ZRM_AKTUALIZACE_NESPUSTILA\" >> \"" + (domov / "spusteni.txt").string() + "\"\n"
           "[ \"${ZIJE_" + kdo + ":-1}\" = 0 ] && exit 1\n"
           "b=$(dirname \"$(dirname \"$(dirname \"$0\")\")\")\n"
           "rm -rf \"$b.stara\"\n";
  }

  std::vector<std::string> argumenty(bool spustit) {
    Vymena v;
    v.nova = nova;
    v.nainstalovana = instalovana;
    v.verze = 6;
    v.uklidit = rozbaleni;
    std::vector<std::string> a = {test::pomocnikTestu().string()};
    for (auto& x : argumentyVymeny(v, spustit)) a.push_back(x);
    return a;
  }

  // Starts the helper with every step held 3 s and returns its pid once it says it reached step `krok`.
  pid_t spustDoKroku(int krok, bool spustit) {
    domov.nastavPromennou("ZRM_TEST_VYMENA_KROK_S", "3");
    int chyby[2];
    EXPECT_EQ(::pipe2(chyby, O_CLOEXEC), 0);
    const pid_t pid = sys::spustOdpojene({.argumenty = argumenty(spustit), .deskriptory = {{chyby[1], 2}}});
    ::close(chyby[1]);
    std::string text;
    const std::string hledam = "výměna: krok " + std::to_string(krok) + " (pid " + std::to_string(pid) + ")";
    const auto konec = std::chrono::steady_clock::now() + 60s;
    while (text.find(hledam) == std::string::npos && std::chrono::steady_clock::now() < konec) {
      pollfd p{chyby[0], POLLIN, 0};
      if (::poll(&p, 1, 1000) <= 0) continue;
      char buf[256];
      const ssize_t n = ::read(chyby[0], buf, sizeof buf);
      if (n <= 0) break;
      text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(chyby[0]);
    domov.zrusPromennou("ZRM_TEST_VYMENA_KROK_S");
    EXPECT_NE(text.find(hledam), std::string::npos) << text;
    return pid;
  }

  std::vector<std::string> spusteni() { return test::radkyVystupu(test::prectiSoubor(domov / "spusteni.txt")); }

  test::DocasnyDomov domov;
  fs::path aplikace, instalovana, rozbaleni, nova;
  std::map<std::string, std::string> otiskStare, otiskNove;
};

TEST_F(VymenaAppkyTest, VymenaBezSpusteniNechaJenNovou) {
  const auto r = test::spustPrikazSKodem(argumenty(false));
  EXPECT_EQ(r.kod, 0) << r.chyby;
  EXPECT_EQ(test::otisk(instalovana), otiskNove);
  EXPECT_EQ(test::obsahSlozky(aplikace), std::vector<std::string>{"Uxo Týrka.app"});
  EXPECT_TRUE(spusteni().empty());
}

TEST_F(VymenaAppkyTest, CekaNaKonecSpoustecePakVymeniASpustiNovou) {
  const auto a0 = argumenty(true);
  auto pomocnik = spustPoKonci(test::pomocnikTestu(), std::vector<std::string>(a0.begin() + 1, a0.end()));
  ASSERT_TRUE(pomocnik);
  // We are its starter and still run: nothing moves.
  EXPECT_FALSE(test::pockejNa([&] { return test::otisk(instalovana) != otiskStare; }, 300ms));
  // A child of ours that holds nothing of the pipe (close-on-exec) ends; still nothing.
  EXPECT_EQ(test::spustPrikazSKodem({"true"}).kod, 0);
  EXPECT_EQ(test::otisk(instalovana), otiskStare);
  pomocnik->zrus();  // tells it to go without doing anything
  EXPECT_EQ(test::otisk(instalovana), otiskStare);
  EXPECT_TRUE(fs::exists(nova));

  // The real case: a starter process that ends. `sh` holds the pipe (fd 3) and exits at once.
  int roura[2];
  ASSERT_EQ(::pipe2(roura, O_CLOEXEC), 0);
  auto a = argumenty(true);
  a.insert(a.end(), {"--cekat-fd", "3"});
  const pid_t pid = sys::spustOdpojene({.argumenty = a, .deskriptory = {{roura[0], 3}}});
  ::close(roura[0]);
  EXPECT_FALSE(test::pockejNa([&] { return test::otisk(instalovana) != otiskStare; }, 300ms));
  ::close(roura[1]);  // the starter ends
  EXPECT_EQ(sys::pockejNaKonec(pid), 0);
  EXPECT_EQ(test::otisk(instalovana), otiskNove);
  EXPECT_EQ(spusteni(), std::vector<std::string>{"nova "});
  EXPECT_EQ(test::obsahSlozky(aplikace), std::vector<std::string>{"Uxo Týrka.app"});
}

TEST_F(VymenaAppkyTest, NovaKteraUmreHnedPoStartuSeVratiAStaraSeSpusti) {
  domov.nastavPromennou("ZIJE_nova", "0");
  const auto r = test::spustPrikazSKodem(argumenty(true), 90s);
  EXPECT_EQ(r.kod, 1) << r.chyby;
  EXPECT_EQ(test::otisk(instalovana), otiskStare);
  EXPECT_EQ(test::obsahSlozky(aplikace), std::vector<std::string>{"Uxo Týrka.app"});
  ASSERT_TRUE(test::pockejNa([&] { return spusteni().size() == 2; }));
  EXPECT_EQ(spusteni(), (std::vector<std::string>{"nova ", "stara 6"}));
}

TEST_F(VymenaAppkyTest, ZabitiVKazdemKrokuNechaCeleStaraNeboNovaAUklidPakNechaJenJednu) {
  for (int krok = 1; krok <= 6; ++krok) {
    SCOPED_TRACE("krok " + std::to_string(krok));
    fs::remove_all(aplikace);
    fs::create_directories(aplikace);
    SetUp();
    // Every step waits this long after saying so: long enough to be killed right there, short enough to
    // get through the earlier steps.
    domov.nastavPromennou("ZRM_TEST_VYMENA_KROK_S", "3");
    int chyby[2];
    ASSERT_EQ(::pipe2(chyby, O_CLOEXEC), 0);
    const pid_t pid = sys::spustOdpojene({.argumenty = argumenty(false), .deskriptory = {{chyby[1], 2}}});
    ::close(chyby[1]);
    // Reads its standard error up to "výměna: krok <krok>".
    std::string text;
    const std::string hledam = "výměna: krok " + std::to_string(krok) + " (pid " + std::to_string(pid) + ")";
    const auto konec = std::chrono::steady_clock::now() + 60s;
    while (text.find(hledam) == std::string::npos && std::chrono::steady_clock::now() < konec) {
      pollfd p{chyby[0], POLLIN, 0};
      if (::poll(&p, 1, 1000) <= 0) continue;
      char buf[256];
      const ssize_t n = ::read(chyby[0], buf, sizeof buf);
      if (n <= 0) break;
      text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(chyby[0]);
    ASSERT_NE(text.find(hledam), std::string::npos) << text;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    domov.zrusPromennou("ZRM_TEST_VYMENA_KROK_S");

    const auto ted = test::otisk(instalovana);
    EXPECT_TRUE(ted == otiskStare || ted == otiskNove);
    EXPECT_EQ(ted == otiskNove, krok >= 4) << "výměna proběhla v kroku 3";
    // The next run: a swap still to do is done again, a done one leaves only what the cleanup removes.
    if (ted == otiskStare) {
      ASSERT_TRUE(fs::exists(nova));
      const auto r = test::spustPrikazSKodem(argumenty(false));
      EXPECT_EQ(r.kod, 0) << r.chyby;
    } else {
      uklidVedleBalicku(instalovana);
    }
    EXPECT_EQ(test::otisk(instalovana), otiskNove);
    EXPECT_EQ(test::obsahSlozky(aplikace), std::vector<std::string>{"Uxo Týrka.app"});
  }
}

TEST_F(VymenaAppkyTest, VymenaZabitaPoVymeneSNefunkcniNovouSeVratiKeStare) {
  // The new build neither shows its bar nor passes its start probe.
  domov.nastavPromennou("ZIJE_nova", "0");
  domov.nastavPromennou("MOTOR_nova", "1");

  // While the helper still waits (it holds the old bundle), the state is not ours to settle.
  pid_t pid = spustDoKroku(5, true);
  EXPECT_FALSE(dokonciPrerusenouVymenu(instalovana));
  EXPECT_EQ(test::otisk(instalovana), otiskNove);
  // Killed after the exchange, before it could start the new program: the broken build is installed and the
  // old one waits as ".stara".
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  ASSERT_EQ(test::otisk(instalovana), otiskNove);
  ASSERT_TRUE(fs::exists(aplikace / "Uxo Týrka.app.stara"));

  // The next launch or watcher run goes back to the old build and keeps the broken one from returning today.
  EXPECT_TRUE(dokonciPrerusenouVymenu(instalovana));
  EXPECT_EQ(test::otisk(instalovana), otiskStare);
  EXPECT_FALSE(fs::exists(aplikace / "Uxo Týrka.app.stara"));
  EXPECT_TRUE(OdmitnutiAktualizace().ceka(6, std::chrono::system_clock::now()));
  uklidVedleBalicku(instalovana);
  EXPECT_EQ(test::obsahSlozky(aplikace), std::vector<std::string>{"Uxo Týrka.app"});
  EXPECT_FALSE(dokonciPrerusenouVymenu(instalovana));  // nothing left to settle
}

TEST_F(VymenaAppkyTest, VymenaZabitaPoVymeneSFunkcniNovouZustane) {
  const pid_t pid = spustDoKroku(5, true);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  // The new build passes its probe: it stays, and the old one goes with the usual cleanup.
  EXPECT_FALSE(dokonciPrerusenouVymenu(instalovana));
  EXPECT_EQ(test::otisk(instalovana), otiskNove);
  uklidVedleBalicku(instalovana);
  EXPECT_EQ(test::otisk(instalovana), otiskNove);
  EXPECT_EQ(test::obsahSlozky(aplikace), std::vector<std::string>{"Uxo Týrka.app"});
}

TEST_F(VymenaAppkyTest, PrejmenovaniPodleAkceSeStarouDoKose) {
  struct Pripad {
    const char* akce;
    bool aktualniExistuje;
    std::string spustena;                // who starts
    std::vector<std::string> vKosi;      // bundles in the Trash (by their marker file)
  };
  const std::vector<Pripad> pripady = {
      {"prejmenovat", false, "stara", {}},
      {"spustit-novou", true, "nova", {"stara"}},
      {"nahradit-novou", true, "stara", {"nova"}},
  };
  for (const auto& p : pripady) {
    SCOPED_TRACE(p.akce);
    fs::remove_all(aplikace);
    // A fresh home: no data folder at all, which the Trash must make for itself.
    fs::remove_all(domov / ".local/share");
    fs::remove(domov / "spusteni.txt");
    fs::create_directories(aplikace);
    const auto stara = test::vytvorSkriptovyBalicek(aplikace, "ZRM Týrka.app", 5, spoustec("stara"));
    if (p.aktualniExistuje) test::vytvorSkriptovyBalicek(aplikace, "Uxo Týrka.app", 4, spoustec("nova"));
    const auto r = test::spustPrikazSKodem({test::pomocnikTestu().string(), "--prejmenovat", p.akce, "--nainstalovana", stara.string()});
    EXPECT_EQ(r.kod, 0) << r.chyby;
    EXPECT_EQ(test::obsahSlozky(aplikace), std::vector<std::string>{"Uxo Týrka.app"});
    ASSERT_TRUE(test::pockejNa([&] { return spusteni().size() == 1; }));
    EXPECT_EQ(spusteni().front(), p.spustena + " ");
    std::vector<std::string> kos;
    for (const auto& n : test::obsahSlozky(domov / ".local/share/Trash/files"))
      kos.push_back(fs::exists(domov / ".local/share/Trash/files" / n / "Contents/Resources/nova.txt") &&
                            test::prectiSoubor(domov / ".local/share/Trash/files" / n / "Contents/MacOS/ZRMTyrka").find("echo \"nova") != std::string::npos
                        ? "nova"
                        : "stara");
    EXPECT_EQ(kos, p.vKosi);
  }
}

}  // namespace
}  // namespace tyrka
