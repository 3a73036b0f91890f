/*
 * Checks how command-line words choose a special mode, through two separate selectors: vyberRezim,
 * where no match means that the application starts, and vyberRezimPoSpusteni, for the options
 * looked for at launch. Both try rows in a fixed order and return the mode with the words it took,
 * or nothing. Helper functions then read numbers and the engine from the first kind of selection,
 * while the second carries its numbers in its own fields. Tests build the full command line with
 * prikaz, because the first word is taken as the program path.
 */
#include "shell/Volby.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using tyrka::Rezim;
using tyrka::RezimPoSpusteni;
using Slova = std::vector<std::string>;

// Without the path in front, the first option would sit in the program's place and be ignored. The
// path contains a space yet stays one word.
Slova prikaz(Slova slova) {
  slova.insert(slova.begin(), "/opt/Uxo Týrka.app/Contents/MacOS/ZRMTyrka");
  return slova;
}

struct Pripad {
  const char* popis;
  Slova slova;
  // When this is empty the test stops before it compares argumenty.
  std::optional<Rezim> rezim;  // nothing: the application starts
  Slova argumenty;
};

// GoogleTest finds this by the argument's namespace and prints the description instead of the raw
// bytes of the struct.
void PrintTo(const Pripad& p, std::ostream* os) { *os << p.popis; }

class Retez : public ::testing::TestWithParam<Pripad> {};

TEST_P(Retez, VybereRadekAJehoSlova) {
  const Pripad& p = GetParam();
  const auto v = tyrka::vyberRezim(prikaz(p.slova));
  // Comparing presence first, and stopping on a mismatch, makes the later dereference of both
  // optionals valid.
  ASSERT_EQ(v.has_value(), p.rezim.has_value()) << p.popis;
  if (!v) return;
  EXPECT_EQ(v->rezim, *p.rezim) << p.popis;
  EXPECT_EQ(v->argumenty, p.argumenty) << p.popis;
}

// A row applies when its option is present and enough words follow; otherwise the search goes on
// to later rows. So "--test-vyrovnani a b --hlidac" has three of the four words needed and ends as
// hlidac, while with five words the fifth is dropped. Row order beats word order: "--prepis
// --test-uklid" gives testUklid. The two cleaning options share a row, where the one named first
// decides. Test names are built from the index because the descriptions contain characters
// GoogleTest does not accept, so inserting a case renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Volby, Retez,
    ::testing::Values(
        Pripad{"no arguments: the application", {}, std::nullopt, {}},
        Pripad{"unknown words: the application", {"-psn_0_1", "x"}, std::nullopt, {}},
        Pripad{"--prepis without a file is skipped", {"--prepis"}, std::nullopt, {}},
        Pripad{"chain order beats argument order", {"--hlidac", "--test-uklid"}, Rezim::testUklid, {}},
        Pripad{"the writer test named first still loses to the catch-up (row 5 before 7)",
               {"--test-zapis-videa", "--test-video-dohon", "film.mov"}, Rezim::testVideoDohon, {"film.mov"}},
        Pripad{"three words for --test-vyrovnani: skipped, the chain goes on",
               {"--test-vyrovnani", "a", "b", "c"}, std::nullopt, {}},
        Pripad{"skipped row, a later row applies", {"--test-vyrovnani", "a", "b", "--hlidac"}, Rezim::hlidac, {}},
        Pripad{"four words for --test-vyrovnani", {"--test-vyrovnani", "m", "s", "om", "os", "x"},
               Rezim::testVyrovnani, {"m", "s", "om", "os"}},
        Pripad{"first occurrence counts", {"--prepis", "a.m4a", "--prepis", "b.m4a"}, Rezim::prepis, {"a.m4a"}},
        Pripad{"the word after the first occurrence is taken, even the option itself",
               {"--prepis", "--prepis", "b.m4a"}, Rezim::prepis, {"--prepis"}},
        Pripad{"a value spelled like an option is that option", {"--prepis", "--test-uklid"}, Rezim::testUklid, {}},
        Pripad{"rest row takes every word after it", {"--test-zive", "s", "o", "3", "90"}, Rezim::testZive,
               {"s", "o", "3", "90"}},
        Pripad{"rest row needs its two words", {"--test-cisteni-zive", "s"}, std::nullopt, {}},
        Pripad{"--test-panel-vlna as last word: empty rest", {"x", "--test-panel-vlna"}, Rezim::testPanelVlna, {}},
        Pripad{"--test-panel-nahled with rest", {"--test-panel-nahled", "dir", "a.wav"}, Rezim::testPanelNahled,
               {"dir", "a.wav"}},
        Pripad{"cleaning: video named first decides", {"--test-cisteni-video", "f.mov", "--test-cisteni-schuzku", "d"},
               Rezim::testCisteniVideo, {"f.mov"}},
        Pripad{"cleaning: meeting named first decides", {"--test-cisteni-schuzku", "d", "--test-cisteni-video", "f"},
               Rezim::testCisteniSchuzku, {"d"}},
        Pripad{"cleaning: the first one takes the other as its word",
               {"--test-cisteni-schuzku", "--test-cisteni-video"}, Rezim::testCisteniSchuzku, {"--test-cisteni-video"}},
        Pripad{"cleaning: the first one lacking its word skips the row",
               {"d", "--test-cisteni-video"}, std::nullopt, {}},
        Pripad{"--test-diry-zvuku alone is taken", {"--test-diry-zvuku"}, Rezim::testDiryZvuku, {}},
        Pripad{"--test-diry-zvuku with its folder", {"--test-diry-zvuku", "/tmp/d", "x"}, Rezim::testDiryZvuku,
               {"/tmp/d"}},
        Pripad{"--test-diktat optional words", {"--test-diktat", "a.wav", "sherpa", "3", "x"}, Rezim::testDiktat,
               {"a.wav", "sherpa", "3"}},
        Pripad{"options are case-sensitive", {"--TEST-UKLID"}, std::nullopt, {}},
        Pripad{"--test-stopy needs two", {"--test-stopy", "a"}, std::nullopt, {}},
        Pripad{"the program path is not an option", {}, std::nullopt, {}}),
    [](const ::testing::TestParamInfo<Pripad>& i) { return "pripad" + std::to_string(i.index); });

// Built without prikaz on purpose, so that the option stands where the program path belongs.
TEST(Volby, ProgramPathEqualToAnOptionIsIgnored) {
  EXPECT_FALSE(tyrka::vyberRezim(Slova{"--test-uklid"}).has_value());
}

struct Cislo {
  Slova slova;
  long long mib;
};

// The whole word must be a number that fits, or the default applies. "1.5" and " 7" give 20 while
// "+8" gives 8, and the twenty-digit number is beyond 64 bits, so it gives 20 rather than the
// largest value.
TEST(Volby, BadNumbersGiveDefaults) {
  for (const Cislo& c : {Cislo{{"--test-video-dohon", "f"}, 20}, Cislo{{"--test-video-dohon", "f", "7"}, 7},
                         Cislo{{"--test-video-dohon", "f", "abc"}, 20}, Cislo{{"--test-video-dohon", "f", "1.5"}, 20},
                         Cislo{{"--test-video-dohon", "f", " 7"}, 20}, Cislo{{"--test-video-dohon", "f", "+8"}, 8},
                         Cislo{{"--test-video-dohon", "f", "99999999999999999999"}, 20}}) {
    auto v = tyrka::vyberRezim(prikaz(c.slova));
    ASSERT_TRUE(v);
    EXPECT_EQ(tyrka::mibDohonu(*v), c.mib) << c.slova.back();
  }

  struct Diktat {
    Slova slova;
    std::string motor;
    long long opakovani;
  };
  // The engine defaults to "auto" and the repetitions to 1. "0" and "-3" are readable numbers but
  // below one, so they also give 1.
  for (const Diktat& d : {Diktat{{"--test-diktat", "a.wav"}, "auto", 1},
                          Diktat{{"--test-diktat", "a.wav", "apple", "4"}, "apple", 4},
                          Diktat{{"--test-diktat", "a.wav", "auto", "x"}, "auto", 1},
                          Diktat{{"--test-diktat", "a.wav", "auto", "0"}, "auto", 1},
                          Diktat{{"--test-diktat", "a.wav", "auto", "-3"}, "auto", 1}}) {
    auto v = tyrka::vyberRezim(prikaz(d.slova));
    ASSERT_TRUE(v);
    EXPECT_EQ(tyrka::motorDiktatu(*v), d.motor);
    EXPECT_EQ(tyrka::opakovaniDiktatu(*v), d.opakovani);
  }
}

TEST(Volby, EveryModeHasItsOptionWord) {
  EXPECT_EQ(tyrka::nazevRezimu(Rezim::testUklid), "--test-uklid");
  EXPECT_EQ(tyrka::nazevRezimu(Rezim::testCisteniVideo), "--test-cisteni-video");
  EXPECT_EQ(tyrka::nazevRezimu(Rezim::hlidac), "--hlidac");
  // The loop relies on the values running from 0 without gaps and on hlidac being the last; a mode
  // added after it would not be checked.
  for (int r = 0; r <= static_cast<int>(Rezim::hlidac); ++r)
    EXPECT_FALSE(tyrka::nazevRezimu(static_cast<Rezim>(r)).empty()) << r;
}

// ---- Options the launch looks for ----------------------------------------------------------------------

struct PripadPoSpusteni {
  Slova slova;
  std::optional<RezimPoSpusteni> rezim;
  // Zero stands for a mode that has no length, and likewise for mib below.
  double delka_s;
  long long mib;
  Slova argumenty;
};

// A missing or unusable length gives the mode's own default, such as 8 for "--test-video" and 30
// for "--test-video-odkaz", yet the unusable word stays in argumenty. "--test-sdileni" needs a
// word after it and accepts even another option: followed by "--test-video" it wins and takes that
// as its argument.
TEST(VolbyPoSpusteni, PrvniNalezenyRadekSVychozimiCisly) {
  const PripadPoSpusteni pripady[] = {
      {{}, std::nullopt, 0, 0, {}},
      {{"--test-video"}, RezimPoSpusteni::testVideo, 8, 0, {}},
      {{"--test-video", "12.5"}, RezimPoSpusteni::testVideo, 12.5, 0, {"12.5"}},
      {{"--test-video", "dlouho"}, RezimPoSpusteni::testVideo, 8, 0, {"dlouho"}},
      {{"--test-video", "-5"}, RezimPoSpusteni::testVideo, 8, 0, {"-5"}},
      {{"--test-video", "nan"}, RezimPoSpusteni::testVideo, 8, 0, {"nan"}},
      {{"--test-video-obnov"}, RezimPoSpusteni::testVideoObnov, 40, 0, {}},
      {{"--test-video-selhani", "9"}, RezimPoSpusteni::testVideoSelhani, 9, 0, {"9"}},
      {{"--test-video-odkaz"}, RezimPoSpusteni::testVideoOdkaz, 30, 0, {}},
      // "--test-pauza" does not match "--test-pauza-video", and row order decides.
      {{"--test-pauza-video"}, RezimPoSpusteni::testPauzaVideo, 0, 0, {}},
      {{"--test-video", "--test-pauza"}, RezimPoSpusteni::testPauza, 0, 0, {}},
      {{"--test-sdileni"}, std::nullopt, 0, 0, {}},
      {{"--test-sdileni", "--test-video"}, RezimPoSpusteni::testSdileni, 0, 0, {"--test-video"}},
      {{"--test-zive-soubor", "f.mov"}, RezimPoSpusteni::testZiveSoubor, 0, 40, {"f.mov"}},
      {{"--test-zive-soubor", "f.mov", "12"}, RezimPoSpusteni::testZiveSoubor, 0, 12, {"f.mov", "12"}},
      {{"--test-zive-soubor", "f.mov", "1.5"}, RezimPoSpusteni::testZiveSoubor, 0, 40, {"f.mov", "1.5"}},
      {{"--test-prevod-zvuku", "--test-video-selhani"}, RezimPoSpusteni::testPrevodZvuku, 0, 0, {}},
      {{"--test-pauza-ui"}, std::nullopt, 0, 0, {}},
  };
  for (const auto& p : pripady) {
    const auto v = tyrka::vyberRezimPoSpusteni(prikaz(p.slova));
    // The first case has no words, and calling front on an empty vector is undefined.
    const std::string popis = p.slova.empty() ? "(nic)" : p.slova.front();
    ASSERT_EQ(v.has_value(), p.rezim.has_value()) << popis;
    if (!v) continue;
    EXPECT_EQ(v->rezim, *p.rezim) << popis;
    EXPECT_DOUBLE_EQ(v->delka_s, p.delka_s) << popis;
    EXPECT_EQ(v->mib, p.mib) << popis;
    EXPECT_EQ(v->argumenty, p.argumenty) << popis;
    // The expected flag is worked out from the three bad lengths used in the table, so a new case
    // with a different bad length has to be added here too. An unusable mib such as "1.5" falls
    // back to 40 without setting the flag.
    EXPECT_EQ(v->delkaNeplatna, p.slova.size() > 1 && (p.slova[1] == "dlouho" || p.slova[1] == "-5" || p.slova[1] == "nan"))
        << popis;
  }
  // "inf" and "nan" can be parsed as doubles but are no usable length, and "1e999" is beyond the
  // range of a double.
  for (const std::string slovo : {"inf", "nan", "-1", "1e999", "deset"}) {
    const auto v = tyrka::vyberRezimPoSpusteni(prikaz({"--test-video-odkaz", slovo}));
    ASSERT_TRUE(v) << slovo;
    EXPECT_TRUE(v->delkaNeplatna) << slovo;
  }
  // The counterpart with a good value: 2.5 replaces the default of 30 and the flag stays clear.
  const auto v = tyrka::vyberRezimPoSpusteni(prikaz({"--test-video-odkaz", "2.5"}));
  ASSERT_TRUE(v);
  EXPECT_FALSE(v->delkaNeplatna);
  EXPECT_DOUBLE_EQ(v->delka_s, 2.5);
}

// The option is found anywhere in the words and needs no arguments: "--test-zive-soubor" counts
// here without its file. "--test-pauza-ui" suppresses the offer even though vyberRezimPoSpusteni
// finds no mode for it.
TEST(VolbyPoSpusteni, NabidkuPrihlaseniPotlaciJenRecordingAndSharingOptions) {
  EXPECT_TRUE(tyrka::potlacujeNabidkuPrihlaseni(prikaz({"--test-pauza-ui"})));
  EXPECT_TRUE(tyrka::potlacujeNabidkuPrihlaseni(prikaz({"x", "--test-zive-soubor"})));
  EXPECT_FALSE(tyrka::potlacujeNabidkuPrihlaseni(prikaz({"--test-prevod-zvuku"})));
  EXPECT_FALSE(tyrka::potlacujeNabidkuPrihlaseni(prikaz({"--test-zaseknuti"})));
  EXPECT_FALSE(tyrka::potlacujeNabidkuPrihlaseni(prikaz({})));
}

}  // namespace
