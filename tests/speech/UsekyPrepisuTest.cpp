// The speech segments: the decimation filter, the level rule, cutting at quiet points, one segment's
// transcription and the grouping of words into phrases.

#include "platform/sys/Log.h"
#include "speech/Prepisovac.h"
#include "speech/TestovaciMotor.h"
#include "speech/ZivyPrepis.h"
#include "Signaly.h"

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <string>

namespace tyrka {
namespace {

using test::pridejTicho;
using test::pridejTon;

// ---- filter ----------------------------------------------------------------------------------------------

float amplitudaPoDecimaci(double hz) {
  std::vector<float> v;
  pridejTon(v, 0.5, hz, 1.0f, 48000);
  const auto& t = ZivyPrepis::filtr();
  float nejvic = 0;
  // Output sample k weighs 48 inputs starting at 3k, which turns 48 kHz into 16 kHz. The input's
  // peak is 1, so the largest output is the filter's gain at that frequency. The bound keeps the
  // last window inside the 24,000 samples: k ends at 7984.
  for (std::size_t k = 100; 3 * k + 48 <= v.size(); ++k) {
    float a = 0;
    for (std::size_t j = 0; j < 48; ++j) a += v[3 * k + j] * t[j];
    nejvic = std::max(nejvic, std::fabs(a));
  }
  return nejvic;
}

TEST(UsekyPrepisu, FiltrPropustiRecAPotlaciCoBySeZrcadlilo) {
  const auto& t = ZivyPrepis::filtr();
  for (std::size_t i = 0; i < 24; ++i) EXPECT_FLOAT_EQ(t[i], t[47 - i]) << i;  // linear phase
  EXPECT_NEAR(amplitudaPoDecimaci(1000), 1.0, 0.01);    // speech passes unchanged
  EXPECT_LT(amplitudaPoDecimaci(10000), 0.01);          // would fold onto 6 kHz at 16 kHz
}

// ---- gain ------------------------------------------------------------------------------------------------

// Blocks of 1,600 samples, the first `hlasitych` with RMS `r`, the rest at a tenth of it.
std::vector<float> bloky(int celkem, int hlasitych, float r) {
  std::vector<float> v;
  for (int b = 0; b < celkem; ++b) {
    // A sine's peak is √2 times its RMS. A block of 0.1 s holds 100 whole periods of 1 kHz, so its
    // RMS comes out as r; for r = 0.01 the peak is about 0.0141.
    const float a = (b < hlasitych ? r : r / 10) * std::sqrt(2.0f);
    pridejTon(v, 0.1, 1000, a);
  }
  return v;
}

TEST(UsekyPrepisu, ZesileniTabulka) {
  struct Pripad {
    const char* nazev;
    std::vector<float> vzorky;
    float cekam;
  };
  // One sample short of a full 1,600-sample block, so there is no level to measure and the gain
  // stays 1.
  std::vector<float> kratke(1599, 0.5f);
  const Pripad pripady[] = {
      {"1 599 vzorků", kratke, 1.0f},
      {"digitální ticho", std::vector<float>(48000, 0.0f), 1.0f},
      {"řeč, nejhlasitějších 30 % má RMS 0,01", bloky(20, 6, 0.01f), 5.0f},
      {"hlasitá nahrávka RMS 0,5: 0,3, ne 0,1", bloky(20, 20, 0.5f), 0.3f},
      {"šepot RMS 0,002: 16, ne 25", bloky(20, 20, 0.002f), 16.0f},
  };
  // The expected gains match 0.05 divided by the RMS, held between 0.3 and 16: 0.05 / 0.01 = 5,
  // 0.05 / 0.5 = 0.1 is raised to 0.3, and 0.05 / 0.002 = 25 is lowered to 16.
  for (const auto& p : pripady) EXPECT_NEAR(ZivyPrepis::zesileni(p.vzorky), p.cekam, p.cekam * 0.01f) << p.nazev;
}

// ---- segmentation ----------------------------------------------------------------------------------------

// Speech-like noise at `s` seconds with a quiet dip of 300 ms centred at each of `dira_s`.
std::vector<float> recSDirami(double s, std::vector<double> dira_s) {
  std::vector<float> v;
  pridejTon(v, s, 300, 0.3f);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] *= 1.0f + 0.3f * static_cast<float>(std::sin(i * 0.0007));
  for (double d : dira_s) {
    // The dip covers 4,800 samples around its centre: for d = 17 it starts at 269600 and its
    // middle is 272000, the cut the tests expect. A centre must be at least 0.15 s, or the start
    // would be negative.
    const auto st = static_cast<std::size_t>(std::llround((d - 0.15) * 16000));
    for (std::size_t i = st; i < st + 4800 && i < v.size(); ++i) v[i] = 0.0f;
  }
  return v;
}

TEST(UsekyPrepisu, RozdelTabulka) {
  struct Pripad {
    const char* nazev;
    std::vector<float> vzorky;
    bool posledni;
    std::vector<Usek> cekam;
  };
  // The flag says whether more audio may follow. If it is the end, up to 320,000 samples stay in
  // one piece. If not, 0.9 s yields nothing yet, and 12 s is cut within its last 8 s: the dip at 2
  // s lies too early, so the one at 9 s gives 144000.
  const Pripad pripady[] = {
      {"prázdný vstup", {}, true, {}},
      {"přesně 320 000 vzorků naposledy: jeden úsek", std::vector<float>(320000, 0.1f), true, {{0, 320000}}},
      {"řez v nejtišších 300 ms mezi 15 a 20 s", recSDirami(25, {17.0}), true, {{0, 272000}, {272000, 400000}}},
      {"0,9 s uprostřed nahrávky: nic", recSDirami(0.9, {}), false, {}},
      {"12 s uprostřed: řez v nejtišším místě posledních 8 s, zbytek čeká", recSDirami(12, {2.0, 9.0}), false,
       {{0, 144000}}},
      {"12 s naposledy: celé", recSDirami(12, {9.0}), true, {{0, 192000}}},
  };
  for (const auto& p : pripady) EXPECT_EQ(ZivyPrepis::rozdel(p.vzorky, p.posledni), p.cekam) << p.nazev;
}

TEST(UsekyPrepisu, RozdelBezTichaRezeNejpozdejiVeDvacetiSekundach) {
  // 320,001 equal samples: every window is equally quiet, the earliest wins.
  const std::vector<float> v(320001, 0.1f);
  const auto u = ZivyPrepis::rozdel(v, true);
  ASSERT_EQ(u.size(), 2u);
  EXPECT_GE(u[0].do_, 240001);
  EXPECT_LE(u[0].do_, 320000);
  // The search starts at 15 s and the cut falls in the middle of the winning 4,800-sample window,
  // hence the extra 2400.
  EXPECT_EQ(u[0].do_, 240000 + 2400);
  EXPECT_EQ(u[1], (Usek{u[0].do_, 320001}));
}

TEST(UsekyPrepisu, PadesatSekundReciDavaUsekyMeziPatnactiADvacetiSekundami) {
  // The first search covers 15 to 20 s, where 16.5 and 19 are equally quiet and the earlier wins;
  // the dip at 8 s is out of reach. The next search, 31.5 to 36.5 s, finds 33. The remaining 17 s
  // need no further cut when the recording has ended.
  const auto v = recSDirami(50, {8.0, 16.5, 19.0, 33.0, 45.0});
  for (bool posledni : {true, false}) {
    const auto useky = ZivyPrepis::rozdel(v, posledni);
    ASSERT_GE(useky.size(), 2u);
    int64_t b = 0;
    for (std::size_t i = 0; i < useky.size(); ++i) {
      // Each segment starts where the previous one ended, so no sample is lost or sent twice.
      EXPECT_EQ(useky[i].od, b);
      const int64_t d = useky[i].do_ - useky[i].od;
      if (i + 1 < useky.size()) {
        EXPECT_GT(d, 240000) << i;
        EXPECT_LE(d, 320000) << i;
      }
      b = useky[i].do_;
    }
    // The dips are where the cuts fall.
    EXPECT_EQ(useky[0].do_, 16.5 * 16000);
    EXPECT_EQ(useky[1].do_, 33 * 16000);
    if (posledni) EXPECT_EQ(useky.back().do_, 800000);
    else EXPECT_EQ(useky.back().do_, 45 * 16000);  // the tail's quietest point in its last 8 s
  }
}

TEST(UsekyPrepisu, TichoTabulka) {
  const auto v = recSDirami(10, {3.0, 7.0});
  struct Pripad {
    const char* nazev;
    Usek rozsah;
    int64_t cekam;
  };
  // The result is the middle of the quietest window. The range 0 to 4000 is shorter than the
  // 4,800-sample window, so its end is returned. The last range is first limited to the 160,000
  // samples present, leaving 2,000, again too few.
  const Pripad pripady[] = {
      {"celé: první z rovnocenných děr", {0, 160000}, 48000},
      {"jen druhá polovina", {80000, 160000}, 112000},
      {"okno se nevejde: konec rozsahu", {0, 4000}, 4000},
      {"konec za délkou: omezen délkou", {158000, 200000}, 160000},
  };
  for (const auto& p : pripady)
    EXPECT_EQ(ZivyPrepis::ticho(v.data(), static_cast<int64_t>(v.size()), p.rozsah), p.cekam) << p.nazev;
}

// ---- word grouping ---------------------------------------------------------------------------------------

TEST(UsekyPrepisu, SkupinySlovTabulka) {
  struct Pripad {
    const char* nazev;
    std::vector<SlovoSCasem> slova;
    std::vector<SkupinaSlov> cekam;
  };
  // A monologue of one word every 0.5 s without a pause.
  std::vector<SlovoSCasem> monolog;
  // Word i ends at i * 0.5 + 0.4. Word 49 brings the span to 24.9 s and word 50 to 25.4 s, so the
  // first group closes with 51 words and 9 are left.
  for (int i = 0; i < 60; ++i) monolog.push_back({"slovo", i * 0.5, i * 0.5 + 0.4});
  std::vector<SlovoSCasem> otazka;
  // The full stop ends at 5.9 s, before the group is 10 s long, and does not close it; the
  // question mark ends at 11.9 s and does.
  for (int i = 0; i < 12; ++i) otazka.push_back({i == 11 ? "že?" : (i == 5 ? "tak." : "a"), i * 1.0, i * 1.0 + 0.9});
  otazka.push_back({"dál", 12.0, 12.5});
  std::string prvnich51 = "slovo";
  for (int i = 1; i < 51; ++i) prvnich51 += " slovo";
  std::string dalsich9 = "slovo";
  for (int i = 1; i < 9; ++i) dalsich9 += " slovo";
  const Pripad pripady[] = {
      {"prázdné", {}, {}},
      {"pauza 1,6 s dělí", {{"ahoj", 0.0, 0.4}, {"jak", 0.5, 0.9}, {"se máš", 2.5, 3.0}},
       {{0.0, 0.9, "ahoj jak"}, {2.5, 3.0, "se máš"}}},
      {"pauza přesně 1 s nedělí", {{"a", 0.0, 1.0}, {"b", 2.0, 2.5}}, {{0.0, 2.5, "a b"}}},
      {"konec věty před 10 s skupinu neukončí, otazník ve 12 s ano", otazka,
       {{0.0, 11.9, "a a a a a tak. a a a a a že?"}, {12.0, 12.5, "dál"}}},
      {"monolog se uzavře, když rozpětí dosáhne 25 s", monolog,
       {{0.0, 50 * 0.5 + 0.4, prvnich51}, {51 * 0.5, 59 * 0.5 + 0.4, dalsich9}}},
  };
  for (const auto& p : pripady) EXPECT_EQ(ZivyPrepis::skupinySlov(p.slova), p.cekam) << p.nazev;
}

// ---- one segment ------------------------------------------------------------------------------------------

// An engine that notes what it was given and answers what the test says.
class ZapisujiciMotor final : public MotorZarizeni {
 public:
  PrepisSCasy odpoved;
  std::vector<std::size_t> delky;
  PrepisSCasy prepis(const std::vector<float>& v) override {
    delky.push_back(v.size());
    return odpoved;
  }
};

class PrepisUseku : public ::testing::Test {
 protected:
  void SetUp() override {
    Prepisovac::Zavislosti z;
    // Reads the motor member when called, not when the fixture is set up, so a test can put in
    // another engine before its first transcription.
    z.nactiZarizeni = [this] { return motor; };
    prepisovac = std::make_shared<Prepisovac>(z);
    sys::nastavLogSink([this](std::string_view r) {
      std::lock_guard l(m);
      log += r;
    });
  }
  void TearDown() override { sys::nastavLogSink({}); }
  std::shared_ptr<Prepisovac> prepisovac;
  std::shared_ptr<MotorZarizeni> motor = std::make_shared<ZapisujiciMotor>();
  // Valid only while motor is still the ZapisujiciMotor made by the fixture; a test that replaces
  // the engine must not call it.
  ZapisujiciMotor& zapis() { return static_cast<ZapisujiciMotor&>(*motor); }
  std::mutex m;
  std::string log;
};

TEST_F(PrepisUseku, KratkyUsekDoplnenNaSekunduACasyOdZacatkuUseku) {
  // 6,400 samples are 0.4 s, so the engine receives 16,000 after padding. The two words form one
  // phrase, timed by its first word at 0.1 s.
  zapis().odpoved = {"ahoj světe", {{"ahoj", 0.1, 0.2}, {"světe", 0.25, 0.38}}};
  const auto r = ZivyPrepis::prepis(std::vector<float>(6400, 0.1f), prepisovac.get());
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, (std::vector<VysledekUseku>{{0.1, "ahoj světe"}}));
  EXPECT_EQ(zapis().delky, std::vector<std::size_t>{16000});
}

TEST_F(PrepisUseku, TextBezCasuSlovJedenVysledekNaZacatku) {
  zapis().odpoved = {"  dobrý den \n", {}};
  EXPECT_EQ(ZivyPrepis::prepis(std::vector<float>(32000), prepisovac.get()), (std::vector<VysledekUseku>{{0.0, "dobrý den"}}));
  // Empty text is a successful result with no phrases, distinct from the missing value an engine
  // failure returns.
  zapis().odpoved = {"", {}};
  EXPECT_EQ(ZivyPrepis::prepis(std::vector<float>(32000), prepisovac.get()), std::vector<VysledekUseku>{});
}

TEST_F(PrepisUseku, SelhaniMotoruNicAZapisDoLogu) {
  motor = std::make_shared<TestovaciMotor>(true);
  EXPECT_FALSE(ZivyPrepis::prepis(std::vector<float>(32000), prepisovac.get()));
  EXPECT_NE(log.find("živý přepis: Parakeet selhal (testovací motor selhal)"), std::string::npos) << log;
  EXPECT_FALSE(ZivyPrepis::prepis(std::vector<float>(32000), nullptr));  // no engine owner
}

TEST(TestovaciMotor, KazdyUsekZvukuJeSlovoSeSvouFrekvenci) {
  std::vector<float> v;
  pridejTicho(v, 0.5);
  pridejTon(v, 1.0, 440, 0.3f);
  pridejTicho(v, 0.5);
  pridejTon(v, 0.5, 880, 0.3f);
  const auto r = TestovaciMotor().prepis(v);
  EXPECT_EQ(r.text, "tón440 tón880");
  ASSERT_EQ(r.slova.size(), 2u);
  EXPECT_NEAR(r.slova[0].zacatek_s, 0.5, 0.001);
  EXPECT_NEAR(r.slova[0].konec_s, 1.5, 0.001);
  // 0.5 s of silence, 1 s of tone and another 0.5 s of silence put the second word at 2.0 s.
  EXPECT_NEAR(r.slova[1].zacatek_s, 2.0, 0.001);
}

}  // namespace
}  // namespace tyrka
