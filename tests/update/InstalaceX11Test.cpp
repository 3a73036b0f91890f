// The installation a user keeps, as a user meets it: `cmake --install` of this build into a fresh prefix (with a
// space in its path) in a test home; the installed launcher starts the bar, which writes the update watcher's
// units and the launch at login for the installed bundle; the watcher, run as its timer runs it, swaps in a
// newer signed build from the fake service, and the launcher then starts that build; `make uninstall` leaves
// the prefix as it was and takes the watcher's units, while the sign-in, settings and logs stay. systemctl is
// a recording stand-in on PATH (a test has no user systemd and never touches the real user's).

#include <gtest/gtest.h>

#include "platform/sys/OdpojenyProces.h"
#include "support/Cekani.h"
#include "support/DomovSeSluzbou.h"
#include "support/KlicPodpisu.h"
#include "support/Prikaz.h"
#include "update/InstalaceTestu.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>

#ifndef TYRKA_CMAKE
#error "the build gives cmake, the build folder and the source folder"
#endif

namespace tyrka {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

void ukonciProces(pid_t pid) {
  ::kill(pid, SIGTERM);
  if (!test::pockejNa([&] { return ::waitpid(pid, nullptr, WNOHANG) == pid; }, 20s)) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
}

class InstalaceTest : public test::DomovSeSluzbou {
 protected:
  void SetUp() override {
    test::DomovSeSluzbou::SetUp();
    prefix = domov / "můj prefix";
    fs::create_directories(prefix);
    // systemctl that records its arguments; "enable" makes "is-enabled" answer 0.
    const fs::path bin = domov / "bin";
    fs::create_directories(bin);
    zaznam = domov / "systemctl.txt";
    std::ofstream(bin / "systemctl") << "#!/bin/sh\n"
                                         "[ \"$2\" = enable ] && touch \"" << (domov / "povoleno").string() << "\"\n"
                                         "echo \"$*\" >> \"" << zaznam.string() << "\"\n"
                                         "case \"$2\" in\n"
                                         "  is-enabled) [ -e \"" << (domov / "povoleno").string() << "\" ] || exit 1 ;;\n"
                                         "esac\nexit 0\n";
    fs::permissions(bin / "systemctl", fs::perms(0755));
    const char* path = std::getenv("PATH");
    domov.nastavPromennou("PATH", bin.string() + ":" + (path ? path : "/usr/bin:/bin"));
  }

  // Starts the launcher with its output in a file; the launcher becomes the program (exec).
  pid_t spustSpoustec(const std::vector<std::string>& argumenty, const std::string& vystup) {
    const int fd = ::open((domov / vystup).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    std::vector<std::string> a = {(prefix / "bin/uxo-tyrka").string()};
    a.insert(a.end(), argumenty.begin(), argumenty.end());
    const pid_t pid = sys::spustOdpojene({.argumenty = a, .deskriptory = {{fd, 1}, {fd, 2}}});
    ::close(fd);
    return pid;
  }

  fs::path prefix, zaznam;
};

TEST_F(InstalaceTest, NainstalujSpustAktualizujAOdinstaluj) {
  ASSERT_TRUE(test::otisk(prefix).empty());

  // --- install
  const auto instalace = test::spustPrikazSKodem({TYRKA_CMAKE, "--install", TYRKA_SESTAVENI, "--prefix", prefix.string()}, 300s);
  ASSERT_EQ(instalace.kod, 0) << instalace.vystup << instalace.chyby;
  const fs::path balicek = prefix / "lib/uxo-tyrka/Uxo Týrka.app";
  const fs::path program = balicek / "Contents/MacOS/ZRMTyrka";
  for (const fs::path& f : {program, balicek / "Contents/Helpers/vymena-appky", balicek / "Contents/Helpers/deep-filter",
                            prefix / "bin/uxo-tyrka"})
    EXPECT_EQ(::access(f.c_str(), X_OK), 0) << f;
  EXPECT_NE(test::prectiSoubor(balicek / "Contents/Info.plist").find("<key>CFBundleVersion</key>"), std::string::npos);
  EXPECT_TRUE(fs::is_regular_file(prefix / "share/icons/hicolor/scalable/apps/cz.zubrovnik.tyrka.svg"));
  EXPECT_TRUE(fs::is_regular_file(prefix / "lib/uxo-tyrka/instalace.txt"));
  const fs::path plocha = prefix / "share/applications/cz.zubrovnik.tyrka.desktop";
  const std::string zaznamPlochy = test::prectiSoubor(plocha);
  EXPECT_NE(zaznamPlochy.find("\nExec=\"" + (prefix / "bin/uxo-tyrka").string() + "\"\n"), std::string::npos) << zaznamPlochy;
  EXPECT_NE(zaznamPlochy.find("\nIcon=cz.zubrovnik.tyrka\n"), std::string::npos);
  const auto platny = test::spustPrikazSKodem({"desktop-file-validate", plocha.string()});
  EXPECT_EQ(platny.kod, 0) << platny.vystup << platny.chyby;
  EXPECT_EQ(platny.vystup + platny.chyby, "");

  // --- the installed launcher starts the bar, which writes the watcher's units for this bundle
  const fs::path jednotky = domov / ".config/systemd/user";
  const pid_t lista = spustSpoustec({}, "lista.txt");
  const fs::path log = domov / "Library/Logs/ZRMTyrka.log";
  const bool zapsano =
      test::pockejNa([&] { return test::prectiSoubor(zaznam).find("--user enable --now") != std::string::npos; }, 120s);
  ukonciProces(lista);
  ASSERT_TRUE(zapsano) << test::prectiSoubor(zaznam) << test::prectiSoubor(log) << test::prectiSoubor(domov / "lista.txt");
  EXPECT_EQ(test::radkyVystupu(test::prectiSoubor(zaznam)),
            (std::vector<std::string>{"--user disable --now cz.zubrovnik.tyrka.hlidac.timer", "--user daemon-reload",
                                      "--user enable --now cz.zubrovnik.tyrka.hlidac.timer"}));
  const std::string jednotka = test::prectiSoubor(jednotky / "cz.zubrovnik.tyrka.hlidac.service");
  EXPECT_NE(jednotka.find("\nExecStart=\"" + program.string() + "\" --hlidac\n"), std::string::npos) << jednotka;
  EXPECT_TRUE(fs::is_regular_file(jednotky / "cz.zubrovnik.tyrka.hlidac.timer"));
  // The launch at login names the installed program.
  EXPECT_NE(test::prectiSoubor(domov / ".config/autostart/zrm-tyrka.desktop").find("\nExec=\"" + program.string() + "\"\n"),
            std::string::npos);

  // --- the watcher, as its timer starts it, installs a newer signed build in place
  const fs::path zdroj = domov / "zdroj";
  test::nainstalujProgram(zdroj, "Uxo Týrka.app", 999999, true);
  test::zabal(domov / "nova.tar.gz", zdroj, {"Uxo Týrka.app"});
  test::KlicPodpisu klic(domov.cesta());
  domov.nastavPromennou("ZRM_TEST_KLIC_AKTUALIZACE", klic.verejnyBase64());
  const std::string podpis = klic.podpisBase64(domov / "nova.tar.gz");
  const std::string bajty = test::prectiSoubor(domov / "nova.tar.gz");
  sluzba.nastav("GET", "/api/aktualizace", [podpis](const test::ZaznamPozadavku&) {
    return test::OdpovedSluzby::json({{"verze", 999999}, {"podpis", podpis}});
  });
  sluzba.nastav("GET", "/api/aktualizace/stahnout", [bajty](const test::ZaznamPozadavku&) {
    return test::OdpovedSluzby{200, bajty, "application/gzip", {}};
  });
  const auto hlidac = test::spustPrikazSKodem({program.string(), "--hlidac"}, 240s);
  EXPECT_EQ(hlidac.kod, 0) << hlidac.vystup << hlidac.chyby;
  EXPECT_TRUE(std::regex_search(hlidac.vystup, std::regex(" hlídač \\d+: týrka neběžela, nainstalována verze 999999\n")))
      << hlidac.vystup;
  EXPECT_EQ(test::prectiSoubor(balicek / "Contents/Resources/puvodni.txt"), "instalovaná 999999");

  // --- the launcher and the desktop entry still start the program: now the new build
  sluzba.vymazZaznam();
  const pid_t znovu = spustSpoustec({"--hlidac"}, "hlidac.txt");
  EXPECT_EQ(sys::pockejNaKonec(znovu), 0) << test::prectiSoubor(domov / "hlidac.txt");
  const auto dotaz = sluzba.posledni("/api/aktualizace");
  ASSERT_TRUE(dotaz);
  EXPECT_EQ(dotaz->hlavicka("X-Uxo-Klient"), "mac/999999");
  EXPECT_EQ(test::prectiSoubor(plocha), zaznamPlochy);

  // --- make uninstall: the prefix as before, the watcher's units gone, the user's own files kept
  fs::remove(zaznam);
  const auto odinstalace =
      test::spustPrikazSKodem({"make", "-s", "-C", TYRKA_ZDROJ, "uninstall", "PREFIX=" + prefix.string()}, 120s);
  EXPECT_EQ(odinstalace.kod, 0) << odinstalace.vystup << odinstalace.chyby;
  EXPECT_EQ(test::otisk(prefix), (std::map<std::string, std::string>{}));
  EXPECT_FALSE(fs::exists(jednotky / "cz.zubrovnik.tyrka.hlidac.service"));
  EXPECT_FALSE(fs::exists(jednotky / "cz.zubrovnik.tyrka.hlidac.timer"));
  EXPECT_EQ(test::radkyVystupu(test::prectiSoubor(zaznam)),
            (std::vector<std::string>{"--user disable --now cz.zubrovnik.tyrka.hlidac.timer", "--user daemon-reload"}));
  EXPECT_TRUE(fs::exists(domov / ".config/zrm-tyrka/token"));
  EXPECT_TRUE(fs::exists(domov / ".config/zrm-tyrka/nastaveni.json"));
  EXPECT_TRUE(fs::exists(log));
  // Again: nothing left to remove, and it says so.
  const auto podruhe = test::spustPrikazSKodem({"make", "-s", "-C", TYRKA_ZDROJ, "uninstall", "PREFIX=" + prefix.string()}, 120s);
  EXPECT_EQ(podruhe.kod, 0) << podruhe.chyby;
  EXPECT_NE(podruhe.vystup.find("not installed"), std::string::npos) << podruhe.vystup;
}

}  // namespace
}  // namespace tyrka
