/*
 * Checks the sound work of the upload step on real media: reducing a meeting mix to a small upload
 * copy, and splitting a movie's sound tracks into one file per source. The inputs are made on the
 * spot by sox, ffmpeg and the video fixtures, so those tools must be installed. Results are judged
 * with ffprobe and by listing the folder, which also reveals leftover work files. The track tests
 * pass the extraction in as a function, so one of them can make a chosen track fail.
 */
#include "upload/Odesilac.h"

#include <gtest/gtest.h>

#include <fstream>
#include <span>

#include "platform/media/CteckaZvuku.h"
#include "platform/media/ZapisZvuku.h"
#include "support/DocasnyDomov.h"
#include "support/MediaFixtury.h"
#include "support/Prikaz.h"
#include "upload/VideaTestu.h"

namespace tyrka {
namespace {

namespace fs = std::filesystem;

// Sorted because directory iteration has no defined order and the tests compare whole lists.
std::vector<std::string> jmenaSouboru(const fs::path& slozka) {
  std::vector<std::string> v;
  for (const auto& e : fs::directory_iterator(slozka)) v.push_back(e.path().filename().string());
  std::sort(v.begin(), v.end());
  return v;
}

// A meeting mix as the recorder leaves it: 48 kHz mono AAC, here from a tone made by sox.
fs::path udelejSmes(const fs::path& slozka, double delka_s) {
  const fs::path wav = slozka / "ton.wav";
  test::spustPrikaz({"sox", "-n", "-r", "48000", "-c", "1", "-b", "16", wav.string(), "synth",
                     std::to_string(delka_s), "sine", "440", "vol", "0.5"});
  const fs::path smes = slozka / "smichano.m4a";
  test::spustPrikaz({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", wav.string(), "-c:a", "aac", "-b:a",
                     "128k", smes.string()});
  // The intermediate file has to go, since the tests expect to find just the mix and the copy in
  // the folder.
  fs::remove(wav);
  return smes;
}

TEST(Zmensi, MakesAnM4aUploadCopyAt24kHzMono32kbps) {
  test::DocasnyDomov domov;
  const fs::path slozka = domov / "schuzka";
  fs::create_directories(slozka);
  const fs::path smes = udelejSmes(slozka, 20);
  // An older copy is already in place, so the call must replace it and cannot depend on a free
  // target name.
  std::ofstream(slozka / "server.m4a") << "stará kopie";

  ASSERT_TRUE(Odesilac::zmensi(smes, slozka / "server.m4a"));

  const auto info = test::ffprobe(slozka / "server.m4a");
  ASSERT_NE(info.zvuk(), nullptr);
  EXPECT_EQ(info.zvuk()->kodek, "aac");
  EXPECT_EQ(info.zvuk()->vzorkovaciFrekvence_hz, 24000);
  EXPECT_EQ(info.zvuk()->kanaly, 1);
  EXPECT_EQ(info.json["streams"][0].value("profile", ""), "LC");
  const double tok = std::stod(info.json["streams"][0].value("bit_rate", "0"));
  // The encoder does not hit the rate exactly, so anything from 26 to 38 kbit/s passes.
  EXPECT_NEAR(tok, 32000, 6000);
  EXPECT_EQ(info.json["format"]["tags"].value("major_brand", ""), "M4A ");
  EXPECT_NEAR(info.delka_s, 20.0, 0.1);
  EXPECT_EQ(jmenaSouboru(slozka), (std::vector<std::string>{"server.m4a", "smichano.m4a"}));
}

TEST(Zmensi, SourceWithoutSoundGivesFalseAndNoTarget) {
  test::DocasnyDomov domov;
  const fs::path slozka = domov / "schuzka";
  fs::create_directories(slozka);
  test::Video bezZvuku;
  bezZvuku.zvuk = false;
  const fs::path film = test::udelejVideo(slozka, "bez-zvuku.mp4", bezZvuku);
  std::ofstream(slozka / "server.m4a") << "stará kopie";

  EXPECT_FALSE(Odesilac::zmensi(film, slozka / "server.m4a"));
  // The old copy is gone as well: after a failure no outdated file may remain that could pass for
  // the new one. The missing source below follows the same rule.
  EXPECT_EQ(jmenaSouboru(slozka), std::vector<std::string>{"bez-zvuku.mp4"});

  EXPECT_FALSE(Odesilac::zmensi(slozka / "neni.m4a", slozka / "server.m4a"));
  EXPECT_FALSE(fs::exists(slozka / "server.m4a"));
}

using test::vytahniPrimo;

// A 3 s movie with `stop` sound tracks of different tones.
fs::path udelejFilm(const fs::path& slozka, int stop) {
  return test::udelejFilm(slozka / ("film" + std::to_string(stop) + ".mov"), stop);
}

// The number of sound tracks in the movie and the source names expected from it, in the order of
// the result.
struct PripadStop {
  int stop;
  std::vector<std::string> jmena;
};

class VytahniStopy : public ::testing::TestWithParam<PripadStop> {};

TEST_P(VytahniStopy, OneFilePerSourceLastingTheMoviesLength) {
  const auto& p = GetParam();
  test::DocasnyDomov domov;
  const fs::path film = udelejFilm(domov.cesta(), p.stop);
  const fs::path slozka = domov / "stopy";

  const auto stopy = Odesilac::vytahniStopy(film, slozka, vytahniPrimo);

  std::vector<std::string> jmena;
  for (const auto& [jmeno, soubor] : stopy) {
    jmena.push_back(jmeno);
    EXPECT_EQ(soubor, slozka / (jmeno + ".m4a"));
    const auto info = test::ffprobe(soubor);
    ASSERT_NE(info.zvuk(), nullptr);
    EXPECT_EQ(info.zvuk()->kodek, "aac");
    EXPECT_EQ(info.zvuk()->vzorkovaciFrekvence_hz, 48000);
    EXPECT_EQ(info.zvuk()->kanaly, 1);
    EXPECT_NEAR(info.delka_s, 3.0, 0.1) << jmeno;
  }
  EXPECT_EQ(jmena, p.jmena);
  // The folder is created even for a movie without sound, where the result is empty.
  ASSERT_TRUE(fs::is_directory(slozka));
  for (const auto& n : jmenaSouboru(slozka)) EXPECT_EQ(n.find("stopa"), std::string::npos) << n;
}

// One track is the microphone alone. With three tracks the first two are "system" and "mic", and
// the third yields no file.
INSTANTIATE_TEST_SUITE_P(Tabulka, VytahniStopy,
                         ::testing::Values(PripadStop{0, {}}, PripadStop{1, {"mic"}},
                                           PripadStop{3, {"system", "mic"}}),
                         [](const auto& info) { return "stop" + std::to_string(info.param.stop); });

TEST(VytahniStopyChyba, ASecondTrackThatDecodesToNothingGivesAnEmptyResult) {
  test::DocasnyDomov domov;
  const fs::path film = udelejFilm(domov.cesta(), 2);
  std::vector<int> citane;
  // The first track is really extracted and the second reports failure, so the half-finished
  // result must come back as empty.
  const auto stopy = Odesilac::vytahniStopy(film, domov / "stopy", [&](const fs::path& f, int i, const fs::path& c) {
    citane.push_back(i);
    return i == 0 && vytahniPrimo(f, i, c);
  });
  EXPECT_TRUE(stopy.empty());
  // Both tracks were tried, in order, so the empty result comes from the second one and not from
  // an early refusal.
  EXPECT_EQ(citane, (std::vector<int>{0, 1}));
  EXPECT_TRUE(fs::exists(domov / "stopy/system.m4a"));  // the caller owns and removes the folder
}

}  // namespace
}  // namespace tyrka
