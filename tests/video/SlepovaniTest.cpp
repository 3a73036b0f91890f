// Joining a video's parts: joins of real HEVC + AAC parts with their log lines, fall-backs and failures.

#include "video/Slepovani.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "CastiVidea.h"
#include "platform/media/ChybaMedia.h"
#include "platform/media/InfoMedia.h"
#include "support/DocasnyDomov.h"
#include "support/Prikaz.h"

namespace tyrka {
namespace {

namespace fs = std::filesystem;

// ---- Joins of real parts ------------------------------------------------------------------------------------

class Log {
 public:
  // The returned function points back to this object, so the Log must outlive every join that
  // writes to it.
  Slepovani::Log sink() {
    return [this](const std::string& r) { radky.push_back(r); };
  }
  std::vector<std::string> radky;
};

// Gives the file's bytes, or an empty string if it can't be opened.
std::string obsah(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Names beginning with a dot, which is how the join target is named here. They come unsorted, so a
// comparison is dependable only for a list of at most one name.
std::vector<std::string> skryte(const fs::path& slozka) {
  std::vector<std::string> v;
  for (const auto& e : fs::directory_iterator(slozka))
    if (e.path().filename().string()[0] == '.') v.push_back(e.path().filename().string());
  return v;
}

// Parts shared by the suite's tests, each made on first use (ctest runs every test on its own); joins only read
// them.
class SlepovaniMedia : public testing::Test {
 protected:
  // One temporary home for the whole suite, so a part encoded for one test can be used again by
  // the next when they run in one process.
  static void SetUpTestSuite() { domov_ = new test::DocasnyDomov(); }
  static void TearDownTestSuite() {
    delete domov_;
    domov_ = nullptr;
  }
  void SetUp() override {
    // Each test writes to a folder of its own name. The targets share one file name, and tests
    // would otherwise find each other's results.
    slozka_ = domov_->cesta() / testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(slozka_);
  }
  fs::path cil() const { return slozka_ / ".slepovani-a.mov"; }

  // The file name alone decides whether a part is made again. A second call with the same name and
  // other parameters gets the first file, so each set of parameters needs its own name.
  static fs::path cast(const std::string& nazev, const test::CastVidea& c, bool zapisovacem = true) {
    const auto soubor = domov_->cesta() / nazev;
    if (fs::exists(soubor)) return soubor;
    return zapisovacem ? test::castZapisovacem(domov_->cesta(), nazev, c) : test::castFfmpeg(domov_->cesta(), nazev, c);
  }
  // As the recorder leaves them: fragmented movies of one writer configuration.
  static fs::path a() { return cast("a.mov", {.delka_s = 2.0}); }
  static fs::path b() { return cast("b.mov", {.delka_s = 1.5}); }
  static fs::path c() { return cast("c.mov", {.delka_s = 1.0}); }
  // Another picture size than the default 320x240 of the other parts, which makes its codec
  // parameters differ.
  static fs::path jiny() { return cast("jiny.mov", {.delka_s = 1.0, .sirka = 640, .vyska = 360}); }
  // Ordinary movies made by ffmpeg.
  static fs::path f1() { return cast("f1.mov", {.delka_s = 2.0}, false); }
  static fs::path f2() { return cast("f2.mov", {.delka_s = 1.5}, false); }

  static inline test::DocasnyDomov* domov_ = nullptr;
  fs::path slozka_;
  Log log_;
};

TEST_F(SlepovaniMedia, TriCastiDajiJedenFilmSouctoveDelky) {
  // The originals are kept in memory to compare after the join.
  const std::string predA = obsah(a()), predB = obsah(b());
  std::vector<fs::path> slepene;
  const double d = Slepovani::slep({a(), b(), c()}, cil(), log_.sink(), &slepene);
  // 2.0 + 1.5 + 1.0 = 4.5 s; the log line below cuts it to 4 s.
  EXPECT_NEAR(d, 4.5, 0.05);
  EXPECT_EQ(slepene, (std::vector<fs::path>{a(), b(), c()}));
  const auto info = media::zjistiInfo(cil());
  ASSERT_EQ(info.videoStopy().size(), 1u);
  // videoStopy and zvukoveStopy return positions in `stopy`, not the tracks themselves.
  EXPECT_EQ(info.stopy[static_cast<size_t>(info.videoStopy()[0])].kodek, "hevc");
  EXPECT_EQ(info.zvukoveStopy().size(), 2u);
  for (int i : info.zvukoveStopy()) EXPECT_EQ(info.stopy[static_cast<size_t>(i)].kodek, "aac");
  ASSERT_EQ(log_.radky.size(), 1u);
  EXPECT_TRUE(std::regex_match(log_.radky[0], std::regex(R"(slepení: 3 části, 4 s, metoda kompozice za \d+\.\d s)")))
      << log_.radky[0];
  // The parts are only read.
  EXPECT_EQ(obsah(a()), predA);
  EXPECT_EQ(obsah(b()), predB);
  // The target keeps its hidden name, as moving it into place is left to the caller. A second
  // hidden name here would be a leftover of the work.
  EXPECT_TRUE(skryte(slozka_) == std::vector<std::string>{".slepovani-a.mov"});
}

TEST_F(SlepovaniMedia, PrvniMetodaSelzeDruhaPrepiseKousky) {
  Slepovani::Volby volby;
  // Only the function is replaced; the method keeps its name, so the log still says "kompozice".
  // It leaves a half-written target behind before failing, and the second method has to cope with
  // that.
  volby.metody[0].metoda = [](const auto&, const fs::path& cil, std::stop_token) {
    std::ofstream(cil) << "rozepsáno";
    throw Slepovani::Chyba::zapis("export nejde vytvořit");
  };
  const double d = Slepovani::slep({f1(), f2()}, cil(), log_.sink(), volby);
  // 2.0 + 1.5 = 3.5 s, shown as 3 s in the log.
  EXPECT_NEAR(d, 3.5, 0.05);
  ASSERT_EQ(log_.radky.size(), 2u);
  EXPECT_EQ(log_.radky[0], "slepení: pokus 1 (kompozice) selhal: ZRMTyrka.Slepovani.Chyba 2 export nejde vytvořit");
  EXPECT_TRUE(std::regex_match(log_.radky[1], std::regex(R"(slepení: 2 části, 3 s, metoda přepis kousků za \d+\.\d s)")))
      << log_.radky[1];
  const auto info = media::zjistiInfo(cil());
  EXPECT_EQ(info.zvukoveStopy().size(), 2u);
  // The rewritten pieces are gone; only the target is left.
  EXPECT_TRUE(skryte(slozka_) == std::vector<std::string>{".slepovani-a.mov"});
}

// Parts whose picture was encoded with other parameters (the writer made again at another size): the
// composition cannot take them, the piece rewrite does, and every frame decodes at its own size.
TEST_F(SlepovaniMedia, RozdilneParametryKompoziceNevezmePrepisKouskuAno) {
  // An old target must not get in the way of the join, nor end up in its result.
  std::ofstream(cil()) << "stary";
  std::vector<fs::path> slepene;
  const double d = Slepovani::slep({a(), jiny(), c()}, cil(), log_.sink(), &slepene);
  EXPECT_NEAR(d, 4.0, 0.1);
  ASSERT_EQ(log_.radky.size(), 2u);
  // The code 0 under tyrka.media marks an error raised without an FFmpeg code. The message has to
  // name the size that did not fit.
  EXPECT_EQ(log_.radky[0].rfind("slepení: pokus 1 (kompozice) selhal: tyrka.media 0 ", 0), 0u) << log_.radky[0];
  EXPECT_NE(log_.radky[0].find("640x360"), std::string::npos) << log_.radky[0];
  EXPECT_TRUE(std::regex_match(log_.radky[1], std::regex(R"(slepení: 3 části, 4 s, metoda přepis kousků za \d+\.\d s)")))
      << log_.radky[1];
  EXPECT_EQ(slepene, (std::vector<fs::path>{a(), jiny(), c()}));
  // Every frame decodes, and each part shows at its own size, in order.
  const auto snimky = test::spustPrikaz({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                         "frame=width,height", "-of", "csv=p=0", cil().string()});
  std::vector<std::string> velikosti;
  std::istringstream in(snimky.vystup);
  // Turns one line per frame into the sequence of sizes: trailing commas are cut and repeats of
  // the last size skipped. Frames mixed between parts would give more than three entries.
  for (std::string r; std::getline(in, r);) {
    while (!r.empty() && r.back() == ',') r.pop_back();
    if (!r.empty() && (velikosti.empty() || velikosti.back() != r)) velikosti.push_back(r);
  }
  EXPECT_EQ(velikosti, (std::vector<std::string>{"320,240", "640,360", "320,240"})) << snimky.vystup;
  // The sequence alone would also hold with one frame for each part, so the number of frames is
  // checked too.
  EXPECT_GE(std::count(snimky.vystup.begin(), snimky.vystup.end(), '\n'), 90);
  // Decodes everything and throws the output away. At this log level ffmpeg prints errors only, so
  // an empty error output means that each frame decoded.
  const auto dekodovani = test::spustPrikaz({"ffmpeg", "-v", "error", "-i", cil().string(), "-f", "null", "-"});
  EXPECT_EQ(dekodovani.chyby, "");
  EXPECT_TRUE(skryte(slozka_) == std::vector<std::string>{".slepovani-a.mov"});
}

// Parts with 2, 1 and 2 sound tracks and of different sizes, joined by the piece rewrite alone: two sound
// tracks, each part's sound where its picture is.
TEST_F(SlepovaniMedia, PrepisKouskuSpojiRuznePoctyStopARuzneVelikosti) {
  const auto jedna = cast("jedna-stopa.mov", {.delka_s = 1.5, .sirka = 640, .vyska = 360, .zvuku = 1});
  // Loads the parts and calls the rewrite directly, without slep. No other method can step in, and
  // the length is checked by the test itself.
  const auto casti = Slepovani::nacti({a(), jedna, b()}, log_.sink());
  ASSERT_EQ(casti.size(), 3u);
  Slepovani::prepisKousku(casti, cil());
  const auto info = media::zjistiInfo(cil());
  ASSERT_EQ(info.zvukoveStopy().size(), 2u);
  ASSERT_EQ(info.videoStopy().size(), 1u);
  ASSERT_TRUE(info.delka_s);
  // 2.0 + 1.5 + 1.5 = 5.0 s.
  EXPECT_NEAR(*info.delka_s, 5.0, 0.15);
  // The first sound track runs through all three parts; the second has a hole where the middle part is.
  const auto z1 = info.stopy[static_cast<size_t>(info.zvukoveStopy()[0])];
  const auto z2 = info.stopy[static_cast<size_t>(info.zvukoveStopy()[1])];
  ASSERT_TRUE(z1.konec_s && z2.konec_s);
  EXPECT_NEAR(*z1.konec_s, 5.0, 0.15);
  // The end shows that the hole was kept. If the last part's sound had moved forward to fill the
  // 1.5 s without a second track, this track would end at 3.5 s.
  EXPECT_NEAR(*z2.konec_s, 5.0, 0.15);
  // Mapping all the streams matters: ffmpeg would by default pick a single sound track and leave
  // the other undecoded.
  const auto dekodovani = test::spustPrikaz({"ffmpeg", "-v", "error", "-i", cil().string(), "-map", "0", "-f", "null", "-"});
  EXPECT_EQ(dekodovani.chyby, "");
}

TEST_F(SlepovaniMedia, VysledekNecitelnyNeboSpatneDlouhySelzeKontrolou) {
  Slepovani::Volby volby;
  // Atomic, because a method runs on a thread other than the test's.
  std::atomic<bool> druhyZacalBezTerce{false};
  // Made before the join, so that the time limit and the method's thread are not spent on
  // encoding.
  const auto kratky = c();
  volby.metody = {
      {"nečitelný", [](const auto&, const fs::path& cil, std::stop_token) { std::ofstream(cil) << "není film"; }},
      {"krátký",
       [&](const auto&, const fs::path& cil, std::stop_token) {
         // Recorded before the copy creates the file: the unreadable result of the first attempt
         // has to be removed by then.
         druhyZacalBezTerce = !fs::exists(cil);
         fs::copy_file(kratky, cil);  // 1 s instead of 5.5 s
       }},
  };
  try {
    // The same part may be listed twice and counts twice: 2.0 + 1.5 + 2.0 = 5.5 s. The total has
    // to be above 3 s, because the tolerance would otherwise accept the 0 s read from the
    // unreadable file.
    Slepovani::slep({a(), b(), a()}, cil(), log_.sink(), volby);
    FAIL();
  } catch (const Slepovani::Chyba& e) {
    // When all methods fail, the caller gets the error of the last attempt.
    EXPECT_EQ(e.druh(), Slepovani::Chyba::Druh::kontrola);
  }
  EXPECT_TRUE(druhyZacalBezTerce);
  ASSERT_EQ(log_.radky.size(), 2u);
  EXPECT_EQ(log_.radky[0], "slepení: pokus 1 (nečitelný) selhal: ZRMTyrka.Slepovani.Chyba 1 výsledek má 0 s místo 5 s");
  EXPECT_EQ(log_.radky[1], "slepení: pokus 2 (krátký) selhal: ZRMTyrka.Slepovani.Chyba 1 výsledek má 1 s místo 5 s");
  // A result that failed the check is deleted, so it can't be mistaken for a finished join.
  EXPECT_FALSE(fs::exists(cil()));
}

TEST_F(SlepovaniMedia, LimitZastaviMetoduADalsiPokusZacinaZnovu) {
  Slepovani::Volby volby;
  // The total of 3 s gives the lowest limit, 120.
  volby.sekundaLimitu = std::chrono::milliseconds(1);  // 120 "seconds" pass in 120 ms
  std::atomic<bool> zastavena{false};
  volby.metody[0] = {"pomalá", [&](const auto&, const fs::path& cil, std::stop_token t) {
                       // Leaves an unfinished target, which the next attempt has to start without.
                       std::ofstream(cil) << "rozepsáno";
                       while (!t.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
                       zastavena = true;
                       // The next attempt gets a limit of real seconds again: 120 ms would cut the real join
                       // short on a busy machine. Read once this attempt's thread has ended.
                       volby.sekundaLimitu = std::chrono::seconds(1);
                       // The exception thrown after the stop is not what gets logged: the attempt
                       // is reported as having run out of its limit.
                       throw std::runtime_error("zrušeno");
                     }};
  const double d = Slepovani::slep({a(), c()}, cil(), log_.sink(), volby);
  // The method is stopped by request and then waited for. Without the wait it could still be
  // writing to the target while the next attempt does.
  EXPECT_TRUE(zastavena);
  EXPECT_NEAR(d, 3.0, 0.05);
  ASSERT_EQ(log_.radky.size(), 2u);
  EXPECT_EQ(log_.radky[0], "slepení: pokus 1 (pomalá) selhal: ZRMTyrka.Slepovani.Chyba 0 nedoběhlo do 120 s");
  EXPECT_NE(log_.radky[1].find("metoda přepis kousků"), std::string::npos);
}

TEST_F(SlepovaniMedia, NepouzitelneCastiVynechaAZbytekSlepi) {
  // The picture is dropped and the sound copied, which gives a readable movie with no video track.
  const auto jenZvuk = slozka_ / "jen-zvuk.mov";
  test::spustPrikaz({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", a().string(), "-vn", "-c", "copy",
                     jenZvuk.string()});
  // Exactly half a second counts as empty; a part has to be longer to be used.
  const auto pul = test::castFfmpeg(slozka_, "pul.mov", {.delka_s = 0.5, .zvuku = 0});
  // One byte below 8,000,000, the size from which an unreadable part stops the join. The log cuts
  // it to 7999 kB.
  const auto maly = test::nesmysl(slozka_, "maly.mov", 7'999'999);
  // A file that does not exist counts as an unreadable part of 0 kB and is skipped like a small
  // one.
  const auto chybi = slozka_ / "chybi.mov";
  std::vector<fs::path> slepene;
  const double d = Slepovani::slep({jenZvuk, a(), pul, maly, chybi, c()}, cil(), log_.sink(), &slepene);
  EXPECT_NEAR(d, 3.0, 0.05);
  // The caller learns from this list which parts are in the result; the four skipped ones are
  // missing from it.
  EXPECT_EQ(slepene, (std::vector<fs::path>{a(), c()}));
  ASSERT_EQ(log_.radky.size(), 5u);
  EXPECT_EQ(log_.radky[0], "slepení: jen-zvuk.mov bez obrazu, vynechávám");
  EXPECT_EQ(log_.radky[1], "slepení: pul.mov prázdná, vynechávám");
  // The pattern accepts either error domain, since the failure may or may not come with an FFmpeg
  // code.
  EXPECT_TRUE(std::regex_match(
      log_.radky[2], std::regex(R"(slepení: maly\.mov nejde načíst \((FFmpeg|tyrka\.media) -?\d+ .+\), 7999 kB = pod ~10 s, vynechávám a slepuji zbytek)")))
      << log_.radky[2];
  EXPECT_TRUE(std::regex_match(
      log_.radky[3], std::regex(R"(slepení: chybi\.mov nejde načíst \(.+\), 0 kB = pod ~10 s, vynechávám a slepuji zbytek)")))
      << log_.radky[3];
  EXPECT_EQ(log_.radky[4].rfind("slepení: 2 části, 3 s, metoda kompozice za ", 0), 0u) << log_.radky[4];
}

TEST_F(SlepovaniMedia, VelkaNecitelnaCastZastaviSlepeniBezZapisu) {
  // Exactly at the limit. A part this large may hold much of the recording, so the join stops and
  // does not go on without it.
  const auto velky = test::nesmysl(slozka_, "velky.mov", 8'000'000);
  std::ofstream(cil()) << "starý";
  // The reading error itself reaches the caller, not wrapped in Slepovani::Chyba.
  EXPECT_THROW(Slepovani::slep({a(), velky, c()}, cil(), log_.sink()), media::ChybaMedia);
  ASSERT_EQ(log_.radky.size(), 1u);
  EXPECT_TRUE(std::regex_match(log_.radky[0], std::regex(R"(slepení: velky\.mov nejde načíst \(.+\), 8 MB, zastavuji)")))
      << log_.radky[0];
  // Parts are loaded before the old target is touched, so a stop at this stage leaves it as it
  // was.
  EXPECT_EQ(obsah(cil()), "starý");
}

TEST_F(SlepovaniMedia, BezPouzitelneCastiSelzeNicemAniTercNesmaze) {
  std::ofstream(cil()) << "starý";
  // True only for the error of the kind `nic` with its text. A join that returns normally gives
  // false, and an exception of another type leaves the lambda and fails the test.
  const auto nic = [&](const std::vector<fs::path>& casti) {
    try {
      Slepovani::slep(casti, cil(), log_.sink());
    } catch (const Slepovani::Chyba& e) {
      return e.druh() == Slepovani::Chyba::Druh::nic && std::string(e.what()) == "žádná část nemá video";
    }
    return false;
  };
  EXPECT_TRUE(nic({}));
  // An empty list has nothing to report, while the missing file below adds one line about being
  // skipped.
  EXPECT_TRUE(log_.radky.empty());
  EXPECT_TRUE(nic({slozka_ / "neni.mov"}));
  EXPECT_EQ(log_.radky.size(), 1u);
  EXPECT_EQ(obsah(cil()), "starý");
}

}  // namespace
}  // namespace tyrka
