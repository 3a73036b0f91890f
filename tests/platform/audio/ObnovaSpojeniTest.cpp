// The shared connection after the sound server went away and came back. Runs a sound server of
// its own (so the test's shared server stays untouched) and therefore lives in its own program:
// the process must not have connected anywhere else before.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "PulseTestPomoc.h"
#include "platform/audio/ChybaZvuku.h"
#include "platform/audio/PulseZvukPocitace.h"
#include "platform/audio/ZvukovaZarizeni.h"
#include "support/Cekani.h"

namespace tyrka::audio {
namespace {

using namespace std::chrono_literals;
using test::Sber;

// A private PulseAudio with one null sink, started and ended by the test.
class VlastniServer final {
 public:
  explicit VlastniServer(const std::filesystem::path& slozka) : slozka_(slozka) {
    std::filesystem::create_directories(slozka_ / "run");
    std::filesystem::permissions(slozka_ / "run", std::filesystem::perms::owner_all);
    std::ofstream(slozka_ / "server.pa") << "load-module module-native-protocol-unix auth-anonymous=1 socket="
                                         << soket() << "\n"
                                         << "load-module module-null-sink sink_name=tyrka_obnova rate=48000\n"
                                         << "set-default-sink tyrka_obnova\n";
  }
  ~VlastniServer() { zastav(); }

  std::string soket() const { return (slozka_ / "run" / "native").string(); }

  void spust() {
    std::filesystem::remove(soket());
    beh_ = std::jthread([this](std::stop_token stop) {
      sys::Prikaz p;
      p.argumenty = {"pulseaudio",          "-n",          "--daemonize=no",
                     "--use-pid-file=no",   "--system=no", "--exit-idle-time=-1",
                     "--log-target=stderr", "-F",          (slozka_ / "server.pa").string()};
      p.pridatProstredi = {{"HOME", slozka_.string()},
                           {"XDG_CONFIG_HOME", slozka_.string()},
                           {"XDG_STATE_HOME", slozka_.string()},
                           {"PULSE_STATE_PATH", slozka_.string()},
                           {"PULSE_RUNTIME_PATH", (slozka_ / "run").string()}};
      p.uchovatVystup = false;
      sys::spust(p, stop);
    });
    const bool bezi = tyrka::test::pockejNa(
        [&] {
          return test::spustNastroj({"pactl", "--server=unix:" + soket(), "info"}, {}, 2s).uspech();
        },
        10s);
    ASSERT_TRUE(bezi) << "vlastní zvukový server nenaběhl";
  }

  void zastav() {
    if (!beh_.joinable()) return;
    beh_.request_stop();
    beh_.join();
  }

 private:
  std::filesystem::path slozka_;
  std::jthread beh_;
};

TEST(ObnovaSpojeni, poRestartuServeruSeZaznamZnovuSpusti) {
  if (!test::vTestovacimProstredi()) GTEST_SKIP() << "potřebuje pulseaudio ze scripts/test-env";
  test::DocasnaSlozka slozka;
  test::ZachytLogu log;
  VlastniServer server(slozka.cesta());
  ASSERT_NO_FATAL_FAILURE(server.spust());
  setenv("PULSE_SERVER", ("unix:" + server.soket()).c_str(), 1);

  Sber sber;
  PulseZvukPocitace zvuk;
  zvuk.spust(sber.naBlok(), sber.naChybu());
  EXPECT_EQ(zvuk.format().zdroj, "tyrka_obnova.monitor");
  ASSERT_TRUE(tyrka::test::pockejNa([&] { return sber.pocet() > 0; }, 3s));

  // The server goes away: the running capture says so once, questions fail without waiting long.
  server.zastav();
  ASSERT_TRUE(tyrka::test::pockejNa([&] { return !sber.chyby().empty(); }, 3s));
  EXPECT_EQ(sber.chyby().size(), 1u);
  EXPECT_FALSE(zvuk.bezi());
  const auto pred = std::chrono::steady_clock::now();
  EXPECT_THROW(vychoziVystup(1s), ChybaZvuku);
  EXPECT_THROW(vychoziVstup(1s), ChybaZvuku);
  EXPECT_LT(std::chrono::steady_clock::now() - pred, 2500ms);
  // The loss is logged once; the failed attempts after it are not (a caller may ask every second).
  const auto radky = log.radky();
  EXPECT_EQ(std::count_if(
                radky.begin(), radky.end(),
                [](const std::string& r) { return r.find("zvuk: spojení se zvukovým serverem") != std::string::npos; }),
            1);

  // It comes back: the next start connects anew.
  ASSERT_NO_FATAL_FAILURE(server.spust());
  EXPECT_EQ(vychoziVystup().nazev, "tyrka_obnova");
  const size_t pocet = sber.pocet();
  zvuk.spust(sber.naBlok(), sber.naChybu());
  EXPECT_TRUE(zvuk.bezi());
  EXPECT_TRUE(tyrka::test::pockejNa([&] { return sber.pocet() > pocet + 5; }, 3s));
  EXPECT_EQ(sber.chyby().size(), 1u);
  zvuk.zastav();
  server.zastav();
}

}  // namespace
}  // namespace tyrka::audio
