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

TEST(ObnovaSpojeni, poRestartuServeruSeZaznamZnovuSpusti) {
  if (!test::vTestovacimProstredi()) GTEST_SKIP() << "potřebuje pulseaudio ze scripts/test-env";
  test::DocasnaSlozka slozka;
  test::ZachytLogu log;
  test::VlastniServer server(slozka.cesta(), {"load-module module-null-sink sink_name=tyrka_obnova rate=48000",
                                                "set-default-sink tyrka_obnova"});
  ASSERT_TRUE(server.spust()) << "vlastní zvukový server nenaběhl";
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
  ASSERT_TRUE(server.spust()) << "vlastní zvukový server nenaběhl";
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
