// The noise-suppression command through its command line, as the cleaning starts it: a same-named 48 kHz
// mono 16-bit WAV in the output folder, noise down by the limit, speech kept and in time, clear failures.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "platform/media/CteckaZvuku.h"
#include "platform/sys/Proces.h"
#include "support/DocasnyDomov.h"
#include "support/MediaFixtury.h"
#include "support/Prikaz.h"

namespace tyrka {
namespace {

namespace fs = std::filesystem;

fs::path nastroj() {
  const char* b = std::getenv("TYRKA_BUNDLE");
  return fs::path(b ? b : "") / "Contents" / "Helpers" / "deep-filter";
}

std::vector<float> nacti(const fs::path& p) { return media::nactiZvuk(p, {.frekvence_hz = 0, .kanaly = 0}); }

double rms(const std::vector<float>& v, double od_s, double do_s) {
  const auto a = static_cast<std::size_t>(od_s * 48000), b = std::min(v.size(), static_cast<std::size_t>(do_s * 48000));
  double s = 0;
  for (std::size_t i = a; i < b; ++i) s += double(v[i]) * v[i];
  return std::sqrt(s / double(std::max<std::size_t>(b - a, 1)));
}

double dB(double pomer) { return 20 * std::log10(pomer); }

// The lag (in samples, output behind input) at which the output matches the input best.
long nejlepsiPosun(const std::vector<float>& vstup, const std::vector<float>& vystup) {
  long nej = 0;
  double max = -1;
  for (long posun = -960; posun <= 960; posun += 8) {
    double s = 0;
    for (std::size_t i = 48000; i + 48000 < vstup.size(); i += 2) {
      const long j = static_cast<long>(i) + posun;
      s += double(vstup[i]) * vystup[static_cast<std::size_t>(j)];
    }
    if (s > max) max = s, nej = posun;
  }
  return nej;
}

class DeepFilterTest : public test::DocasnyDomovFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(nastroj())) << nastroj();
    // 2 s quiet, Czech speech, 2 s quiet; steady noise under all of it.
    const fs::path rec = test::udelejRec(domov.tmp(), "rec.wav", {.text = "Dobrý den, tohle je zkouška nahrávání."});
    test::spustPrikaz({"sox", rec.string(), "-b", "16", (domov.tmp() / "rec-pad.wav").string(), "pad", "2", "2"});
    test::spustPrikaz({"sox", "-n", "-r", "48000", "-c", "1", "-b", "16", (domov.tmp() / "sum.wav").string(), "synth",
                       "30", "whitenoise", "vol", "0.03"});
    vstup = domov.tmp() / "vstup.wav";
    test::spustPrikaz({"sox", "-m", (domov.tmp() / "rec-pad.wav").string(), (domov.tmp() / "sum.wav").string(), "-b",
                       "16", vstup.string(), "trim", "0", std::to_string(test::ffprobe(domov.tmp() / "rec-pad.wav").delka_s)});
    delka_s = test::ffprobe(vstup).delka_s;
  }

  sys::VysledekProcesu spust(std::vector<std::string> argumenty) {
    argumenty.insert(argumenty.begin(), nastroj().string());
    return sys::spust({.argumenty = argumenty, .limit = std::chrono::seconds(60)});
  }

  fs::path vstup;
  double delka_s = 0;
};

TEST_F(DeepFilterTest, VysledekStejnehoJmenaSTlumenymSumemAZachovanouReci) {
  const fs::path ven = domov.tmp() / "ven";
  fs::create_directories(ven);
  const auto v = spust({"-a", "35", "-D", "-o", ven.string(), vstup.string()});
  ASSERT_TRUE(v.uspech()) << v.chyby;

  const fs::path vysledek = ven / "vstup.wav";
  ASSERT_TRUE(fs::exists(vysledek));
  EXPECT_EQ(std::distance(fs::directory_iterator(ven), fs::directory_iterator()), 1) << "no temporary file left";
  const auto info = test::ffprobe(vysledek);
  ASSERT_NE(info.zvuk(), nullptr);
  EXPECT_EQ(info.zvuk()->kodek, "pcm_s16le");
  EXPECT_EQ(info.zvuk()->vzorkovaciFrekvence_hz, 48000);
  EXPECT_EQ(info.zvuk()->kanaly, 1);

  const auto pred = nacti(vstup), po = nacti(vysledek);
  ASSERT_EQ(po.size(), pred.size());
  // The quiet end (after the noise estimate settled): noise down by more than 20 dB.
  EXPECT_GT(dB(rms(pred, delka_s - 1.5, delka_s - 0.2) / rms(po, delka_s - 1.5, delka_s - 0.2)), 20);
  // The speech: within 3 dB of what went in, and in time with it.
  EXPECT_LT(std::abs(dB(rms(pred, 2.2, delka_s - 2.2) / rms(po, 2.2, delka_s - 2.2))), 3);
  EXPECT_LE(std::abs(nejlepsiPosun(pred, po)), 8);
}

TEST_F(DeepFilterTest, BezDJeVystupOJedenRamecPozadu) {
  const fs::path ven = domov.tmp() / "ven";
  ASSERT_TRUE(spust({"-a", "35", "-o", ven.string(), vstup.string()}).uspech());
  const long posun = nejlepsiPosun(nacti(vstup), nacti(ven / "vstup.wav"));
  EXPECT_GE(posun, 472);
  EXPECT_LE(posun, 488);
}

TEST_F(DeepFilterTest, LimitUtlumuOmeziPotlaceni) {
  const fs::path ven = domov.tmp() / "ven";
  ASSERT_TRUE(spust({"-a", "6", "-D", "-o", ven.string(), vstup.string()}).uspech());
  const auto pred = nacti(vstup), po = nacti(ven / "vstup.wav");
  const double pokles = dB(rms(pred, delka_s - 1.5, delka_s - 0.2) / rms(po, delka_s - 1.5, delka_s - 0.2));
  EXPECT_GT(pokles, 4);
  EXPECT_LT(pokles, 7.5);
}

TEST_F(DeepFilterTest, NekolikVstupuVJednomBehu) {
  const fs::path druhy = domov.tmp() / "druhy.wav";
  fs::copy_file(vstup, druhy);
  const fs::path ven = domov.tmp() / "nova" / "ven";  // a missing output folder is made
  ASSERT_TRUE(spust({"-a35", "-D", "-o", ven.string(), vstup.string(), druhy.string()}).uspech());
  EXPECT_TRUE(fs::exists(ven / "vstup.wav"));
  EXPECT_TRUE(fs::exists(ven / "druhy.wav"));
}

TEST_F(DeepFilterTest, ChybyKonciKodemSDuvodemABezVysledku) {
  const fs::path stereo = domov.tmp() / "stereo.wav";
  test::udelejTon(domov.tmp(), "stereo.wav", {.kanaly = 2, .kodek = "pcm_s16le"});
  const fs::path ven = domov.tmp() / "ven";
  struct Pripad {
    std::vector<std::string> argumenty;
    int kod;
    std::string chyba;
  };
  const std::vector<Pripad> pripady = {
      {{"-a", "35", "-D", "-o", ven.string(), (domov.tmp() / "nic.wav").string()}, 1, "nic.wav"},
      {{"-a", "35", "-D", "-o", ven.string(), stereo.string()}, 1, "jeden kanál"},
      {{"-a", "35", "-D", vstup.string()}, 2, "-o"},
      {{"-a", "35", "-D", "-o", ven.string()}, 2, "vstupní soubor"},
      {{"-a", "hodne", "-o", ven.string(), vstup.string()}, 2, "útlum"},
      {{"-x", "-o", ven.string(), vstup.string()}, 2, "-x"},
  };
  for (const auto& p : pripady) {
    const auto v = spust(p.argumenty);
    EXPECT_EQ(v.kod, p.kod) << p.chyba;
    EXPECT_NE(v.chyby.find(p.chyba), std::string::npos) << v.chyby;
    if (fs::exists(ven)) {
      EXPECT_TRUE(fs::is_empty(ven)) << p.chyba;
    }
  }
}

}  // namespace
}  // namespace tyrka
