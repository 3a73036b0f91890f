// The recorder for real under scripts/test-env: the X display, the sound server's virtual microphone and its
// default output. A 20 s meeting with a 5 s pause and speech played into each source, and a recorder process
// killed 12 s into a meeting whose folder a new recorder then finishes.

#include "recorder/Nahravac.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <future>
#include <stop_token>
#include <thread>

#include <nlohmann/json.hpp>

#include "support/Signal.h"
#include "FalesniSousede.h"
#include "platform/media/CteckaZvuku.h"
#include "platform/media/InfoMedia.h"
#include "platform/sys/Proces.h"
#include "platform/sys/SdilenyJson.h"
#include "platform/sys/UlozisteNastaveni.h"
#include "support/Cekani.h"
#include "support/DocasnyDomov.h"
#include "support/Prehravani.h"
#include "support/MediaFixtury.h"

namespace tyrka {
namespace {

namespace fs = std::filesystem;
using test::Prehravani;
using namespace std::chrono_literals;
using Hodiny = std::chrono::steady_clock;

std::string promenna(const char* nazev, const char* vychozi) {
  const char* v = std::getenv(nazev);
  return v ? v : vychozi;
}

double sekund(Hodiny::duration d) { return std::chrono::duration<double>(d).count(); }

nlohmann::json precti(const fs::path& soubor) {
  auto j = sys::SdilenyJson::precti(soubor);
  return j ? *j : nlohmann::json();
}

class NahravacPulse : public ::testing::Test {
 protected:
  void SetUp() override {
    if (promenna("TYRKA_TEST_ENV", "") != "1") GTEST_SKIP() << "potřebuje displej a zvukový server scripts/test-env";
    sys::UlozisteNastaveni::nahradSdilene(nullptr);
    sys::UlozisteNastaveni::sdilene().nastav("novaCestaSchuzek", true);
  }
  void TearDown() override { sys::UlozisteNastaveni::nahradSdilene(nullptr); }

  fs::path koren() const { return domov_ / "Movies/zrm-nahravky"; }
  fs::path rec(const std::string& nazev, const std::string& text) const {
    return test::udelejRec(domov_.tmp(), nazev, {.text = text, .delka_s = 3.0});
  }

  test::DocasnyDomov domov_;
  test::FalesniSousede sousede_;
};

TEST_F(NahravacPulse, SchuzkaSPauzouMaObeStopyBezPauzy) {
  const auto recMikrofonu = rec("mikrofon.wav", "Dobrý den, tady mluví mikrofon.");
  const auto recPocitace = rec("pocitac.wav", "A tohle hraje počítač do reproduktoru.");
  Nahravac::Zavislosti z;
  z.koren = koren();
  Nahravac n(sousede_.zapoj(std::move(z)));

  const auto t0 = Hodiny::now();
  n.spust(Nahravac::Rezim::schuzka);
  // The recording's time 0 lies inside spust(), which a busy machine makes take a while.
  const double startTrval = sekund(Hodiny::now() - t0);
  const fs::path slozka = *n.slozka();

  std::this_thread::sleep_until(t0 + 1s);
  Prehravani mikrofon(recMikrofonu, promenna("TYRKA_MIKROFON_VSTUP", "tyrka_mikrofon_vstup"));
  std::this_thread::sleep_until(t0 + 7500ms);
  const auto pauzaOd = Hodiny::now();
  n.pozastav();
  std::this_thread::sleep_until(t0 + 12500ms);
  n.pokracuj();
  const double pauza = sekund(Hodiny::now() - pauzaOd);
  std::this_thread::sleep_until(t0 + 13500ms);
  Prehravani pocitac(recPocitace, promenna("TYRKA_REPRODUKTOR", "tyrka_reproduktor"));
  std::this_thread::sleep_until(t0 + 20s);
  n.zvysSpicku(0.5f);
  ASSERT_EQ(n.zastav(), slozka);
  mikrofon.dohraj();
  pocitac.dohraj();
  ASSERT_TRUE(mikrofon.vysledek().uspech()) << mikrofon.vysledek().chyby;
  ASSERT_TRUE(pocitac.vysledek().uspech()) << pocitac.vysledek().chyby;

  for (const char* soubor : {"org.txt", "mic.m4a", "system.m4a", "schuzka.mov", "mov.json", "smichano.m4a",
                             "metadata.json"}) {
    EXPECT_TRUE(fs::exists(slozka / soubor)) << soubor;
  }
  // Both tracks hold the 15 recorded seconds, the pause left out.
  const double mic = media::delkaSouboru(slozka / "mic.m4a").value_or(0);
  const double sys = media::delkaSouboru(slozka / "system.m4a").value_or(0);
  EXPECT_NEAR(mic, 15.0, 0.4);
  EXPECT_NEAR(sys, 15.0, 0.4);
  const auto meta = precti(slozka / "metadata.json");
  EXPECT_EQ(meta["status"], "completed");
  EXPECT_EQ(meta["zdroj"], "zrm-tyrka");
  EXPECT_EQ(meta["created_at"], Nahravac::iso8601(n.start()));
  EXPECT_GE(meta["duration_seconds"].get<int>(), 14);
  EXPECT_LE(meta["duration_seconds"].get<int>(), 15);
  const auto mov = precti(slozka / "mov.json");
  EXPECT_EQ(mov["stav"], "ok");
  EXPECT_EQ(mov["delka"], meta["duration_seconds"]);
  EXPECT_EQ(media::zjistiInfo(slozka / "schuzka.mov").zvukoveStopy().size(), 2u);
  EXPECT_GT(media::delkaSouboru(slozka / "smichano.m4a").value_or(0), 14.0);

  // Each source's speech lies in its own track, at its recorded time (after the pause, minus the pause).
  const auto x = media::nactiZvuk(slozka / "mic.m4a");
  const auto y = media::nactiZvuk(slozka / "system.m4a");
  const double recMik = sekund(mikrofon.zacatek() - t0);
  const double recPoc = sekund(pocitac.zacatek() - t0) - pauza;
  EXPECT_GT(test::rmsUseku(x, recMik + 0.4, recMik + 2.6), 0.01);
  EXPECT_LT(test::rmsUseku(x, recPoc + 0.4, recPoc + 2.6), 0.002);
  EXPECT_GT(test::rmsUseku(y, recPoc + 0.4, recPoc + 2.6), 0.01);
  EXPECT_LT(test::rmsUseku(y, recMik + 0.4, recMik + 2.6), 0.002);
  // Nothing is heard in either track where the pause was cut out (up to where the computer's speech can
  // start when the recording began late inside spust()).
  EXPECT_LT(test::rmsUseku(y, 8.0, recPoc - startTrval - 0.1), 0.002) << "start trval " << startTrval << " s";
}

TEST_F(NahravacPulse, SchuzkuPrerusenouPademDokonciDalsiNahravac) {
  const fs::path dite = TYRKA_NAHRAVAC_DITE;
  const auto recMikrofonu = rec("mikrofon.wav", "Mikrofon nahrává, pak přijde pád.");
  std::promise<fs::path> slozkaDitete;
  std::atomic<bool> nahlaseno{false};
  sys::VysledekProcesu vysledek;
  std::jthread proces([&](std::stop_token stop) {
    sys::Prikaz p;
    p.argumenty = {dite.string(), koren().string()};
    p.limit = 60s;
    p.milost = 200ms;
    p.naRadek = [&](std::string_view radek) {
      if (radek.starts_with("NAHRAVA ") && !nahlaseno.exchange(true)) {
        slozkaDitete.set_value(fs::path(std::string(radek.substr(8))));
      }
    };
    vysledek = sys::spust(p, stop);
    if (!nahlaseno.exchange(true)) slozkaDitete.set_value({});
  });
  auto f = slozkaDitete.get_future();
  ASSERT_EQ(f.wait_for(20s), std::future_status::ready);
  const fs::path slozka = f.get();
  ASSERT_FALSE(slozka.empty()) << vysledek.chyby;
  const auto t0 = Hodiny::now();
  Prehravani mikrofon(recMikrofonu, promenna("TYRKA_MIKROFON_VSTUP", "tyrka_mikrofon_vstup"));

  std::atomic<int> movHotov{0};
  Nahravac::Zavislosti z;
  z.koren = koren();
  z.movHotov = [&](const ZaznamNahravky& s) {
    if (s.cesta == slozka) ++movHotov;
  };
  Nahravac n(sousede_.zapoj(std::move(z)));

  // While the other process records, its meeting is not touched.
  std::this_thread::sleep_until(t0 + 6s);
  n.dokonciPrerusene();
  EXPECT_FALSE(fs::exists(slozka / "metadata.json"));
  EXPECT_FALSE(fs::exists(slozka / "mov.json"));
  EXPECT_FALSE(fs::exists(slozka / "smichano.m4a"));

  std::this_thread::sleep_until(t0 + 12s);
  proces.request_stop();
  proces.join();
  EXPECT_EQ(vysledek.signal, SIGKILL);
  mikrofon.dohraj();
  ASSERT_FALSE(fs::exists(slozka / "metadata.json"));

  n.dokonciPrerusene();
  const auto meta = precti(slozka / "metadata.json");
  EXPECT_EQ(meta["status"], "completed");
  EXPECT_EQ(meta["dokonceno_po_preruseni"], true);
  EXPECT_GE(meta["duration_seconds"].get<int>(), 10);
  EXPECT_GE(media::delkaSouboru(slozka / "mic.m4a").value_or(0), 10.0);
  EXPECT_GE(media::delkaSouboru(slozka / "system.m4a").value_or(0), 10.0);
  EXPECT_GE(media::delkaSouboru(slozka / "smichano.m4a").value_or(0), 10.0);
  EXPECT_EQ(sousede_.zadosti(), (std::vector<test::FalesniSousede::Zadost>{{slozka, true}}));
  // The movie, readable up to its last complete fragment, is taken over for upload.
  const auto mov = precti(slozka / "mov.json");
  EXPECT_EQ(mov["stav"], "ok");
  EXPECT_EQ(mov["po_preruseni"], true);
  EXPECT_EQ(mov["bez_prepisu"], false);
  EXPECT_TRUE(test::pockejNa([&] { return movHotov.load() == 1; }));
  // The speech played before the crash is in the microphone track.
  const auto x = media::nactiZvuk(slozka / "mic.m4a");
  const double od = sekund(mikrofon.zacatek() - t0);
  EXPECT_GT(test::rmsUseku(x, od + 0.4, od + 2.6), 0.01);
}

}  // namespace
}  // namespace tyrka
