// The meeting's microphone follows the user's new default input while the built-in microphone is forced,
// on a sound server of its own (the test makes another input the default, which the shared test server must
// keep). Three virtual inputs, each fed by its own sink: the default one stays silent, the one posing as
// the built-in microphone too, the new one carries a tone. A program of its own: PULSE_SERVER points at the
// private server before anything connects.

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <thread>

#include "PulseTestPomoc.h"
#include "FalesnaZarizeni.h"
#include "PrestrojenaZarizeni.h"
#include "platform/media/CteckaZvuku.h"
#include "recorder/MicNahravac.h"
#include "recorder/Spektrum.h"
#include "recorder/VstupniZarizeni.h"
#include "recorder/ZesileniMikrofonu.h"
#include "support/MediaFixtury.h"
#include "support/Prehravani.h"
#include "support/Signal.h"

namespace tyrka {
namespace {

using namespace std::chrono_literals;

std::vector<std::string> virtualniVstup(const std::string& nazev) {
  return {"load-module module-null-sink sink_name=" + nazev + "_vstup rate=48000",
          "load-module module-remap-source master=" + nazev + "_vstup.monitor source_name=" + nazev};
}

TEST(MicNahravacVychozi, ZmenaVychozihoVstupuBehemVynuceniVestavenehoJdeZaNim) {
  if (!audio::test::vTestovacimProstredi()) GTEST_SKIP() << "potřebuje pulseaudio ze scripts/test-env";
  test::Slozka slozka;
  std::vector<std::string> radky;
  for (const char* v : {"tyrka_puvodni", "tyrka_vestaveny", "tyrka_novy"}) {
    for (auto& r : virtualniVstup(v)) radky.push_back(r);
  }
  radky.push_back("load-module module-null-sink sink_name=tyrka_repro rate=48000");
  radky.push_back("set-default-sink tyrka_repro");
  radky.push_back("set-default-source tyrka_puvodni");
  audio::test::VlastniServer server(slozka.cesta() / "server", radky);
  ASSERT_TRUE(server.spust()) << "vlastní zvukový server nenaběhl";
  setenv("PULSE_SERVER", ("unix:" + server.soket()).c_str(), 1);

  test::PrestrojenaZarizeni zarizeni;
  zarizeni.vestaveny = "tyrka_vestaveny";
  Spektrum spektrum;
  ZesileniMikrofonu zesileni(zarizeni);
  MicNahravac::Volby v;
  v.spektrum = &spektrum;
  v.zesileni = &zesileni;
  v.hlidaneSnimky = std::numeric_limits<int64_t>::max();  // only the forcing below switches inputs
  v.kontrolaVstupu = 24h;
  const auto ton = test::udelejTon(slozka.cesta(), "ton.wav", {.frekvence_hz = 880, .delka_s = 15});
  test::Prehravani prehravani(ton, "tyrka_novy_vstup");

  const auto soubor = slozka.cesta() / "mic.m4a";
  MicNahravac mic(zarizeni, v);
  const auto t0 = std::chrono::steady_clock::now();
  mic.spust(soubor, std::chrono::system_clock::now());
  std::this_thread::sleep_until(t0 + 1s);
  ASSERT_TRUE(mic.prepniKvuliSlabemu());  // the weak-microphone rescue forces the built-in one
  std::this_thread::sleep_until(t0 + 2s);
  const auto zmena = audio::test::spustNastroj({"pactl", server.prepinac(), "set-default-source", "tyrka_novy"});
  ASSERT_TRUE(zmena.uspech()) << zmena.chyby;
  // No pause, no resume: only the server's change event can bring the tone in.
  std::this_thread::sleep_until(t0 + 6s);
  mic.zastav();
  prehravani.zastav();
  server.zastav();

  const auto x = media::nactiZvuk(soubor);
  EXPECT_NEAR(x.size() / 48000.0, 6.0, 0.4);
  EXPECT_LT(test::rmsUseku(x, 0.5, 1.8), 0.001);  // the silent default, then the silent built-in one
  EXPECT_GT(test::rmsUseku(x, 4.0, 5.5), 0.1);    // the new default input with its tone
  EXPECT_NEAR(test::frekvenceUseku(x, 4.0, 5.5), 880.0, 3.0);
}

}  // namespace
}  // namespace tyrka
