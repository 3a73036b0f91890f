// Recording from the test sound server: the virtual microphone and the monitor of the default
// output, with the times the blocks carry.

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "PulseTestPomoc.h"
#include "platform/audio/ChybaZvuku.h"
#include "platform/audio/PulseMikrofon.h"
#include "platform/audio/PulseZvukPocitace.h"
#include "platform/audio/ZvukovaZarizeni.h"
#include "support/Cekani.h"

namespace tyrka::audio {
namespace {

using namespace std::chrono_literals;
using test::Hodiny;
using test::Sber;

class PulseZaznamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::vTestovacimProstredi()) GTEST_SKIP() << "potřebuje zvukový server scripts/test-env";
  }

  // Plays a file into a sink (the default one without a name) and returns when it has played.
  void prehraj(const std::filesystem::path& soubor, std::optional<std::string> vystup = std::nullopt) {
    std::vector<std::string> a{"paplay"};
    if (vystup) a.push_back("--device=" + *vystup);
    a.push_back(soubor.string());
    const auto v = test::spustNastroj(a);
    ASSERT_TRUE(v.uspech()) << v.chyby;
  }

  std::filesystem::path ton(double sekund, int hz = 440) {
    const auto cesta = slozka_.cesta() / ("ton" + std::to_string(hz) + ".wav");
    const auto v = test::spustNastroj({"sox", "-n", "-r", "48000", "-c", "2", cesta.string(), "synth",
                                       std::to_string(sekund), "sine", std::to_string(hz), "vol", "0.5"});
    EXPECT_TRUE(v.uspech()) << v.chyby;
    return cesta;
  }

  test::ZachytLogu log_;
  test::DocasnaSlozka slozka_;
};

TEST_F(PulseZaznamTest, mikrofonZachytiReciVCaseKdyHrala) {
  const auto wav = slozka_.cesta() / "rec.wav";
  const auto v =
      test::spustNastroj({"espeak-ng", "-v", "cs", "-w", wav.string(), "Dobrý den, tohle je zkouška mikrofonu."});
  ASSERT_TRUE(v.uspech()) << v.chyby;

  Sber sber;
  PulseMikrofon mikrofon;
  mikrofon.spust(sber.naBlok(), sber.naChybu());
  EXPECT_TRUE(mikrofon.bezi());
  EXPECT_EQ(mikrofon.format().zdroj, "tyrka_mikrofon");
  EXPECT_EQ(mikrofon.format().frekvence_hz, 48000);
  ASSERT_TRUE(tyrka::test::pockejNa([&] { return sber.pocet() > 0; }, 15s));
  std::this_thread::sleep_for(300ms);  // real time: a stretch of silence recorded before the speech

  const auto zacatek = Hodiny::now();
  prehraj(wav, std::string("tyrka_mikrofon_vstup"));
  const auto konec = Hodiny::now();
  std::this_thread::sleep_for(300ms);  // the end of the speech on its way from the server is recorded too
  mikrofon.zastav();

  const Hodiny::time_point prvniBlok(sber.bloky().front().cas);
  const double ticho = sber.rms(prvniBlok, zacatek);
  const double rec = sber.rms(zacatek, konec);
  EXPECT_LT(ticho, 0.001);
  EXPECT_GT(rec, 0.02);
  EXPECT_GT(rec, 50 * ticho);

  // The speech starts in the blocks' time after the player started, not before, and soon.
  const auto nastup = sber.prvniZvuk(0.01);
  ASSERT_TRUE(nastup.has_value());
  EXPECT_GE(*nastup, zacatek - 20ms);
  EXPECT_LE(*nastup, zacatek + 1s);
  EXPECT_TRUE(sber.chyby().empty());
}

TEST_F(PulseZaznamTest, zvukPocitaceNesePrehravanyTon) {
  const auto soubor = ton(1.5);
  Sber sber;
  PulseZvukPocitace zvuk;
  zvuk.spust(sber.naBlok(), sber.naChybu());
  EXPECT_EQ(zvuk.format().zdroj, "tyrka_reproduktor.monitor");
  EXPECT_EQ(zvuk.format().kanaly, vychoziVystup().kanaly);  // the output's own channels
  ASSERT_TRUE(tyrka::test::pockejNa([&] { return sber.pocet() > 0; }, 15s));

  const auto zacatek = Hodiny::now();
  prehraj(soubor);
  const auto konec = Hodiny::now();
  zvuk.zastav();

  ASSERT_GT(konec - zacatek, 1200ms);
  const auto vzorky = sber.kanal0(zacatek + 300ms, konec - 300ms);
  ASSERT_GT(vzorky.size(), 48000u / 2);
  EXPECT_NEAR(test::frekvencePodlePruchodu(vzorky, 48000), 440.0, 5.0);
  EXPECT_GT(sber.rms(zacatek + 300ms, konec - 300ms), 0.2);
}

TEST_F(PulseZaznamTest, casyBlokuNavazujiASledujiHodiny) {
  Sber mikrofonSber;
  Sber zvukSber;
  PulseMikrofon mikrofon(std::nullopt, ParametryZaznamu{.frekvence_hz = 48000, .kanaly = 1});
  PulseZvukPocitace zvuk;
  mikrofon.spust(mikrofonSber.naBlok(), mikrofonSber.naChybu());
  zvuk.spust(zvukSber.naBlok(), zvukSber.naChybu());
  EXPECT_EQ(mikrofon.format().kanaly, 1);
  // A source that was idle may take a while to deliver its first block.
  ASSERT_TRUE(tyrka::test::pockejNa([&] { return mikrofonSber.pocet() > 0 && zvukSber.pocet() > 0; }, 15s));
  std::this_thread::sleep_for(1500ms);  // real time: the block stamps are checked against the clock they ran on
  mikrofon.zastav();
  zvuk.zastav();

  for (const Sber* sber : {&mikrofonSber, &zvukSber}) {
    auto bloky = sber->bloky();
    for (size_t i = 1; i < bloky.size(); ++i) EXPECT_GT(bloky[i].cas, bloky[i - 1].cas) << "blok " << i;
    // Past the first moments of a starting source, each block begins where the previous ended,
    // and its last frame was captured before it arrived.
    const auto prvni = bloky.front().prijato;
    std::erase_if(bloky, [&](const auto& b) { return b.prijato < prvni + 300ms; });
    ASSERT_GT(bloky.size(), 40u);
    for (const auto& b : bloky) EXPECT_LE(Hodiny::time_point(b.cas + b.delka), b.prijato + 1ms);
    for (size_t i = 1; i < bloky.size(); ++i) {
      const auto mezera = bloky[i].cas - (bloky[i - 1].cas + bloky[i - 1].delka);
      // A block is 20 ms: a few ms of scheduling jitter on a loaded machine is fine, a lost or doubled block is not.
      EXPECT_LT(std::chrono::abs(mezera), 8ms) << "blok " << i;
    }
    // The frames cover the time they were recorded in: the stamps keep pace with the clock. A block's delivery
    // comes some time after its last frame, more when the machine is busy; the shortest delay in the first half
    // and in the second half of the blocks (each half has blocks that came on time) stays the same.
    auto nejmensiZpozdeni = [](auto od, auto po) {
      auto z = Hodiny::duration::max();
      for (auto b = od; b != po; ++b) z = std::min(z, b->prijato - Hodiny::time_point(b->cas + b->delka));
      return z;
    };
    const auto pulka = bloky.begin() + static_cast<std::ptrdiff_t>(bloky.size() / 2);
    EXPECT_LT(std::chrono::abs(nejmensiZpozdeni(bloky.begin(), pulka) - nejmensiZpozdeni(pulka, bloky.end())), 50ms);
  }
  // The last block's arrival, as the capture remembers it.
  ASSERT_TRUE(mikrofon.posledniBlok().has_value());
  const auto posledniPrijem = mikrofonSber.bloky().back().prijato;
  EXPECT_LE(*mikrofon.posledniBlok(), posledniPrijem);
  EXPECT_LT(posledniPrijem - *mikrofon.posledniBlok(), 100ms) << "the same arrival, give or take a busy machine";
}

TEST_F(PulseZaznamTest, zastaveniAZnovuspusteni) {
  Sber sber;
  PulseMikrofon mikrofon;
  EXPECT_FALSE(mikrofon.posledniBlok().has_value());
  mikrofon.spust(sber.naBlok(), sber.naChybu());
  ASSERT_TRUE(tyrka::test::pockejNa([&] { return sber.pocet() > 5; }, 15s));
  mikrofon.zastav();
  EXPECT_FALSE(mikrofon.bezi());
  const size_t poZastaveni = sber.pocet();
  std::this_thread::sleep_for(200ms);  // a look of a while: no callback may come
  EXPECT_EQ(sber.pocet(), poZastaveni);  // no callback after zastav()

  mikrofon.spust(sber.naBlok(), sber.naChybu());
  EXPECT_TRUE(mikrofon.bezi());
  ASSERT_TRUE(tyrka::test::pockejNa([&] { return sber.pocet() > poZastaveni + 5; }, 15s));
  // A second start while running restarts rather than leaking a stream.
  mikrofon.spust(sber.naBlok(), sber.naChybu());
  const auto nase = [] {
    int n = 0;
    for (const auto& d : drziteleVstupu()) n += d.pid == getpid() ? 1 : 0;
    return n;
  };
  EXPECT_EQ(nase(), 1);
  mikrofon.zastav();
  EXPECT_TRUE(tyrka::test::pockejNa([&] { return nase() == 0; }, 15s));
  EXPECT_TRUE(sber.chyby().empty());
}

// The stop at the end of a recording takes the sound still on its way from the server: with blocks of
// half a second and a stop well inside one, the block holding the moments before the stop still arrives
// (a plain zastav() would end with the block before). Nothing arrives after it returns.
TEST_F(PulseZaznamTest, dokonceniPredaZvukNaCesteZeServeru) {
  Sber sber;
  PulseMikrofon mikrofon(std::nullopt, ParametryZaznamu{.frekvence_hz = 48000, .kanaly = 1, .fragment_ms = 500ms});
  mikrofon.spust(sber.naBlok(), sber.naChybu());
  ASSERT_TRUE(tyrka::test::pockejNa([&] { return sber.pocet() >= 2; }, 15s));
  const size_t predtim = sber.pocet();
  ASSERT_TRUE(tyrka::test::pockejNa([&] { return sber.pocet() > predtim; }, 15s));
  std::this_thread::sleep_for(250ms);  // inside the next block, which is due in another quarter second or so
  const auto zastaveni = Hodiny::now();
  mikrofon.dokonci();
  EXPECT_FALSE(mikrofon.bezi());
  const auto bloky = sber.bloky();
  EXPECT_GE(bloky.back().prijato, zastaveni);
  // It holds the sound up to the stop, on the same timeline.
  EXPECT_GE(Hodiny::time_point(bloky.back().cas + bloky.back().delka), zastaveni - 150ms);
  const size_t poZastaveni = sber.pocet();
  std::this_thread::sleep_for(700ms);  // a look past the next block's time: nothing may come after the finish
  EXPECT_EQ(sber.pocet(), poZastaveni);
  EXPECT_TRUE(sber.chyby().empty());
}

// A null sink loaded for one test, unloaded at the end.
class DocasnyVystup final {
 public:
  explicit DocasnyVystup(const std::string& nazev) {
    const auto v = test::spustNastroj({"pactl", "load-module", "module-null-sink", "sink_name=" + nazev});
    EXPECT_TRUE(v.uspech()) << v.chyby;
    modul_ = v.vystup;
    while (!modul_.empty() && (modul_.back() == '\n' || modul_.back() == ' ')) modul_.pop_back();
  }
  ~DocasnyVystup() { uvolni(); }
  void uvolni() {
    if (!modul_.empty()) test::spustNastroj({"pactl", "unload-module", modul_});
    modul_.clear();
  }

 private:
  std::string modul_;
};

TEST_F(PulseZaznamTest, presunNaJinyZdrojAZpetNaVychoziKdyzZmizi) {
  DocasnyVystup vystup("tyrka_test_presun");
  Sber sber;
  PulseMikrofon mikrofon;
  mikrofon.spust(sber.naBlok(), sber.naChybu());
  mikrofon.presunNa("tyrka_test_presun.monitor");
  EXPECT_EQ(mikrofon.format().zdroj, "tyrka_test_presun.monitor");
  bool naNovem = false;
  for (const auto& d : drziteleVstupu()) {
    if (d.pid == getpid()) naNovem = d.zdroj == "tyrka_test_presun.monitor";
  }
  EXPECT_TRUE(naNovem);

  // What plays into the new source's sink now reaches our blocks.
  const auto soubor = ton(0.8);
  const auto zacatek = Hodiny::now();
  prehraj(soubor, std::string("tyrka_test_presun"));
  const auto konec = Hodiny::now();
  EXPECT_NEAR(test::frekvencePodlePruchodu(sber.kanal0(zacatek + 200ms, konec - 200ms), 48000), 440.0, 5.0);

  EXPECT_THROW(mikrofon.presunNa("tyrka_zadny_takovy_zdroj"), ChybaZvuku);
  EXPECT_TRUE(mikrofon.bezi());
  EXPECT_EQ(mikrofon.format().zdroj, "tyrka_test_presun.monitor");

  // The source goes away: the default microphone carries on with the default input.
  vystup.uvolni();
  ASSERT_TRUE(tyrka::test::pockejNa([&] { return mikrofon.format().zdroj == "tyrka_mikrofon"; }, 15s));
  const size_t pocet = sber.pocet();
  EXPECT_TRUE(tyrka::test::pockejNa([&] { return sber.pocet() > pocet + 5; }, 15s));
  EXPECT_TRUE(mikrofon.bezi());
  EXPECT_TRUE(sber.chyby().empty());
  mikrofon.zastav();
}

TEST_F(PulseZaznamTest, zvolenyZdrojKteryZmiziUkonciZaznamSChybou) {
  DocasnyVystup vystup("tyrka_test_zmizi");
  Sber sber;
  PulseMikrofon mikrofon(std::string("tyrka_test_zmizi.monitor"));
  mikrofon.spust(sber.naBlok(), sber.naChybu());
  ASSERT_TRUE(tyrka::test::pockejNa([&] { return sber.pocet() > 0; }, 15s));

  vystup.uvolni();
  ASSERT_TRUE(tyrka::test::pockejNa([&] { return !sber.chyby().empty(); }, 15s));
  EXPECT_FALSE(mikrofon.bezi());
  const size_t pocet = sber.pocet();
  std::this_thread::sleep_for(200ms);  // a look of a while: nothing may come after the report
  EXPECT_EQ(sber.pocet(), pocet);  // nothing from whatever source the server picked instead
  ASSERT_EQ(sber.chyby().size(), 1u);
  EXPECT_NE(sber.chyby().front().find("mikrofon"), std::string::npos) << sber.chyby().front();
  const auto radky = log_.radky();
  EXPECT_TRUE(std::any_of(radky.begin(), radky.end(),
                          [&](const std::string& r) { return r.find(sber.chyby().front()) != std::string::npos; }));

  // It starts again once told to, and fails plainly while the source is missing.
  EXPECT_THROW(mikrofon.spust(sber.naBlok(), sber.naChybu()), ChybaZvuku);
  mikrofon.zastav();
}

TEST_F(PulseZaznamTest, neznamyZdrojNejdeSpustit) {
  Sber sber;
  PulseMikrofon mikrofon(std::string("tyrka_zadny_takovy_zdroj"));
  try {
    mikrofon.spust(sber.naBlok(), sber.naChybu());
    FAIL() << "spuštění mělo selhat";
  } catch (const ChybaZvuku& e) {
    EXPECT_NE(std::string(e.what()).find("tyrka_zadny_takovy_zdroj"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(mikrofon.bezi());
}

}  // namespace
}  // namespace tyrka::audio
