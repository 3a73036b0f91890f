// The video audio side file: extraction with timing, loudness, summing, making, the cleaning mark.

#include "video/ZvukVidea.h"
#include "platform/sys/Vlakna.h"

#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <cmath>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "support/LogZachyt.h"
#include "support/Signal.h"
#include "platform/media/CteckaZvuku.h"
#include "platform/media/ZapisFilmu.h"
#include "platform/sys/DocasnaSlozka.h"
#include "platform/sys/Xattr.h"
#include "selftest/ZvukoveTesty.h"
#include "support/Cekani.h"
#include "support/DocasnyDomov.h"
#include "support/MediaFixtury.h"
#include "support/Prikaz.h"

namespace tyrka {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::vector<float> nacti(const fs::path& p) {
  media::VolbyCteniZvuku v;
  v.frekvence_hz = 48000;
  v.kanaly = 1;
  return media::nactiZvuk(p, v);
}

std::string obsah(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class ZvukVideaTest : public test::DocasnyDomovFixture {
 protected:
  // What the side file hands to the cleaning queue.
  struct Zadost {
    fs::path film;
    bool prednost = false;
    bool operator==(const Zadost&) const = default;
  };
  void TearDown() override { ZvukVidea::nahradAtributy({}); }
  std::vector<Zadost> zadosti() {
    std::lock_guard z(zamek_);
    return zadosti_;
  }
  void vymazZadosti() {
    std::lock_guard z(zamek_);
    zadosti_.clear();
  }

  // A screen video: 5 s of picture, the computer sound (440 Hz, 0.3) from 0 s and the microphone
  // (220 Hz, 0.05) from 2 s, as two AAC tracks.
  fs::path video(const std::string& jmeno = "2025-03-01_10-00-00.mov") {
    const fs::path f = domov.tmp() / jmeno;
    test::spustPrikaz({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=d=5:s=160x120:r=10", "-f", "lavfi", "-i",
                       "sine=f=440:d=5:r=48000", "-itsoffset", "2", "-f", "lavfi", "-i", "sine=f=220:d=3:r=48000",
                       "-map", "0", "-map", "1", "-map", "2", "-filter:a:0", "volume=2.4", "-filter:a:1", "volume=0.4",
                       "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac", "-ac", "1", "-y", f.string()});
    return f;
  }
  static void casZmeny(const fs::path& p, std::chrono::seconds pred) {
    fs::last_write_time(p, fs::file_time_type::clock::now() - pred);
  }

 private:
  std::mutex zamek_;
  std::vector<Zadost> zadosti_;  // guarded by zamek_

 protected:
  ZvukVidea::Priprava priprava{[this](const fs::path& film, bool prednost) {
                                 std::lock_guard z(zamek_);
                                 zadosti_.push_back({film, prednost});
                               },
                               ulohy_};

 private:
  // Declared last, so destroyed first: the makings end before anything they use goes.
  sys::Vlakna ulohy_{"test"};
};

TEST_F(ZvukVideaTest, SideFileNameIsTheMoviePathWithAnExtension) {
  EXPECT_EQ(ZvukVidea::soubor("/x/videa/2025-03-01_10-00-00.mov"), fs::path("/x/videa/2025-03-01_10-00-00.mov.zvuk.m4a"));
}

// A movie as the recorder writes it: the computer sound from 0 s, the microphone from 2 s.
TEST_F(ZvukVideaTest, TrackStartingLaterExtractsWithLeadingZeros) {
  const fs::path f = domov.tmp() / "pozdeji.mov";
  {
    media::ZapisFilmu w(f, {});
    auto* sys = w.pridejZvuk({});
    auto* mik = w.pridejZvuk({});
    ASSERT_TRUE(sys && mik && w.zacni());
    w.zacniRelaci(std::chrono::seconds(100));
    std::vector<float> a(4800), b(4800);
    for (int k = 0; k < 50; ++k) {
      for (int i = 0; i < 4800; ++i) {
        const double t = (k * 4800 + i) / 48000.0;
        a[static_cast<size_t>(i)] = static_cast<float>(0.3 * std::sin(2 * M_PI * 440 * t));
        b[static_cast<size_t>(i)] = static_cast<float>(0.3 * std::sin(2 * M_PI * 220 * t));
      }
      const auto cas = std::chrono::seconds(100) + std::chrono::milliseconds(100 * k);
      while (!sys->pripravenNaData()) std::this_thread::sleep_for(1ms);
      sys->pripoj(media::ZvukovyBlok::monoFloat(a, 48000, cas));
      if (k < 30) {
        while (!mik->pripravenNaData()) std::this_thread::sleep_for(1ms);
        mik->pripoj(media::ZvukovyBlok::monoFloat(b, 48000, cas + 2s));
      }
    }
    ASSERT_TRUE(w.dokonci());
  }
  const fs::path cil = domov.tmp() / "stopa1.caf";
  ASSERT_TRUE(ZvukVidea::vytahni(f, 1, cil));
  const auto info = test::ffprobe(cil);
  EXPECT_EQ(info.zvuk()->kodek, "pcm_f32le");
  EXPECT_EQ(info.zvuk()->vzorkovaciFrekvence_hz, 48000);
  EXPECT_EQ(info.zvuk()->kanaly, 1);
  const auto x = nacti(cil);
  size_t nul = 0;
  while (nul < x.size() && std::fabs(x[nul]) < 1e-4f) ++nul;
  // The late track is encoded from the picture's start with silence before the sound; the AAC coder's
  // pre-echo may reach a little ahead of the onset, never more than one frame.
  EXPECT_NEAR(static_cast<double>(nul), 96000.0, 1024.0);
  EXPECT_NEAR(x.size() / 48000.0, 5.0, 0.01);
  EXPECT_NEAR(test::frekvenceUseku(x, 2.5, 4.5), 220, 5);

  // The first track starts at zero.
  ASSERT_TRUE(ZvukVidea::vytahni(f, 0, domov.tmp() / "stopa0.caf"));
  const auto y = nacti(domov.tmp() / "stopa0.caf");
  EXPECT_NEAR(test::rmsUseku(y, 0.0, 0.5), 0.3 / std::sqrt(2.0), 0.02);
  EXPECT_NEAR(y.size() / 48000.0, 5.0, 0.01);
}

TEST_F(ZvukVideaTest, ExtractionFailsWithoutSamples) {
  const fs::path f = video();
  EXPECT_FALSE(ZvukVidea::vytahni(f, 2, domov.tmp() / "nic.caf"));  // no third audio track
  EXPECT_FALSE(fs::exists(domov.tmp() / "nic.caf"));
  EXPECT_FALSE(ZvukVidea::vytahni(domov.tmp() / "neni.mov", 0, domov.tmp() / "nic.caf"));
  const fs::path kratke = test::udelejTicho(domov.tmp(), "prazdne.wav", {.delka_s = 0.0});
  EXPECT_FALSE(ZvukVidea::vytahni(kratke, 0, domov.tmp() / "nic.caf"));
}

TEST_F(ZvukVideaTest, DamagedTrackIsAnErrorEvenAfterSamplesWereRead) {
  const fs::path f = test::udelejTon(domov.tmp(), "poskozeny.m4a", {.delka_s = 5.0, .amplituda = 0.2, .kodek = "aac"});
  test::poskodStred(f);
  EXPECT_FALSE(ZvukVidea::vytahni(f, 0, domov.tmp() / "stopa.caf"));
  EXPECT_FALSE(fs::exists(domov.tmp() / "stopa.caf"));
  EXPECT_EQ(ZvukVidea::hlasitost(f), -91.0f);
  const fs::path dobry = test::udelejTon(domov.tmp(), "dobry.wav");
  EXPECT_FALSE(ZvukVidea::smichej({dobry, f}, domov.tmp() / "soucet.m4a"));
  EXPECT_FALSE(fs::exists(domov.tmp() / "soucet.m4a"));
}

TEST_F(ZvukVideaTest, LoudnessOfFullScaleSineAndSilence) {
  const fs::path sinus = test::udelejTon(domov.tmp(), "sinus.wav", {.delka_s = 1.0, .amplituda = 1.0, .kodek = "pcm_f32le"});
  EXPECT_NEAR(ZvukVidea::hlasitost(sinus), -3.01f, 0.05f);
  EXPECT_EQ(ZvukVidea::hlasitost(test::udelejTicho(domov.tmp(), "ticho.wav")), -91.0f);
  EXPECT_EQ(ZvukVidea::hlasitost(domov.tmp() / "neni.wav"), -91.0f);
}

TEST_F(ZvukVideaTest, SumsMonoFilesToTheLongestLength) {
  const fs::path a = test::udelejTon(domov.tmp(), "a.wav", {.frekvence_hz = 440, .delka_s = 1.0, .amplituda = 0.2, .kodek = "pcm_f32le"});
  const fs::path b = test::udelejTon(domov.tmp(), "b.wav", {.frekvence_hz = 440, .delka_s = 2.0, .amplituda = 0.2, .kodek = "pcm_f32le"});
  const fs::path cil = domov.tmp() / "soucet.m4a";
  ASSERT_TRUE(ZvukVidea::smichej({a, b}, cil));
  const auto info = test::ffprobe(cil);
  EXPECT_EQ(info.zvuk()->kodek, "aac");
  EXPECT_EQ(info.zvuk()->kanaly, 1);
  EXPECT_EQ(info.zvuk()->vzorkovaciFrekvence_hz, 48000);
  const auto x = nacti(cil);
  EXPECT_NEAR(x.size() / 48000.0, 2.0, 0.01);
  EXPECT_NEAR(test::rmsUseku(x, 0.2, 0.8), 0.4 / std::sqrt(2.0), 0.01);  // in phase: amplitudes add
  EXPECT_NEAR(test::rmsUseku(x, 1.2, 1.8), 0.2 / std::sqrt(2.0), 0.01);
}

TEST_F(ZvukVideaTest, SummedFileHasNinetySixKilobits) {
  const fs::path sum = domov.tmp() / "sum.wav";
  test::spustPrikaz({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "anoisesrc=r=48000:d=3:a=0.2", "-c:a", "pcm_f32le",
                     "-y", sum.string()});
  const fs::path cil = domov.tmp() / "sum.m4a";
  ASSERT_TRUE(ZvukVidea::smichej({sum}, cil));
  const auto info = test::ffprobe(cil);
  EXPECT_NEAR(std::stod(info.json["streams"][0].value("bit_rate", "0")), 96000, 12000);
}

TEST_F(ZvukVideaTest, SumGoesThroughTheSoftLimiter) {
  const fs::path a = test::udelejTon(domov.tmp(), "a.wav", {.delka_s = 1.0, .amplituda = 0.8, .kodek = "pcm_f32le"});
  const fs::path cil = domov.tmp() / "hlasity.m4a";
  ASSERT_TRUE(ZvukVidea::smichej({a, a}, cil));
  const auto x = nacti(cil);
  // 1.6 peaks become 0.9 + 0.1·tanh(7) ≈ 1.0; the encoder's ripple stays close to it.
  EXPECT_LT(test::spicka(x), 1.05f);
  EXPECT_GT(test::spicka(x), 0.95f);
}

TEST_F(ZvukVideaTest, SummingRefusesWhatItCannotMix) {
  const fs::path cil = domov.tmp() / "x.m4a";
  EXPECT_FALSE(ZvukVidea::smichej({}, cil));
  const fs::path mono = test::udelejTon(domov.tmp(), "m.wav");
  EXPECT_FALSE(ZvukVidea::smichej({mono, domov.tmp() / "neni.wav"}, cil));
  const fs::path stereo = test::udelejTon(domov.tmp(), "s.wav", {.kanaly = 2});
  EXPECT_FALSE(ZvukVidea::smichej({stereo, mono}, cil));
  EXPECT_FALSE(fs::exists(cil));
}

TEST_F(ZvukVideaTest, MakesTheLevelledSideFile) {
  const fs::path f = video();
  const auto v = ZvukVidea::vytvor(f);
  ASSERT_TRUE(v);
  ASSERT_EQ(v->stopy.size(), 2u);
  ASSERT_EQ(v->zesileno.size(), 2u);
  EXPECT_NEAR(v->stopy[0], 20 * std::log10(0.3 / std::sqrt(2.0)), 0.5);
  // The microphone track is silent for its first 2 s: measured over 5 s it is 2.2 dB quieter.
  EXPECT_NEAR(v->stopy[1], 20 * std::log10(0.05 / std::sqrt(2.0)) + 10 * std::log10(3.0 / 5.0), 0.5);
  EXPECT_LT(v->zesileno[0], 0.0f);
  EXPECT_GT(v->zesileno[1], 10.0f);
  const fs::path vedlejsi = ZvukVidea::soubor(f);
  ASSERT_TRUE(fs::exists(vedlejsi));
  EXPECT_EQ(ZvukVidea::hotovy(f), vedlejsi);
  const auto info = test::ffprobe(vedlejsi);
  EXPECT_EQ(info.zvuk()->kodek, "aac");
  EXPECT_EQ(info.zvuk()->kanaly, 1);
  EXPECT_EQ(info.zvuk()->vzorkovaciFrekvence_hz, 48000);
  EXPECT_NEAR(info.delka_s, 5.0, 0.05);
  EXPECT_NEAR(v->vysledek, ZvukVidea::hlasitost(vedlejsi), 0.01);
  // No temporary files are left: neither beside the movie nor in the temporary folder.
  for (const auto& e : fs::recursive_directory_iterator(domov.tmp())) {
    const std::string jmeno = e.path().filename().string();
    EXPECT_EQ(jmeno.find(".tmp"), std::string::npos) << jmeno;
    EXPECT_EQ(jmeno.find("zrm-zvuk-videa-"), std::string::npos) << jmeno;
  }
  EXPECT_EQ(v->popis().rfind("stopy ", 0), 0u);
  EXPECT_NE(v->popis().find(" dB, výsledek "), std::string::npos);
}

TEST_F(ZvukVideaTest, FailedMakingKeepsTheEarlierSideFile) {
  const fs::path f = domov.tmp() / "bez-zvuku.mov";
  test::udelejVideo(domov.tmp(), "bez-zvuku.mov", {.delka_s = 1.0, .zvuk = false});
  std::ofstream(ZvukVidea::soubor(f)) << "stary zvuk";
  EXPECT_FALSE(ZvukVidea::vytvor(f));
  EXPECT_EQ(obsah(ZvukVidea::soubor(f)), "stary zvuk");
}

TEST_F(ZvukVideaTest, PopisFormatsEveryValue) {
  ZvukVidea::Vysledek v{{-20.06f, -30.0f}, -14.24f, {3.4f, 0.0f}};
  EXPECT_EQ(v.popis(), "stopy -20.1 / -30.0 dB, výsledek -14.2 dB, zesíleno +3 / +0 dB");
}

TEST_F(ZvukVideaTest, CurrentSideFileIsNotOlderThanTheMovie) {
  const fs::path f = domov.tmp() / "film.mov";
  std::ofstream(f) << "x";
  EXPECT_FALSE(ZvukVidea::hotovy(f));
  std::ofstream(ZvukVidea::soubor(f)) << "y";
  casZmeny(f, 10s);
  EXPECT_EQ(ZvukVidea::hotovy(f), ZvukVidea::soubor(f));
  casZmeny(ZvukVidea::soubor(f), 20s);
  EXPECT_FALSE(ZvukVidea::hotovy(f));
}

TEST_F(ZvukVideaTest, CleaningMarkValues) {
  const fs::path f = domov.tmp() / "film.mov";
  std::ofstream(f) << "x";
  EXPECT_FALSE(ZvukVidea::vycisteny(f));
  ZvukVidea::oznacCisteni(f, "1");  // no side file yet: stays unmarked without notice
  EXPECT_FALSE(ZvukVidea::hodnotaCisteni(f));
  std::ofstream(ZvukVidea::soubor(f)) << "y";
  EXPECT_FALSE(ZvukVidea::hodnotaCisteni(f));

  ZvukVidea::oznacCisteni(f, "1");
  EXPECT_EQ(ZvukVidea::hodnotaCisteni(f), "1");
  EXPECT_TRUE(ZvukVidea::vycisteny(f));
  // On the side file, in the user namespace, without a terminating zero; never on the movie.
  char hodnota[16] = {};
  EXPECT_EQ(getxattr(ZvukVidea::soubor(f).c_str(), "user.cz.zubrovnik.cisteni", hodnota, sizeof hodnota), 1);
  EXPECT_LT(getxattr(f.c_str(), "user.cz.zubrovnik.cisteni", hodnota, sizeof hodnota), 0);

  ZvukVidea::oznacCisteni(f, "chyba");
  EXPECT_EQ(ZvukVidea::hodnotaCisteni(f), "chyba");
  EXPECT_TRUE(ZvukVidea::vycisteny(f));

  ZvukVidea::oznacCisteni(f, std::string_view("ab\0cd", 5));
  EXPECT_EQ(ZvukVidea::hodnotaCisteni(f), "ab");

  ZvukVidea::oznacCisteni(f, "0123456789abcdef");  // 16 bytes: too long to read, still a mark
  EXPECT_FALSE(ZvukVidea::hodnotaCisteni(f));
  EXPECT_TRUE(ZvukVidea::vycisteny(f));
}

// Where the file system refuses user attributes the mark lives in a hidden file beside the side file,
// so a cleaned video is not queued for cleaning again; a side file made anew drops it.
TEST_F(ZvukVideaTest, MarkFallsBackToASideFileWhereAttributesAreRefused) {
  int zapisu = 0;
  ZvukVidea::nahradAtributy({[&](const fs::path&, std::string_view, std::string_view) {
                               ++zapisu;
                               throw sys::XattrNepodporovano("Operation not supported");
                             },
                             [](const fs::path&, std::string_view) -> std::optional<std::string> {
                               throw sys::XattrNepodporovano("Operation not supported");
                             }});
  const fs::path f = video();
  casZmeny(f, 200s);
  ASSERT_TRUE(ZvukVidea::vytvor(f));
  ZvukVidea::oznacCisteni(f, "1");
  EXPECT_EQ(zapisu, 1);
  EXPECT_EQ(ZvukVidea::hodnotaCisteni(f), "1");
  EXPECT_TRUE(ZvukVidea::vycisteny(f));
  priprava.priprav(f);
  EXPECT_TRUE(zadosti().empty());

  ASSERT_TRUE(ZvukVidea::vytvor(f));
  EXPECT_FALSE(ZvukVidea::vycisteny(f));
}

TEST_F(ZvukVideaTest, PrepareWaitsForACompleteMovie) {
  test::LogZachyt log;
  const fs::path f = video();
  casZmeny(f, 100s);
  priprava.priprav(f);
  EXPECT_FALSE(priprava.rozpracovano(f));
  std::this_thread::sleep_for(200ms);  // a look of a while: nothing may be made for an unfinished video
  EXPECT_FALSE(fs::exists(ZvukVidea::soubor(f)));

  // The finished marker makes it complete: one making for two quick calls, then queued with priority.
  std::ofstream(domov.tmp() / "2025-03-01_10-00-00.mov.hotovo");
  priprava.priprav(f);
  priprava.priprav(f);
  ASSERT_TRUE(test::pockejNa([&] { return !priprava.rozpracovano(f); }, 60s));
  ASSERT_TRUE(test::pockejNa([&] { return !zadosti().empty(); }, 5s));
  EXPECT_EQ(zadosti(),
            (std::vector<Zadost>{{f, true}}));
  int radku = 0;
  for (const auto& r : log.radky()) {
    if (r.rfind("video 2025-03-01_10-00-00.mov: vyrovnaný zvuk pro Knihovnu za ", 0) == 0) ++radku;
  }
  EXPECT_EQ(radku, 1);

  // A current, uncleaned side file is queued again without priority; a cleaned one is not.
  vymazZadosti();
  priprava.priprav(f);
  EXPECT_EQ(zadosti(),
            (std::vector<Zadost>{{f, false}}));
  vymazZadosti();
  ZvukVidea::oznacCisteni(f, "1");
  priprava.priprav(f);
  EXPECT_TRUE(zadosti().empty());
}

TEST_F(ZvukVideaTest, PrepareAfterQuietTimeAndFailureIsLogged) {
  test::LogZachyt log;
  const fs::path f = domov.tmp() / "bez-zvuku.mov";
  test::udelejVideo(domov.tmp(), "bez-zvuku.mov", {.delka_s = 1.0, .zvuk = false});
  casZmeny(f, 121s);
  priprava.priprav(f);
  ASSERT_TRUE(test::pockejNa([&] {
    for (const auto& r : log.radky()) {
      if (r == "video bez-zvuku.mov: vyrovnaný zvuk se nepovedl, Knihovna hraje původní") return true;
    }
    return false;
  }, 30s));
  EXPECT_TRUE(test::pockejNa([&] { return !priprava.rozpracovano(f); }, 5s));
  EXPECT_TRUE(zadosti().empty());
}

// The program quits while a long movie's side file is being made: the making ends within a block of the step it
// is in, counts as neither made nor failed, leaves no temporary file and keeps the earlier side file; the next
// launch makes it.
TEST_F(ZvukVideaTest, StopDuringTheMakingKeepsTheEarlierSideFile) {
  const fs::path f = domov.tmp() / "dlouhe.mov";
  // Two minutes of noise in a PCM track: quick to make, seconds of levelling and encoding to stop.
  test::spustPrikaz({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "anoisesrc=r=48000:d=120:a=0.1", "-c:a",
                     "pcm_s16le", "-y", f.string()});
  std::ofstream(f.string() + ".hotovo");
  const fs::path vedlejsi = ZvukVidea::soubor(f);
  std::ofstream(vedlejsi) << "stary zvuk";
  casZmeny(vedlejsi, 300s);  // older than the movie: to be made anew
  ZvukVidea::oznacCisteni(f, "1");

  // A work file of the making, once it exists (each is renamed into place complete).
  const auto pracovni = [](const std::string& jmeno) {
    std::error_code chyba;
    for (const auto& e : fs::directory_iterator(sys::docasnaSlozka(), chyba)) {
      if (e.path().filename().string().rfind("zrm-zvuk-videa-", 0) == 0 && fs::exists(e.path() / jmeno, chyba)) return true;
    }
    return false;
  };
  struct Sestava {
    std::vector<bool> zadosti;  // the priority of each hand-over to the cleaning queue
    std::mutex zamek;
    ZvukVidea::Priprava priprava{[this](const fs::path&, bool prednost) {
                                   std::lock_guard z(zamek);
                                   zadosti.push_back(prednost);
                                 },
                                 ulohy};
    sys::Vlakna ulohy{"test"};  // last: the making ends before the rest goes
  };

  // The stop comes while the extracted track is measured and levelled, then while the levelled one is summed.
  for (const std::string krok : {"stopa0.caf", "stopa0-vyrovnana.caf"}) {
    SCOPED_TRACE(krok);
    test::LogZachyt log;
    Sestava s;
    s.priprava.priprav(f);
    ASSERT_TRUE(test::pockejNa([&] { return pracovni(krok); }, 120s));
    s.ulohy.zastavPrijem();
    s.ulohy.pozadejZastaveni();
    ASSERT_TRUE(s.ulohy.pockej(std::chrono::steady_clock::now() + 30s)) << "the making did not stop";

    EXPECT_TRUE(obsah(vedlejsi) == "stary zvuk") << "the earlier side file was replaced";
    EXPECT_EQ(ZvukVidea::hodnotaCisteni(f), "1");
    EXPECT_FALSE(ZvukVidea::hotovy(f));  // the next launch's catch-up makes it
    EXPECT_TRUE(s.zadosti.empty());
    EXPECT_EQ(log.pocet("video dlouhe.mov: vyrovnaný zvuk přerušen ukončením aplikace, udělá se po dalším spuštění"), 1)
        << log.text();
    EXPECT_EQ(log.pocet("nepovedl"), 0) << log.text();
    for (const auto& e : fs::recursive_directory_iterator(domov.tmp())) {
      const std::string jmeno = e.path().filename().string();
      EXPECT_EQ(jmeno.find(".tmp"), std::string::npos) << jmeno;
      EXPECT_EQ(jmeno.find("zrm-zvuk-videa-"), std::string::npos) << jmeno;
    }
  }

  // The next launch: the side file is made and handed to the cleaning queue with priority.
  Sestava s;
  s.priprava.priprav(f);
  ASSERT_TRUE(test::pockejNa([&] { return !s.priprava.rozpracovano(f); }, 120s));
  EXPECT_EQ(s.zadosti, std::vector<bool>{true});
  EXPECT_EQ(ZvukVidea::hotovy(f), vedlejsi);
  EXPECT_NEAR(test::ffprobe(vedlejsi).delka_s, 120.0, 0.1);
  EXPECT_FALSE(ZvukVidea::vycisteny(f));
}

TEST_F(ZvukVideaTest, SelfTestModeReportsEveryTrack) {
  const fs::path f = video();
  testing::internal::CaptureStdout();
  const int stav = samotest::testZvukuVidea({f.string()});
  const std::string text = testing::internal::GetCapturedStdout();
  EXPECT_EQ(stav, 0);
  EXPECT_EQ(text.rfind("OK " + ZvukVidea::soubor(f).string() + " za ", 0), 0u) << text;
  EXPECT_NE(text.find("\npuvodni stopa 0: "), std::string::npos) << text;
  EXPECT_NE(text.find("\npuvodni stopa 1: "), std::string::npos) << text;
  EXPECT_NE(text.find("\nvysledek: "), std::string::npos) << text;

  testing::internal::CaptureStdout();
  EXPECT_EQ(samotest::testZvukuVidea({(domov.tmp() / "neni.mov").string()}), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "CHYBA: vyrovnaný zvuk se nepovedl\n");
}

}  // namespace
}  // namespace tyrka
