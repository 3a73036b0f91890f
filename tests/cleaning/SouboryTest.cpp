// Reading and writing the working format: lengths known before reading and equal to what is read, one
// resampler per file with its tail flushed, exact channel means, the writer's kinds and its closed state,
// the delayed and scaled stream.

#include "PomocCisteni.h"
#include "cleaning/Chyba.h"
#include "cleaning/Ctecka.h"
#include "cleaning/Proud.h"
#include "cleaning/Zapis.h"
#include "platform/media/CteckaZvuku.h"
#include "support/MediaFixtury.h"
#include "support/Prikaz.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>

namespace tyrka::CisteniZvuku {
namespace {

namespace fs = std::filesystem;
using test::SlozkaCisteni;

using test::rms;

// A stereo tone at another rate: its length in 48 kHz samples is known before reading, the stream is
// exactly that long, and the resampler's tail reaches the last samples (they carry the tone, not zeros).
TEST(Ctecka, PrevzorkovaniDelkaAOcas) {
  struct Pripad {
    int frekvence;
    int snimku;
    int64_t delka;
  };
  SlozkaCisteni d;
  for (const auto& p : {Pripad{44100, 441000, 480000}, Pripad{22050, 22051, 48002}, Pripad{16000, 16001, 48003},
                        Pripad{8000, 7999, 47994}, Pripad{96000, 96001, 48001}, Pripad{32000, 31999, 47999}}) {
    // Left 0.4, right 0.2: the mean is a 0.3 tone.
    const auto f = d / ("ton" + std::to_string(p.frekvence) + ".wav");
    test::spustPrikaz({"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                       "aevalsrc=exprs=0.4*sin(2*PI*440*t)|0.2*sin(2*PI*440*t):s=" + std::to_string(p.frekvence),
                       "-af", "atrim=end_sample=" + std::to_string(p.snimku), "-c:a", "pcm_f32le", f.string()});
    Ctecka c(f);
    ASSERT_EQ(c.delka(), p.delka) << p.frekvence;
    std::vector<float> v(static_cast<size_t>(p.delka + 5000), 99.0f);
    c.cti(static_cast<int64_t>(v.size()), v.data());
    const double cil = 0.3 / std::sqrt(2.0);
    EXPECT_NEAR(rms(v, 4800, 4800 * 8), cil, 0.01) << p.frekvence;
    // The flushed tail: the last 0.01 s before the end still holds the whole tone.
    EXPECT_NEAR(rms(v, static_cast<size_t>(p.delka - 480), 480), cil, 0.02) << p.frekvence;
    for (size_t i = static_cast<size_t>(p.delka); i < v.size(); ++i) ASSERT_EQ(v[i], 0.0f) << p.frekvence << " @" << i;
  }
}

// At 48 kHz there is no resampler: the stream is the channels' mean, sample for sample.
TEST(Ctecka, Stereo48kJePresnyPrumer) {
  SlozkaCisteni d;
  const auto f = d / "stereo.wav";
  test::spustPrikaz({"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                     "aevalsrc=exprs=0.7*sin(2*PI*300*t)|0.3*sin(2*PI*1234*t):s=48000:d=1.3", "-c:a", "pcm_f32le",
                     f.string()});
  const auto obe = media::nactiZvuk(f, {.frekvence_hz = 0, .kanaly = 0});
  Ctecka c(f);
  ASSERT_EQ(c.delka(), 62400);
  std::vector<float> v(62400 + 20);
  // Odd portions: consecutive calls continue the stream without gaps.
  int64_t od = 0;
  for (int64_t n : {1, 999, 32768, 20000, 8642, 10}) {
    c.cti(n, v.data() + od);
    od += n;
  }
  for (size_t i = 0; i < 62400; ++i) ASSERT_EQ(v[i], (obe[2 * i] + obe[2 * i + 1]) * 0.5f) << i;
  for (size_t i = 62400; i < v.size(); ++i) EXPECT_EQ(v[i], 0.0f);
}

TEST(Ctecka, PrazdnySouborANulovePocty) {
  SlozkaCisteni d;
  const auto f = d / "prazdny.caf";
  {
    Zapis z(f, Zapis::Typ::caf);
    z.zapis(nullptr, 0);
    z.zavri();
  }
  ASSERT_TRUE(fs::exists(f));
  Ctecka c(f);
  EXPECT_EQ(c.delka(), 0);
  std::vector<float> v(100, 5.0f);
  c.cti(0, v.data());
  c.cti(-3, v.data());
  EXPECT_EQ(v[0], 5.0f);  // n ≤ 0 writes nothing
  c.cti(100, v.data());
  for (float x : v) EXPECT_EQ(x, 0.0f);
}

TEST(Ctecka, ChybejiciSouborHodiChybuOtevreni) {
  SlozkaCisteni d;
  EXPECT_ANY_THROW(Ctecka(d / "neni.wav"));
}

// A file cut off in the middle (the header promises more): the readable part, then zeros, no failure.
TEST(Ctecka, PoskozenySouborKonciPredcasneATise) {
  SlozkaCisteni d;
  std::vector<float> v(96000);
  for (size_t i = 0; i < v.size(); ++i) v[i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * 440 * i / 48000.0));
  const auto wav = d / "cely.wav";
  test::udelejTon(d.cesta(), "cely.wav", {.frekvence_hz = 440, .delka_s = 2.0, .kodek = "pcm_s16le"});
  const auto bajty = fs::file_size(wav);
  fs::copy_file(wav, d / "useknuty.wav");
  fs::resize_file(d / "useknuty.wav", bajty / 2);
  Ctecka c(d / "useknuty.wav");
  std::vector<float> ven(96000, 9.0f);
  EXPECT_NO_THROW(c.cti(96000, ven.data()));
  EXPECT_GT(rms(ven, 0, 24000), 0.3);
  for (size_t i = 50000; i < ven.size(); ++i) ASSERT_EQ(ven[i], 0.0f) << i;
}

TEST(Zapis, ZapisCteniDruhyAStareSoubory) {
  SlozkaCisteni d;
  // Noise under a tone: enough content for the AAC encoder to use its whole bit rate.
  std::vector<float> v(150000);
  std::mt19937 g(5);
  std::uniform_real_distribution<float> sum(-0.2f, 0.2f);
  for (size_t i = 0; i < v.size(); ++i)
    v[i] = 0.25f * static_cast<float>(std::sin(2 * M_PI * 1000 * i / 48000.0)) + sum(g);
  struct Pripad {
    Zapis::Typ typ;
    std::string jmeno;
    std::string kodek;
    int bitovyTok;
  };
  for (const auto& p : {Pripad{Zapis::Typ::caf, "a.caf", "pcm_f32le", 0}, Pripad{Zapis::Typ::wav, "a.wav", "pcm_s16le", 0},
                        Pripad{Zapis::Typ::aac128, "a.m4a", "aac", 128000},
                        Pripad{Zapis::Typ::aac96, "b.m4a", "aac", 96000}}) {
    const auto f = d / p.jmeno;
    {
      std::ofstream stary(f);
      stary << "starý obsah";
    }
    Zapis z(f, p.typ);
    z.zapis(v.data(), 150000);  // three writes of at most 65,536
    z.zavri();
    const auto info = test::ffprobe(f);
    ASSERT_NE(info.zvuk(), nullptr) << p.jmeno;
    EXPECT_EQ(info.zvuk()->kodek, p.kodek) << p.jmeno;
    EXPECT_EQ(info.zvuk()->vzorkovaciFrekvence_hz, 48000);
    EXPECT_EQ(info.zvuk()->kanaly, 1);
    if (p.bitovyTok) {
      const double tok = std::stod(info.json["streams"][0]["bit_rate"].get<std::string>());
      EXPECT_NEAR(tok, p.bitovyTok, p.bitovyTok * 0.15) << p.jmeno;
    }
    const auto zpet = test::nactiCele(f);
    ASSERT_EQ(zpet.size(), 150000u) << p.jmeno;
    if (p.typ == Zapis::Typ::caf) {
      EXPECT_EQ(zpet, v);
    }
    if (p.typ == Zapis::Typ::wav) {
      for (size_t i = 0; i < v.size(); ++i) ASSERT_NEAR(zpet[i], v[i], 1.0 / 32768) << i;
    }
  }
}

TEST(Zapis, PoZavreniHodiAZavreniJeJednou) {
  SlozkaCisteni d;
  Zapis z(d / "z.caf", Zapis::Typ::caf);
  const float x = 0.5f;
  z.zapis(&x, 1);
  z.zavri();
  z.zavri();  // nothing more
  try {
    z.zapis(&x, 1);
    FAIL() << "zápis po zavření prošel";
  } catch (const Chyba& e) {
    EXPECT_STREQ(e.what(), "zápis už je zavřený");
  }
  EXPECT_EQ(test::nactiCele(d / "z.caf").size(), 1u);
}

// A writer given up without closing (an error or an interruption unwinding) leaves what it wrote.
TEST(Zapis, NezavrenyZapisNechaZapsane) {
  SlozkaCisteni d;
  std::vector<float> v(48000, 0.125f);
  try {
    Zapis z(d / "cast.caf", Zapis::Typ::caf);
    z.zapis(v.data(), 48000);
    throw Preruseno();
  } catch (const Preruseno&) {
  }
  EXPECT_EQ(test::nactiCele(d / "cast.caf"), v);
}

TEST(Zapis, NejdeVytvoritHodiChybu) {
  SlozkaCisteni d;
  EXPECT_ANY_THROW(Zapis(d / "neni" / "x.caf", Zapis::Typ::caf));
}

TEST(Proud, PredstihZesileniADelka) {
  SlozkaCisteni d;
  const auto f = test::zapisCaf(d / "123.caf", {1, 2, 3});
  Proud p(f, 2.0f, 3, 5);
  std::vector<float> v(9, 7.0f);
  p.dalsi(2, v.data());
  p.dalsi(7, v.data() + 2);
  EXPECT_EQ(v, (std::vector<float>{0, 0, 0, 2, 4, 0, 0, 0, 0}));
  // A negative delay is no delay; past the file's end the stream gives zeros up to its length.
  Proud q(f, 1.0f, -4, 5);
  std::vector<float> w(6, 7.0f);
  q.dalsi(6, w.data());
  EXPECT_EQ(w, (std::vector<float>{1, 2, 3, 0, 0, 0}));
}

// The stream read ahead on its own thread gives what Proud gives, for lengths around its blocks and reads of
// any size; left in the middle, its thread stops (the test would hang otherwise).
TEST(ProudNapred, TytezVzorkyJakoProud) {
  SlozkaCisteni d;
  const int64_t B = ProudNapred::kBlok;
  std::vector<float> v(static_cast<std::size_t>(3 * B + 777));
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<float>(i % 1000) / 1000.0f - 0.5f;
  const auto f = test::zapisCaf(d / "t.caf", v);
  struct Pripad {
    int64_t predstih, zbyva, cteni;
  };
  for (const Pripad p : {Pripad{0, 0, 512}, Pripad{0, 100, 512}, Pripad{3, B, 512}, Pripad{2048, B + 1, 1000},
                         Pripad{-5, 3 * B + 777, B}, Pripad{0, 5 * B + 3, 2 * B + 1}, Pripad{B + 7, 2 * B, 333}}) {
    Proud jeden(f, 0.5f, p.predstih, p.zbyva);
    ProudNapred napred(f, 0.5f, p.predstih, p.zbyva);
    const int64_t celkem = p.zbyva + 3 * p.cteni;  // also past the stream's length
    std::vector<float> a(static_cast<std::size_t>(p.cteni)), b(a.size(), 9.0f);
    for (int64_t k = 0; k < celkem; k += p.cteni) {
      jeden.dalsi(p.cteni, a.data());
      napred.dalsi(p.cteni, b.data());
      ASSERT_EQ(a, b) << p.predstih << "/" << p.zbyva << "/" << p.cteni << " at " << k;
    }
  }
  // Left after its first block: the reader waiting for room stops with it.
  ProudNapred opustena(f, 1.0f, 0, 3 * B + 777);
  std::vector<float> x(16);
  opustena.dalsi(16, x.data());
  EXPECT_EQ(x[1], v[1]);
}

}  // namespace
}  // namespace tyrka::CisteniZvuku
