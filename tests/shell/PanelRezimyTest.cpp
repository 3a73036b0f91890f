// The bar's self-test modes run through the built program, without a display, as a user would start them.
#include "ProgramPanelu.h"
#include "support/DocasnyDomov.h"

#include <gtest/gtest.h>

#include <set>

namespace {

namespace fs = std::filesystem;
using tyrka::test::radkyTextu;
using tyrka::test::rozmeryPng;

tyrka::sys::VysledekProcesu spust(const std::vector<std::string>& slova) { return tyrka::test::spustBezDispleje(slova); }
std::vector<std::string> radky(const std::string& t) { return radkyTextu(t); }

// GoogleTest builds a new fixture for each test, so pictures left by one mode run cannot satisfy
// another.
class PanelRezimy : public testing::Test {
 protected:
  tyrka::test::DocasnyDomov domov_;
};

TEST_F(PanelRezimy, ZiveTeckaZapise632Na472) {
  const fs::path obrazek = domov_ / "tecka.png";
  const auto v = spust({"--test-zive-tecka", obrazek.string()});
  ASSERT_TRUE(v.uspech()) << v.kod << v.chyby;
  // A missing or non-PNG file yields an empty optional, which compares unequal and fails the test
  // instead of crashing it.
  EXPECT_EQ(rozmeryPng(obrazek), (std::pair{632, 472}));
}

// Unlike the preview mode below, this one does not create the missing folder; it must end with 1
// and leave no picture.
TEST_F(PanelRezimy, ZiveTeckaDoNeexistujiciSlozkyKonciChybou) {
  const fs::path obrazek = domov_ / "neni" / "tecka.png";
  const auto v = spust({"--test-zive-tecka", obrazek.string()});
  EXPECT_EQ(v.kod, 1) << v.chyby;
  EXPECT_FALSE(fs::exists(obrazek));
}

TEST_F(PanelRezimy, PanelVlnaBezZvukuDevetKontrolAVysledek) {
  const auto v = spust({"--test-panel-vlna"});
  EXPECT_EQ(v.kod, 0) << v.vystup << v.chyby;
  const auto r = radky(v.vystup);
  // Nine checks and the verdict. It is an ASSERT because the lines are indexed below.
  ASSERT_EQ(r.size(), 10u) << v.vystup;
  // rfind with position 0 can match only at the start, so this is a prefix test.
  for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(r[i].rfind("OK    ", 0), 0u) << r[i];
  EXPECT_EQ(r[0], "OK    ticho (nuly): 91 snímků, pohnulo se 0×, průměrná výška 0.000");
  EXPECT_EQ(r[8].rfind("OK    tvar: 150 Hz pásma [\"", 0), 0u) << r[8];
  EXPECT_EQ(r[9], "VÝSLEDEK: OK");
}

TEST_F(PanelRezimy, PanelVlnaNecitelnyZvukJenVynechaKontroluReci) {
  const fs::path zly = domov_ / "zly.wav";
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // program starts.
  std::ofstream(zly) << "tohle není zvuk";
  const auto v = spust({"--test-panel-vlna", zly.string()});
  EXPECT_EQ(v.kod, 0) << v.vystup << v.chyby;
  // Ten lines, the same as with no sound given: the unreadable file adds no speech line and does
  // not turn the result into a failure.
  EXPECT_EQ(radky(v.vystup).size(), 10u);
}

TEST_F(PanelRezimy, PanelNahledZapiseDvanactObrazkuVeSvychVelikostech) {
  const fs::path slozka = domov_ / "nahled" / "vnorena";  // made by the mode
  const auto v = spust({"--test-panel-nahled", slozka.string()});
  // Stop here on failure, since the directory iterator below throws when the folder was never
  // made.
  ASSERT_EQ(v.kod, 0) << v.vystup << v.chyby;
  struct Obrazek {
    std::string nazev;
    int sirka, vyska;
  };
  // The order matters: printed paths are compared by index, each appearance giving the panel first
  // and then its five states, 2 × 6 = 12.
  std::vector<Obrazek> ocekavane;
  for (const char* pruchod : {"svetly", "tmavy"}) {
    const std::string p = pruchod;
    ocekavane.push_back({"panel-" + p + ".png", 1200, 1160});
    ocekavane.push_back({"stav-schuzka-nasirku-" + p + ".png", 944, 400});
    ocekavane.push_back({"stav-video-nasirku-" + p + ".png", 944, 400});
    ocekavane.push_back({"stav-pauza-nasirku-" + p + ".png", 832, 400});
    ocekavane.push_back({"stav-ticho-nasirku-" + p + ".png", 944, 400});
    // The vertical bar swaps the sides of the horizontal one, 944 × 400 becoming 400 × 944.
    ocekavane.push_back({"stav-schuzka-svisle-" + p + ".png", 400, 944});
  }
  const auto vypsane = radky(v.vystup);
  ASSERT_EQ(vypsane.size(), 12u) << v.vystup;
  std::set<std::string> soubory;
  for (const auto& e : fs::directory_iterator(slozka)) soubory.insert(e.path().filename().string());
  // Counting what is in the folder also catches a picture that was written but not printed.
  EXPECT_EQ(soubory.size(), 12u);
  for (std::size_t i = 0; i < ocekavane.size(); ++i) {
    const auto& o = ocekavane[i];
    EXPECT_EQ(vypsane[i], (slozka / o.nazev).string());
    EXPECT_EQ(rozmeryPng(slozka / o.nazev), (std::pair{o.sirka, o.vyska})) << o.nazev;
  }
}

// A regular file in the folder's place blocks writing even for an administrator, which permission
// bits would not.
TEST_F(PanelRezimy, PanelNahledDoNezapisovatelneSlozkyNehlasiUspech) {
  const fs::path soubor = domov_ / "soubor";
  std::ofstream(soubor) << "x";  // a file where the folder should be
  const auto v = spust({"--test-panel-nahled", soubor.string()});
  EXPECT_EQ(v.kod, 1) << v.vystup << v.chyby;
}

}  // namespace
