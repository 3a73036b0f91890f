// A screen video whose sound server goes away in the middle, for real: the picture from the test display, the
// computer sound and the microphone from a private sound server that the test then stops for good. The
// recording ends by itself within the reconnection attempts, keeps what it had recorded, and reports the end
// once with the server's reason; a stop asked for afterwards returns at once.

#include "recorder/Nahravac.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "platform/media/InfoMedia.h"
#include "platform/sys/UlozisteNastaveni.h"
#include "support/Cekani.h"
#include "support/DocasnyDomov.h"
#include "support/LogZachyt.h"
#include "support/ProstrediTestu.h"
#include "support/VlastniZvukovyServer.h"
#include "ZavislostiVidea.h"

namespace tyrka {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Hodiny = std::chrono::steady_clock;

TEST(NahravacBezServeru, ServerZmizelBehemVidea_VideoZustaneAKonecPrijdeJednouSDuvodem) {
  if (!test::vProstrediTestu()) GTEST_SKIP() << "potřebuje displej a zvukový server scripts/test-env";
  test::DocasnyDomov domov;
  test::LogZachyt log;
  sys::UlozisteNastaveni::nahradSdilene(nullptr);  // the store of this test's home
  test::VlastniServer server(domov.tmp() / "server",
                             {"load-module module-null-sink sink_name=tyrka_ven rate=48000",
                              "load-module module-null-sink sink_name=tyrka_mic_vstup rate=48000",
                              "load-module module-remap-source master=tyrka_mic_vstup.monitor source_name=tyrka_mic",
                              "set-default-sink tyrka_ven", "set-default-source tyrka_mic"});
  ASSERT_TRUE(server.spust()) << "vlastní zvukový server nenaběhl";
  // Before this program's first connection: the whole recording talks to this server only.
  domov.nastavPromennou("PULSE_SERVER", "unix:" + server.soket());

  std::mutex zamek;
  std::vector<std::string> konce;
  auto z = test::zavislostiVidea(domov / "Movies/zrm-nahravky");
  z.pryc = [&](const std::string& text) {
    std::lock_guard l(zamek);
    konce.push_back(text);
  };
  Nahravac n(std::move(z));
  const auto pocetKoncu = [&] {
    std::lock_guard l(zamek);
    return konce.size();
  };

  n.spust(Nahravac::Rezim::video);
  ASSERT_TRUE(n.slozka());
  const fs::path film = *n.slozka();
  // Past the first fragment of the movie (a key frame every 2 s).
  std::this_thread::sleep_for(5s);
  server.zastav();

  // Five reconnection attempts a second apart, each refused at once: generous for a loaded machine.
  ASSERT_TRUE(test::pockejNa([&] { return pocetKoncu() > 0; }, 60s)) << "nahrávání po zmizení serveru neskončilo";
  EXPECT_FALSE(n.rezim());
  const auto predStopkou = Hodiny::now();
  EXPECT_FALSE(n.zastav());  // nothing is running any more: the stop has nothing to wait for
  EXPECT_LT(Hodiny::now() - predStopkou, 10s);

  // Once, with the server's own reason and the word that what was recorded is kept.
  std::this_thread::sleep_for(2s);
  ASSERT_EQ(pocetKoncu(), 1u);
  const std::string text = konce[0];
  EXPECT_NE(text.find("Connection terminated"), std::string::npos) << text;
  EXPECT_NE(text.find("Co se stihlo nahrát, je uložené."), std::string::npos) << text;

  // What was recorded before the server went: a movie with its picture and both sound tracks.
  ASSERT_TRUE(fs::exists(film)) << film;
  const auto info = media::zjistiInfo(film);
  ASSERT_EQ(info.stopy.size(), 3u);
  ASSERT_TRUE(info.delka_s);
  EXPECT_GE(*info.delka_s, 3.0);
  sys::UlozisteNastaveni::nahradSdilene(nullptr);
}

}  // namespace
}  // namespace tyrka
