// The parts of a screen video at the stop, with real movies: joined into the movie of the summed length, or,
// when their codec parameters differ, kept as separate videos named by their estimated start.

#include "video/SlepeniCasti.h"

#include <gtest/gtest.h>

#include <time.h>

#include <fstream>
#include <sstream>

#include "CastiVidea.h"
#include "support/LogZachyt.h"
#include "platform/media/InfoMedia.h"
#include "support/DocasnyDomov.h"

namespace tyrka {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes. A file that can't be opened gives an empty string instead of an
// error, so a missing file shows up as a failed comparison.
std::string obsah(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Lists one folder without descending, hidden names included, so a temporary file left behind
// would show up here. A directory iterator promises no order, hence the sort.
std::vector<std::string> soubory(const fs::path& slozka) {
  std::vector<std::string> v;
  for (const auto& e : fs::directory_iterator(slozka)) v.push_back(e.path().filename().string());
  std::sort(v.begin(), v.end());
  return v;
}

class SlepeniCastiMedia : public test::DocasnyDomovFixture {
 protected:
  void SetUp() override {
    // The part names hold local times and the expected names are worked out from them, so the zone
    // is set first and tzset then makes the C library take it over.
    domov.nastavPromennou("TZ", "UTC");
    tzset();
    slozka_ = domov / "videa";
    fs::create_directories(slozka_);
  }
  fs::path slozka_;
  test::LogZachyt log_;
};

TEST_F(SlepeniCastiMedia, CastiZapisovaceSeSlepiDoFilmuSouctoveDelky) {
  const std::vector<fs::path> casti{
      test::castZapisovacem(slozka_, "2026-03-02_09-15-00.mov", {.delka_s = 3.0}),
      test::castZapisovacem(slozka_, "2026-03-02_09-15-00.cast2.mov", {.delka_s = 2.0}),
      test::castZapisovacem(slozka_, "2026-03-02_09-15-00.cast3.mov", {.delka_s = 1.5}),
  };
  // The start time can be any moment here: the join succeeds, so no part needs an estimated name.
  const auto samostatne = slepCasti(casti, std::chrono::system_clock::now());
  EXPECT_TRUE(samostatne.empty());
  // One name left means that the second and third parts were deleted and that the temporary target
  // took the movie's name.
  EXPECT_EQ(soubory(slozka_), std::vector<std::string>{"2026-03-02_09-15-00.mov"});
  const auto info = media::zjistiInfo(casti[0]);
  // 3.0 + 2.0 + 1.5 = 6.5 s. A missing length counts as 0 and fails the check.
  EXPECT_NEAR(info.delka_s.value_or(0), 6.5, 0.05);
  EXPECT_EQ(info.videoStopy().size(), 1u);
  EXPECT_EQ(info.zvukoveStopy().size(), 2u);
  const auto radky = log_.radky();
  ASSERT_EQ(radky.size(), 2u);
  // Only the beginning is compared, because the line ends with the measured time. The length is
  // cut to whole seconds, so 6.5 s reads as 6 s.
  EXPECT_EQ(radky[0].rfind("slepení: 3 části, 6 s, metoda kompozice za ", 0), 0u) << radky[0];
  EXPECT_EQ(radky[1], "video: části slepené do 2026-03-02_09-15-00.mov (2026-03-02_09-15-00.mov, "
                      "2026-03-02_09-15-00.cast2.mov, 2026-03-02_09-15-00.cast3.mov)");
}

TEST_F(SlepeniCastiMedia, RozdilnePartyZustanouSamostatnymiVideiSOrganizaci) {
  const std::vector<fs::path> casti{
      test::castZapisovacem(slozka_, "2026-03-02_09-15-00.mov", {.delka_s = 2.5}),
      // Sound of another sample rate: no method can carry that in one track.
      test::castZapisovacem(slozka_, "2026-03-02_09-15-00.cast2.mov", {.delka_s = 1.5, .frekvence_hz = 44100}),
      test::castZapisovacem(slozka_, "2026-03-02_09-15-00.cast3.mov", {.delka_s = 1.0, .frekvence_hz = 44100}),
  };
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // parts are handled.
  std::ofstream(slozka_ / "2026-03-02_09-15-00.mov.org") << "org-7";
  // Read before the call, since the second and third files are renamed by it and can't be found
  // under these names afterwards.
  const std::string film = obsah(casti[0]), druha = obsah(casti[1]), treti = obsah(casti[2]);
  // The current time must not influence the result: the movie's own name holds a valid time and
  // the estimate counts from that.
  const auto samostatne = slepCasti(casti, std::chrono::system_clock::now());
  // 09:15:00 + 2.5 s → 09:15:02; + 1.5 s → 09:15:04.
  const std::vector<fs::path> cekane{slozka_ / "2026-03-02_09-15-02.mov", slozka_ / "2026-03-02_09-15-04.mov"};
  // The half second is carried along: 2.5 + 1.5 = 4.0 s gives 09:15:04, whereas counting on from a
  // cut 09:15:02 would give 09:15:03.
  EXPECT_EQ(samostatne, cekane);
  EXPECT_EQ(obsah(casti[0]), film);
  EXPECT_EQ(obsah(cekane[0]), druha);
  EXPECT_EQ(obsah(cekane[1]), treti);
  // The suffix is added to the full file name, after ".mov"; it does not replace the extension.
  for (const auto& c : cekane) EXPECT_EQ(obsah(fs::path(c.string() + ".org")), "org-7");
  EXPECT_EQ(soubory(slozka_),
            (std::vector<std::string>{"2026-03-02_09-15-00.mov", "2026-03-02_09-15-00.mov.org", "2026-03-02_09-15-02.mov",
                                      "2026-03-02_09-15-02.mov.org", "2026-03-02_09-15-04.mov",
                                      "2026-03-02_09-15-04.mov.org"}));
  const auto radky = log_.radky();
  // Two failed attempts, one summary and one line for each of the two renamed parts.
  ASSERT_EQ(radky.size(), 5u);
  EXPECT_EQ(radky[0].rfind("slepení: pokus 1 (kompozice) selhal: ", 0), 0u) << radky[0];
  EXPECT_EQ(radky[1].rfind("slepení: pokus 2 (přepis kousků) selhal: ", 0), 0u) << radky[1];
  EXPECT_EQ(radky[2].rfind("video: slepení 2026-03-02_09-15-00.mov, 2026-03-02_09-15-00.cast2.mov, "
                           "2026-03-02_09-15-00.cast3.mov selhalo (",
                           0),
            0u)
      << radky[2];
  // The error text in the brackets comes from the media layer, so only the text around it is
  // checked.
  EXPECT_NE(radky[2].find("), části nechávám jako samostatná videa"), std::string::npos) << radky[2];
  EXPECT_EQ(radky[3], "video: 2026-03-02_09-15-00.cast2.mov -> 2026-03-02_09-15-02.mov");
}

}  // namespace
}  // namespace tyrka
