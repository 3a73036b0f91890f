// The watch of the inputs on a sound server of its own (it changes the default input, which the shared test
// server must keep): a new default input and an input that comes or goes are reported, a volume change is
// not, and nothing is reported once the watch is gone. A program of its own: PULSE_SERVER points at the
// private server before anything connects.

#include "platform/audio/SledovaniVstupu.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "PulseTestPomoc.h"
#include "platform/audio/ZvukovaZarizeni.h"
#include "support/Cekani.h"

namespace tyrka::audio {
namespace {

using namespace std::chrono_literals;

TEST(SledovaniVstupu, HlasiNovyVychoziAVstupKteryPrisloNeboOdesel) {
  if (!test::vTestovacimProstredi()) GTEST_SKIP() << "potřebuje pulseaudio ze scripts/test-env";
  test::DocasnaSlozka slozka;
  test::VlastniServer server(slozka.cesta(), {"load-module module-null-sink sink_name=tyrka_a rate=48000",
                                              "load-module module-null-sink sink_name=tyrka_b rate=48000",
                                              "set-default-source tyrka_a.monitor"});
  ASSERT_TRUE(server.spust()) << "vlastní zvukový server nenaběhl";
  setenv("PULSE_SERVER", ("unix:" + server.soket()).c_str(), 1);
  const auto pactl = [&](std::vector<std::string> a) {
    a.insert(a.begin(), {"pactl", server.prepinac()});
    const auto v = test::spustNastroj(a);
    EXPECT_TRUE(v.uspech()) << v.chyby;
    return v.vystup;
  };

  std::atomic<int> zmen{0};
  {
    SledovaniVstupu sledovani([&] { ++zmen; });
    pactl({"set-source-volume", "tyrka_a.monitor", "50%"});
    // Nothing must come: the server posts its events within milliseconds, so a wrong one would mostly show here.
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(zmen.load(), 0);  // an input's own change does not change which input records

    pactl({"set-default-source", "tyrka_b.monitor"});
    EXPECT_TRUE(tyrka::test::pockejNa([&] { return zmen.load() > 0; }, 15s));
    EXPECT_EQ(vychoziVstup(), "tyrka_b.monitor");

    zmen = 0;
    std::string modul = pactl({"load-module", "module-null-sink", "sink_name=tyrka_c", "rate=48000"});
    while (!modul.empty() && (modul.back() == '\n' || modul.back() == ' ')) modul.pop_back();
    EXPECT_TRUE(tyrka::test::pockejNa([&] { return zmen.load() > 0; }, 15s));
    zmen = 0;
    pactl({"unload-module", modul});
    EXPECT_TRUE(tyrka::test::pockejNa([&] { return zmen.load() > 0; }, 15s));
  }
  const int po = zmen.load();
  pactl({"set-default-source", "tyrka_a.monitor"});
  std::this_thread::sleep_for(400ms);  // nothing must come once the watch has ended: a look, as above
  EXPECT_EQ(zmen.load(), po);
  server.zastav();
}

}  // namespace
}  // namespace tyrka::audio
