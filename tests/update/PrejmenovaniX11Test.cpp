// The bundle rename as a user meets it: the program installed as "ZRM Týrka.app" in ~/Applications is started,
// says so in its log, quits, and comes back as "Uxo Týrka.app" with the update watcher's unit files written;
// the next launch only asks systemctl. systemctl is a recording stand-in on PATH (a test has no user systemd).

#include <gtest/gtest.h>

#include "platform/sys/OdpojenyProces.h"
#include "support/Cekani.h"
#include "support/DocasnyDomov.h"
#include "support/Prikaz.h"
#include "update/InstalaceTestu.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace tyrka {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Processes whose program is `program` (by /proc), other than zombies.
std::vector<pid_t> procesyProgramu(const fs::path& program) {
  std::vector<pid_t> v;
  std::error_code chyba;
  for (const auto& e : fs::directory_iterator("/proc", chyba)) {
    const std::string n = e.path().filename().string();
    if (n.empty() || n.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code c;
    if (fs::read_symlink(e.path() / "exe", c) != program) continue;
    const std::string stat = test::prectiSoubor(e.path() / "stat");
    const auto z = stat.rfind(')');
    if (z != std::string::npos && z + 2 < stat.size() && stat[z + 2] == 'Z') continue;
    v.push_back(std::stoi(n));
  }
  return v;
}

void ukonci(pid_t pid) {
  ::kill(pid, SIGTERM);
  if (!test::pockejNa([&] { return ::kill(pid, 0) != 0 || ::waitpid(pid, nullptr, WNOHANG) == pid; }, 15s)) ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, WNOHANG);
}

TEST(PrejmenovaniProgramu, StaryNazevSePrejmenujeAHlidacSeZapiseJednou) {
  test::DocasnyDomov domov;
  const fs::path aplikace = domov / "Applications";
  const fs::path stara = test::nainstalujProgram(aplikace, "ZRM Týrka.app", 5);
  const fs::path nova = aplikace / "Uxo Týrka.app";
  // systemctl that records its arguments; "enable" makes "is-enabled" answer 0. The effect comes before the
  // record: the test goes on when it sees the record, and a loaded machine may stop the bar right then.
  const fs::path bin = domov / "bin";
  fs::create_directories(bin);
  const fs::path zaznam = domov / "systemctl.txt";
  std::ofstream(bin / "systemctl") << "#!/bin/sh\n"
                                       "[ \"$2\" = enable ] && touch \"" << (domov / "povoleno").string() << "\"\n"
                                       "echo \"$*\" >> \"" << zaznam.string() << "\"\n"
                                       "case \"$2\" in\n"
                                       "  is-enabled) [ -e \"" << (domov / "povoleno").string() << "\" ] || exit 1 ;;\n"
                                       "esac\nexit 0\n";
  fs::permissions(bin / "systemctl", fs::perms(0755));
  const char* path = std::getenv("PATH");
  domov.nastavPromennou("PATH", bin.string() + ":" + (path ? path : "/usr/bin:/bin"));

  // First start, under the old name: it logs the rename and quits at once. (Its output goes to a file: the
  // helper and the renamed bar inherit it and outlive it.)
  const int vystup = ::open((domov / "vystup.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const pid_t prvni = sys::spustOdpojene(
      {.argumenty = {(stara / "Contents/MacOS/ZRMTyrka").string()}, .deskriptory = {{vystup, 1}, {vystup, 2}}});
  ::close(vystup);
  EXPECT_EQ(sys::pockejNaKonec(prvni), 0) << test::prectiSoubor(domov / "vystup.txt");
  const fs::path log = domov / "Library/Logs/ZRMTyrka.log";
  EXPECT_NE(test::prectiSoubor(log).find("přejmenování: " + stara.string() + " -> " + nova.string() + " (prejmenovat)"), std::string::npos)
      << test::prectiSoubor(log);

  // The helper renames after it ended and starts the bar under the new name, which writes the units.
  const fs::path jednotky = domov / ".config/systemd/user";
  ASSERT_TRUE(test::pockejNa([&] { return test::prectiSoubor(zaznam).find("--user enable --now") != std::string::npos; }, 90s))
      << test::prectiSoubor(zaznam) << test::prectiSoubor(log);
  EXPECT_FALSE(fs::exists(stara));
  EXPECT_EQ(test::obsahSlozky(aplikace), std::vector<std::string>{"Uxo Týrka.app"});
  EXPECT_NE(test::prectiSoubor(jednotky / "cz.zubrovnik.tyrka.hlidac.service").find("ExecStart=\"" + (nova / "Contents/MacOS/ZRMTyrka").string() + "\" --hlidac"),
            std::string::npos);
  EXPECT_NE(test::prectiSoubor(jednotky / "cz.zubrovnik.tyrka.hlidac.timer").find("OnUnitActiveSec=1800"), std::string::npos);
  EXPECT_EQ(test::radkyVystupu(test::prectiSoubor(zaznam)),
            (std::vector<std::string>{"--user disable --now cz.zubrovnik.tyrka.hlidac.timer", "--user daemon-reload",
                                      "--user enable --now cz.zubrovnik.tyrka.hlidac.timer"}));
  const auto bezici = procesyProgramu(nova / "Contents/MacOS/ZRMTyrka");
  ASSERT_EQ(bezici.size(), 1u);
  ukonci(bezici.front());

  // The next launch finds its units current and enabled: one question, nothing written.
  fs::remove(zaznam);
  const int vystup2 = ::open((domov / "vystup2.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const pid_t druhy = sys::spustOdpojene(
      {.argumenty = {(nova / "Contents/MacOS/ZRMTyrka").string()}, .deskriptory = {{vystup2, 1}, {vystup2, 2}}});
  ::close(vystup2);
  EXPECT_TRUE(test::pockejNa([&] { return !test::prectiSoubor(zaznam).empty(); }, 60s)) << test::prectiSoubor(log);
  EXPECT_FALSE(test::pockejNa([&] { return test::radkyVystupu(test::prectiSoubor(zaznam)).size() > 1; }, 2s));
  ukonci(druhy);
  EXPECT_EQ(test::radkyVystupu(test::prectiSoubor(zaznam)), std::vector<std::string>{"--user is-enabled cz.zubrovnik.tyrka.hlidac.timer"});
}

}  // namespace
}  // namespace tyrka
