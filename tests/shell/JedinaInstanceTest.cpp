// The bar application runs once per user: a second start hands over to the first and ends at once.
#include "platform/sys/Proces.h"
#include "support/Cekani.h"
#include "support/DocasnyDomov.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string precti(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

int vyskytu(const std::string& text, const std::string& co) {
  int n = 0;
  for (auto i = text.find(co); i != std::string::npos; i = text.find(co, i + 1)) ++n;
  return n;
}

class JedinaInstance : public tyrka::test::DocasnyDomovFixture {};

TEST_F(JedinaInstance, DruheSpusteniPredaRizeniPrvnimuASkonciHned) {
  const char* promenna = std::getenv("TYRKA_EXE");
  const std::string exe = promenna ? promenna : TYRKA_TEST_EXE;
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under scripts/test-env";

  tyrka::sys::VysledekProcesu prvniKonec;
  std::jthread prvni([&](std::stop_token stop) {
    tyrka::sys::Prikaz p;
    p.argumenty = {exe};
    p.milost = 5s;
    prvniKonec = tyrka::sys::spust(p, stop);
  });

  const fs::path soket = domov.tmp() / ("zrm-tyrka-" + std::to_string(::getuid())) / "aplikace.soket";
  ASSERT_TRUE(tyrka::test::pockejNa([&] { return fs::exists(soket); }, 20s)) << soket;

  const fs::path log = domov / "Library/Logs/ZRMTyrka.log";
  const std::string predani = "spuštění: druhé spuštění předalo řízení této instanci";
  // A plain second start, and one whose only option lacks its word (so it is the application too).
  int ocekavano = 0;
  for (std::vector<std::string> slova : {std::vector<std::string>{}, std::vector<std::string>{"--prepis"}}) {
    tyrka::sys::Prikaz druhy;
    druhy.argumenty = {exe};
    druhy.argumenty.insert(druhy.argumenty.end(), slova.begin(), slova.end());
    druhy.limit = 20s;
    const auto v = tyrka::sys::spust(druhy);
    EXPECT_EQ(v.kod, 0) << v.chyby;
    EXPECT_FALSE(v.vyprselo);
    EXPECT_LT(v.trvani, 10s);
    ++ocekavano;
    EXPECT_TRUE(tyrka::test::pockejNa([&] { return vyskytu(precti(log), predani) == ocekavano; }, 10s))
        << precti(log);
  }

  prvni.request_stop();
  prvni.join();
  EXPECT_TRUE(prvniKonec.zruseno);
}

// "--test-zaseknuti" stops the main thread for 6 s under a 2 s hang watchdog: a fresh instance of the program
// is started, the old process ends with status 0, and the fresh one takes the single-instance lock over.
TEST_F(JedinaInstance, ZaseknutiSpustiNovouInstanciAStaraSkonci) {
  const char* promenna = std::getenv("TYRKA_EXE");
  const std::string exe = promenna ? promenna : TYRKA_TEST_EXE;
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under scripts/test-env";

  tyrka::sys::Prikaz p;
  p.argumenty = {exe, "--test-zaseknuti"};
  p.limit = 60s;
  p.dobehVystupu = 2s;  // the fresh instance inherits the output pipes and keeps running
  const auto v = tyrka::sys::spust(p);
  EXPECT_EQ(v.signal, 0);
  EXPECT_EQ(v.kod, 0) << v.chyby;
  EXPECT_FALSE(v.vyprselo);

  const fs::path log = domov / "Library/Logs/ZRMTyrka.log";
  std::smatch m;
  const std::string text = precti(log);
  ASSERT_TRUE(std::regex_search(text, m, std::regex("zaseknutí: spuštěna nová instance ([0-9]+)"))) << text;
  const pid_t nova = std::stoi(m[1]);
  // Ended by its id whatever happens below.
  struct Konec {
    pid_t pid;
    ~Konec() { ::kill(pid, SIGTERM); }
  } konec{nova};
  const auto zije = [](pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string radek;
    if (!std::getline(stat, radek)) return false;
    const auto zavorka = radek.rfind(')');
    return zavorka != std::string::npos && zavorka + 2 < radek.size() && radek[zavorka + 2] != 'Z';
  };
  EXPECT_LT(text.find("zaseknutí: test, hlavní vlákno stojí 6 s"), text.find(m[0]));
  const std::string prevzala = "spuštění: instance " + std::to_string(nova) + " převzala po zaseknuté instanci ";
  ASSERT_TRUE(tyrka::test::pockejNa([&] { return vyskytu(precti(log), prevzala) == 1; }, 30s)) << precti(log);
  EXPECT_TRUE(zije(nova));
  // It holds the lock now: a plain start hands over to it.
  const fs::path soket = domov.tmp() / ("zrm-tyrka-" + std::to_string(::getuid())) / "aplikace.soket";
  ASSERT_TRUE(tyrka::test::pockejNa([&] { return fs::exists(soket); }, 20s)) << soket;
  tyrka::sys::Prikaz druhy;
  druhy.argumenty = {exe};
  druhy.limit = 20s;
  const auto d = tyrka::sys::spust(druhy);
  EXPECT_EQ(d.kod, 0) << d.chyby;
  EXPECT_TRUE(tyrka::test::pockejNa(
      [&] { return vyskytu(precti(log), "spuštění: druhé spuštění předalo řízení této instanci") == 1; }, 10s))
      << precti(log);
  ::kill(nova, SIGTERM);
  EXPECT_TRUE(tyrka::test::pockejNa([&] { return !zije(nova); }, 20s));
}

}  // namespace
