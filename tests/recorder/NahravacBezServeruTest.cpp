// Recordings whose sound server goes away in the middle, for real: the picture from the test display, the
// computer sound and the microphone from a private sound server.
//   - A screen video whose server the test stops for good: the recording ends by itself within the
//     reconnection attempts, keeps what it had recorded, and reports the end once with the reason in Czech; a
//     stop asked for afterwards returns at once.
//   - A meeting whose server is killed (SIGKILL) and started again: the meeting goes on, its microphone comes
//     back, and speech played into it twenty seconds later lies in "mic.m4a" where it was spoken.

#include "recorder/Nahravac.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "platform/media/CteckaZvuku.h"
#include "platform/media/InfoMedia.h"
#include "platform/sys/UlozisteNastaveni.h"
#include "support/Cekani.h"
#include "support/DocasnyDomov.h"
#include "support/LogZachyt.h"
#include "support/ProstrediTestu.h"
#include "support/MediaFixtury.h"
#include "support/Prehravani.h"
#include "support/Signal.h"
#include "support/VlastniZvukovyServer.h"
#include "ZavislostiVidea.h"

namespace tyrka {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Hodiny = std::chrono::steady_clock;

// The private server's devices: an output for the computer sound and a microphone fed by its own sink.
const std::vector<std::string> kZarizeniServeru = {
    "load-module module-null-sink sink_name=tyrka_ven rate=48000",
    "load-module module-null-sink sink_name=tyrka_mic_vstup rate=48000",
    "load-module module-remap-source master=tyrka_mic_vstup.monitor source_name=tyrka_mic",
    "set-default-sink tyrka_ven", "set-default-source tyrka_mic"};

TEST(NahravacBezServeru, ServerZmizelBehemVidea_VideoZustaneAKonecPrijdeJednouSDuvodem) {
  if (!test::vProstrediTestu()) GTEST_SKIP() << "potřebuje displej a zvukový server scripts/test-env";
  test::DocasnyDomov domov;
  test::LogZachyt log;
  sys::UlozisteNastaveni::nahradSdilene(nullptr);  // the store of this test's home
  test::VlastniServer server(domov.tmp() / "server", kZarizeniServeru);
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
  // Real capture for a while, past the first fragment of the movie (a key frame every 2 s): the movie then
  // holds seconds of the display's picture, which only real time gives.
  std::this_thread::sleep_for(5s);
  server.zastav();

  // Five reconnection attempts a second apart, each refused at once: generous for a loaded machine.
  ASSERT_TRUE(test::pockejNa([&] { return pocetKoncu() > 0; }, 60s)) << "nahrávání po zmizení serveru neskončilo";
  EXPECT_FALSE(n.rezim());
  const auto predStopkou = Hodiny::now();
  EXPECT_FALSE(n.zastav());  // nothing is running any more: the stop has nothing to wait for
  EXPECT_LT(Hodiny::now() - predStopkou, 10s);

  // Once, with the server's own reason and the word that what was recorded is kept: the other streams of the
  // video fail on their own threads, so a second report would come within a look of a while.
  std::this_thread::sleep_for(2s);
  ASSERT_EQ(pocetKoncu(), 1u);
  const std::string text = konce[0];
  // The server's own words ("Connection terminated") stay in the log; the user reads the cause in Czech.
  EXPECT_NE(text.find("Zvukový server se odpojil"), std::string::npos) << text;
  EXPECT_EQ(text.find("Connection"), std::string::npos) << text;
  EXPECT_NE(text.find("Co se stihlo nahrát, je uložené."), std::string::npos) << text;

  // What was recorded before the server went: a movie with its picture and both sound tracks.
  ASSERT_TRUE(fs::exists(film)) << film;
  const auto info = media::zjistiInfo(film);
  ASSERT_EQ(info.stopy.size(), 3u);
  ASSERT_TRUE(info.delka_s);
  EXPECT_GE(*info.delka_s, 3.0);
  sys::UlozisteNastaveni::nahradSdilene(nullptr);
}

// The first 10 ms window from `od_s` on whose RMS exceeds the threshold, in seconds.
std::optional<double> prvniZvuk(const std::vector<float>& x, double od_s, double prah = 0.02) {
  for (size_t i = static_cast<size_t>(od_s * 48000); i + 480 <= x.size(); i += 480) {
    if (test::rmsUseku(x, i / 48000.0, (i + 480) / 48000.0) > prah) return i / 48000.0;
  }
  return std::nullopt;
}

TEST(NahravacBezServeru, ServerSeBehemSchuzkyRestartoval_MikrofonSeVratiARecJeNaSvemMiste) {
  if (!test::vProstrediTestu()) GTEST_SKIP() << "potřebuje displej a zvukový server scripts/test-env";
  test::DocasnyDomov domov;
  test::LogZachyt log;
  sys::UlozisteNastaveni::nahradSdilene(nullptr);
  test::VlastniServer server(domov.tmp() / "server-schuzky", kZarizeniServeru);
  ASSERT_TRUE(server.spust()) << "vlastní zvukový server nenaběhl";
  domov.nastavPromennou("PULSE_SERVER", "unix:" + server.soket());
  const auto rec = test::udelejRec(domov.tmp(), "rec.wav",
                                   {.text = "Tohle je zkouška mikrofonu po restartu zvukového serveru."});
  const auto vRecu = prvniZvuk(media::nactiZvuk(rec), 0.0);
  ASSERT_TRUE(vRecu);

  std::mutex zamek;
  std::vector<std::string> konce;
  std::vector<std::optional<std::string>> vypadky;
  auto z = test::zavislostiVidea(domov / "Movies/zrm-nahravky");
  z.pryc = [&](const std::string& text) {
    std::lock_guard l(zamek);
    konce.push_back(text);
  };
  z.mikrofonVypadl = [&](const std::optional<std::string>& duvod) {
    std::lock_guard l(zamek);
    vypadky.push_back(duvod);
  };
  Nahravac n(std::move(z));

  const auto t0 = Hodiny::now();
  n.spust(Nahravac::Rezim::schuzka);
  ASSERT_TRUE(n.slozka());
  const fs::path slozka = *n.slozka();
  const auto start = n.start();
  std::this_thread::sleep_until(t0 + 8s);
  server.zabij();
  ASSERT_TRUE(server.spust()) << "zvukový server nenaběhl znovu";
  // Twenty seconds after the kill the user speaks.
  std::this_thread::sleep_until(t0 + 28s);
  const auto prehrano = std::chrono::system_clock::now();
  test::Prehravani prehravani(rec, "tyrka_mic_vstup");
  prehravani.dohraj();
  // The meeting goes on for a while after the speech, as it would: the end of the speech is in the track.
  std::this_thread::sleep_for(2s);
  ASSERT_TRUE(n.rezim()) << "schůzka skončila sama";
  ASSERT_TRUE(n.zastav());
  {
    std::lock_guard l(zamek);
    EXPECT_TRUE(konce.empty()) << konce.front();
    EXPECT_TRUE(vypadky.empty()) << "mikrofon hlášen jako ztracený, ač se server vrátil";
  }
  EXPECT_EQ(log.pocet("mikrofon: znovu připojen"), 1) << log.text();

  const auto x = media::nactiZvuk(slozka / "mic.m4a");
  const double mistoVSouboru = std::chrono::duration<double>(prehrano - start).count() + *vRecu;
  const auto zaznelo = prvniZvuk(x, 20.0);
  ASSERT_TRUE(zaznelo) << "řeč po restartu v mic.m4a chybí";
  // The half second the clock alignment leaves, and the player's own start.
  EXPECT_NEAR(*zaznelo, mistoVSouboru, 0.8);
  EXPECT_LT(test::rmsUseku(x, 9.0, 20.0), 0.005);  // the hole and the silence before the speech
  sys::UlozisteNastaveni::nahradSdilene(nullptr);
}

}  // namespace
}  // namespace tyrka
