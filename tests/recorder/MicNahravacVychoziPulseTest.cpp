// The meeting's microphone follows the user's new default input while the built-in microphone is forced,
// on a sound server of its own (the test makes another input the default, which the shared test server must
// keep). Three virtual inputs, each fed by its own sink: the default one stays silent, the one posing as
// the built-in microphone too, the new one carries a tone. A program of its own: PULSE_SERVER points at the
// private server before anything connects.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "PulseTestPomoc.h"
#include "FalesnaZarizeni.h"
#include "PrestrojenaZarizeni.h"
#include "platform/media/CteckaZvuku.h"
#include "recorder/MicNahravac.h"
#include "recorder/Spektrum.h"
#include "recorder/VstupniZarizeni.h"
#include "recorder/ZesileniMikrofonu.h"
#include "support/Cekani.h"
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
  const auto ton = test::udelejTon(slozka.cesta(), "ton.wav", {.frekvence_hz = 880, .delka_s = 60});
  test::Prehravani prehravani(ton, "tyrka_novy_vstup");

  const auto soubor = slozka.cesta() / "mic.m4a";
  MicNahravac mic(zarizeni, v);
  // Where in the file the tone first comes: each step below waits for what the file holds, not for the clock,
  // so a busy machine that delivers late only makes the test take longer.
  std::atomic<double> tonOd{-1.0};
  mic.naZvuk = [&](double cas, const float* vzorky, int64_t pocet) {
    double s = 0;
    for (int64_t i = 0; i < pocet; ++i) s += static_cast<double>(vzorky[i]) * vzorky[i];
    if (tonOd.load() < 0 && pocet > 0 && std::sqrt(s / static_cast<double>(pocet)) > 0.05) tonOd = cas;
  };
  auto maSekund = [&](double sekund) {
    return test::pockejNa([&] { return mic.zapsano() >= static_cast<int64_t>(sekund * 48000); }, 30s);
  };
  mic.spust(soubor, std::chrono::system_clock::now());
  ASSERT_TRUE(maSekund(1.0));
  ASSERT_TRUE(mic.prepniKvuliSlabemu());  // the weak-microphone rescue forces the built-in one
  ASSERT_TRUE(maSekund(2.0));
  const auto zmena = audio::test::spustNastroj({"pactl", server.prepinac(), "set-default-source", "tyrka_novy"});
  ASSERT_TRUE(zmena.uspech()) << zmena.chyby;
  // No pause, no resume: only the server's change event can bring the tone in.
  ASSERT_TRUE(test::pockejNa([&] { return tonOd.load() >= 0; }, 30s)) << "the new default input never came";
  const double od = tonOd.load();
  ASSERT_TRUE(maSekund(od + 2.0));
  mic.zastav();
  prehravani.zastav();
  server.zastav();

  const auto x = media::nactiZvuk(soubor);
  EXPECT_GE(x.size() / 48000.0, od + 2.0 - 0.1);
  EXPECT_GE(od, 1.9) << "the tone before the change";
  EXPECT_LT(test::rmsUseku(x, 0.5, 1.8), 0.001);  // the silent default, then the silent built-in one
  EXPECT_GT(test::rmsUseku(x, od + 0.3, od + 1.8), 0.1);  // the new default input with its tone
  EXPECT_NEAR(test::frekvenceUseku(x, od + 0.3, od + 1.8), 880.0, 3.0);
}

}  // namespace
}  // namespace tyrka
