// The bar application runs once per user: a second start hands over to the first and ends at once.
#include "platform/sys/Proces.h"
#include "support/Cekani.h"
#include "support/DocasnyDomov.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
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

}  // namespace
