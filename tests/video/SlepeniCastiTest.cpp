// The parts of a screen video at the stop: joined into the movie (parts deleted only after success, skipped parts
// kept), or kept as separate videos named by their estimated start with the movie's organisation.

#include "video/SlepeniCasti.h"
#include "base/Cas.h"

#include <gtest/gtest.h>

#include <time.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "support/LogZachyt.h"
#include "support/DocasnyDomov.h"

namespace tyrka {
namespace {

namespace fs = std::filesystem;

// Returns the bytes of a file, or an empty string when it can't be opened.
std::string obsah(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Replaces any earlier contents. The temporary stream closes with the statement, so the file is
// complete when the function returns.
void zapis(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// Sorted, because a directory iterator gives no fixed order; hidden names are listed too, which
// lets the tests catch a leftover join target.
std::vector<std::string> soubory(const fs::path& slozka) {
  std::vector<std::string> v;
  for (const auto& e : fs::directory_iterator(slozka)) v.push_back(e.path().filename().string());
  std::sort(v.begin(), v.end());
  return v;
}

// Runs slepCasti on small text files with the join and the length lookup replaced through
// NastrojeSlepeniCasti. No movie is decoded, so these tests cover what happens around the join:
// renames, deletions, side files, chosen names and log lines.
class SlepeniCasti : public test::DocasnyDomovFixture {
 protected:
  void SetUp() override {
    // Names are local times: one fixed zone keeps the expected names stable.
    domov.nastavPromennou("TZ", "UTC");
    // Makes the C library take over the zone just set; local time conversions would otherwise be
    // free to use the earlier one.
    tzset();
    slozka_ = domov / "videa";
    fs::create_directories(slozka_);
  }
  // Part files with recognisable contents.
  std::vector<fs::path> casti(const std::vector<std::string>& nazvy) {
    std::vector<fs::path> v;
    for (const auto& n : nazvy) {
      v.push_back(slozka_ / n);
      // The contents repeat the original name, so a test can tell which part ended up under a new
      // name.
      zapis(v.back(), "obsah " + n);
    }
    return v;
  }

  // Collaborators: a join that fails, lengths from a table.
  NastrojeSlepeniCasti selhavajici(std::map<std::string, std::optional<double>> delky) {
    // Every join throws here, which sends slepCasti down the path that keeps the parts as separate
    // videos.
    NastrojeSlepeniCasti n;
    n.slep = [](const std::vector<fs::path>&, const fs::path&, std::vector<fs::path>*) -> double {
      throw std::runtime_error("nejde to");
    };
    // The table is copied into the lambda, because the lambda outlives this function. Lookup goes
    // by the file name at the time of the question, and a name not in the table means an unknown
    // length, the same as an entry holding no value.
    n.delka = [delky](const fs::path& f) -> std::optional<double> {
      const auto it = delky.find(f.filename().string());
      return it == delky.end() ? std::nullopt : it->second;
    };
    return n;
  }

  // A join that writes the target and reports `pouzite` (file names) as joined.
  NastrojeSlepeniCasti uspesny(std::vector<std::string> pouzite, bool* castiBylyNaMiste = nullptr) {
    NastrojeSlepeniCasti n;
    // The list is copied, since the lambda runs after this function has returned. The fixture
    // itself is reached through `this` and lives until the end of the test.
    n.slep = [this, pouzite, castiBylyNaMiste](const std::vector<fs::path>& vse, const fs::path& cil,
                                                std::vector<fs::path>* slepene) {
      // Looked at before the target is written below, as the write itself would make the target
      // exist. The flag stays true only if the target is absent and each listed part is present.
      if (castiBylyNaMiste) {
        *castiBylyNaMiste = !fs::exists(cil);
        for (const auto& c : vse) *castiBylyNaMiste = *castiBylyNaMiste && fs::exists(c);
      }
      zapis(cil, "slepeno");
      // The output list is rebuilt from `pouzite`, which lets a test leave out a part and see what
      // happens to a file that the join did not take in.
      slepene->clear();
      for (const auto& p : pouzite) slepene->push_back(slozka_ / p);
      // The fake writes no log lines, so the logs in these tests hold only what slepCasti itself
      // reports.
      return 10.0;
    };
    return n;
  }

  fs::path slozka_;
  test::LogZachyt log_;
  // A date far from those in the part names, so a name built from the start is easy to tell from
  // one built from the movie's name.
  const std::chrono::system_clock::time_point start_ = std::chrono::system_clock::from_time_t(1'700'000'000);
};

TEST_F(SlepeniCasti, NeslepeneCastiDostanouJmenoOdhadnutehoZacatku) {
  const auto vse = casti({"2026-03-02_09-15-00.mov", "2026-03-02_09-15-00.cast2.mov", "2026-03-02_09-15-00.cast3.mov"});
  // The line break at the end is dropped on the way: the copies are expected to hold just
  // "org-42".
  zapis(slozka_ / "2026-03-02_09-15-00.mov.org", "org-42\n");
  zapis(slozka_ / "2026-03-02_09-18-05.mov", "cizí");  // the second part's natural name is taken
  // The second length is listed under 2026-03-02_09-17-05.mov, the name that part has after its
  // rename. The length is thus asked for after the move; asked under the old name it would be
  // unknown and count as 1 s.
  const auto samostatne = slepCasti(
      vse, start_,
      selhavajici({{"2026-03-02_09-15-00.mov", 125.4}, {"2026-03-02_09-17-05.mov", 60.0}}));
  // 09:15:00 + 125.4 s → 09:17:05(.4); + 60 s → 09:18:05, taken → 09:18:06.
  const std::vector<fs::path> cekane{slozka_ / "2026-03-02_09-17-05.mov", slozka_ / "2026-03-02_09-18-06.mov"};
  // Separate videos come back in the order of the parts, and the movie, which keeps its name, is
  // not among them.
  EXPECT_EQ(samostatne, cekane);
  EXPECT_EQ(obsah(cekane[0]), "obsah 2026-03-02_09-15-00.cast2.mov");
  EXPECT_EQ(obsah(cekane[1]), "obsah 2026-03-02_09-15-00.cast3.mov");
  for (const auto& c : cekane) EXPECT_EQ(obsah(fs::path(c.string() + ".org")), "org-42") << c;
  EXPECT_EQ(obsah(vse[0]), "obsah 2026-03-02_09-15-00.mov");
  // The foreign file that held the wanted name must survive. Moving a part onto it would silently
  // replace a recording.
  EXPECT_EQ(obsah(slozka_ / "2026-03-02_09-18-05.mov"), "cizí");
  EXPECT_EQ(soubory(slozka_), (std::vector<std::string>{"2026-03-02_09-15-00.mov", "2026-03-02_09-15-00.mov.org",
                                                        "2026-03-02_09-17-05.mov", "2026-03-02_09-17-05.mov.org",
                                                        "2026-03-02_09-18-05.mov", "2026-03-02_09-18-06.mov",
                                                        "2026-03-02_09-18-06.mov.org"}));
  const std::vector<std::string> cekanyLog{
      "video: slepení 2026-03-02_09-15-00.mov, 2026-03-02_09-15-00.cast2.mov, 2026-03-02_09-15-00.cast3.mov selhalo "
      "(std::exception 0 nejde to), části nechávám jako samostatná videa",
      "video: 2026-03-02_09-15-00.cast2.mov -> 2026-03-02_09-17-05.mov",
      "video: 2026-03-02_09-15-00.cast3.mov -> 2026-03-02_09-18-06.mov",
  };
  // The whole log is compared: one line for the failed join with the error in its one-line form,
  // then one line for each rename.
  EXPECT_EQ(log_.radky(), cekanyLog);
}

// The movie's side file is read with its checks: one that is not valid UTF-8 is no organisation, and the
// separate parts do not inherit it.
TEST_F(SlepeniCasti, NeplatnaOrganizaceSeNaCastiNeprenese) {
  const auto vse = casti({"2026-03-02_09-15-00.mov", "2026-03-02_09-15-00.cast2.mov"});
  // The bytes 0xFF and 0xFE can't occur in valid UTF-8.
  zapis(slozka_ / "2026-03-02_09-15-00.mov.org", std::string("org-\xff\xfe"));
  const auto samostatne = slepCasti(vse, start_, selhavajici({{"2026-03-02_09-15-00.mov", 10.0}}));
  // The invalid side file affects only the organisation. The part is still renamed, 10 s after
  // 09:15:00.
  ASSERT_EQ(samostatne, std::vector<fs::path>{slozka_ / "2026-03-02_09-15-10.mov"});
  EXPECT_FALSE(fs::exists(slozka_ / "2026-03-02_09-15-10.mov.org"));
}

TEST_F(SlepeniCasti, KrokJeAlesponSekundaAJmenoBezCasuBereStart) {
  // Each row gives the movie's name, its length and the name expected for the second part. Lengths
  // of 0.3 s, none, NaN and infinity all count as 1 s, so the part can't get the movie's own time.
  // A step past midnight changes the date. A name without a valid time, such as one with month 13,
  // counts from the start given by the caller: 22:13:20 + 10 s = 22:13:30.
  const struct {
    std::string prvni;
    std::optional<double> delkaPrvni;
    std::string cekane;
  } pripady[] = {
      {"2026-03-02_09-15-00.mov", 0.3, "2026-03-02_09-15-01.mov"},
      {"2026-03-02_09-15-00.mov", std::nullopt, "2026-03-02_09-15-01.mov"},
      {"2026-03-02_09-15-00.mov", NAN, "2026-03-02_09-15-01.mov"},
      {"2026-03-02_09-15-00.mov", INFINITY, "2026-03-02_09-15-01.mov"},
      {"2026-03-02_23-59-59.mov", 1.0, "2026-03-03_00-00-00.mov"},
      {"nahravka.mov", 10.0, "2023-11-14_22-13-30.mov"},  // start 1,700,000,000 s = 22:13:20 UTC
      {"2026-13-02_09-15-00.mov", 10.0, "2023-11-14_22-13-30.mov"},
  };
  for (const auto& p : pripady) {
    // The second part's own name holds no time, so the expected name can come only from the movie
    // or from the start.
    const auto vse = casti({p.prvni, "x.cast2.mov"});
    const auto samostatne = slepCasti(vse, start_, selhavajici({{p.prvni, p.delkaPrvni}}));
    EXPECT_EQ(samostatne, std::vector<fs::path>{slozka_ / p.cekane}) << p.prvni;
    // Without the movie's organisation side file, the part gets none.
    EXPECT_FALSE(fs::exists(slozka_ / (p.cekane + ".org")));
    // Each row needs an empty folder. The first four expect the same name, and a file left from
    // the row before would make it taken and push the part to the next second.
    fs::remove_all(slozka_);
    fs::create_directories(slozka_);
  }
}

TEST_F(SlepeniCasti, CastKteraNejdePresunoutZustaneADalsiJdeZaNi) {
  auto vse = casti({"2026-03-02_09-15-00.mov", "2026-03-02_09-15-00.cast3.mov"});
  // Only the path is inserted, with no file behind it, so the rename of this part fails.
  vse.insert(vse.begin() + 1, slozka_ / "2026-03-02_09-15-00.cast2.mov");  // listed, but gone
  // The movie lasts 30 s, so the missing part would start at 09:15:30. Its length is unknown and
  // counts as 1 s, which puts the third part at 09:15:31. One failed rename does not stop the
  // parts after it.
  const auto samostatne = slepCasti(vse, start_, selhavajici({{"2026-03-02_09-15-00.mov", 30.0}}));
  // The missing part counts 1 s after the movie's end.
  EXPECT_EQ(samostatne, std::vector<fs::path>{slozka_ / "2026-03-02_09-15-31.mov"});
  const auto radky = log_.radky();
  // The failed join, the part that could not be renamed and the part that was.
  ASSERT_EQ(radky.size(), 3u);
  EXPECT_EQ(radky[1], "video: 2026-03-02_09-15-00.cast2.mov nejde přejmenovat (No such file or directory), zůstává");
}

TEST_F(SlepeniCasti, JedinaCastZustaneBezSlepovani) {
  const auto vse = casti({"2026-03-02_09-15-00.mov"});
  bool volano = false;
  NastrojeSlepeniCasti n;
  // Sets a flag if called at all; the flag must still be false after both calls below.
  n.slep = [&](const auto&, const auto&, auto*) {
    volano = true;
    return 1.0;
  };
  EXPECT_TRUE(slepCasti(vse, start_, n).empty());
  // An empty list is accepted like a single part: nothing is joined, renamed or logged.
  EXPECT_TRUE(slepCasti({}, start_, n).empty());
  EXPECT_FALSE(volano);
  EXPECT_EQ(soubory(slozka_), std::vector<std::string>{"2026-03-02_09-15-00.mov"});
  EXPECT_TRUE(log_.radky().empty());
}

TEST_F(SlepeniCasti, PoUspechuFilmDrziSlepenyACastiZmizi) {
  const auto vse = casti({"2026-03-02_09-15-00.mov", "2026-03-02_09-15-00.cast2.mov", "2026-03-02_09-15-00.cast3.mov"});
  // A leftover under the temporary name used for this movie. It has to be gone before the join
  // starts, and the fake join checks that.
  zapis(slozka_ / ".slepovani-2026-03-02_09-15-00.mov", "zbytek po pádu");
  // Starts as false, so the check below also fails if the join was never called.
  bool naMiste = false;
  const auto samostatne = slepCasti(
      vse, start_,
      uspesny({"2026-03-02_09-15-00.mov", "2026-03-02_09-15-00.cast2.mov", "2026-03-02_09-15-00.cast3.mov"}, &naMiste));
  EXPECT_TRUE(naMiste);  // every part still there during the join, an old target removed before it
  EXPECT_TRUE(samostatne.empty());
  // The leftover and the temporary target are both absent from the list: the joined file was moved
  // over the movie, and the other two parts were deleted.
  EXPECT_EQ(soubory(slozka_), std::vector<std::string>{"2026-03-02_09-15-00.mov"});
  EXPECT_EQ(obsah(vse[0]), "slepeno");
  EXPECT_EQ(log_.radky(), std::vector<std::string>{
                              "video: části slepené do 2026-03-02_09-15-00.mov (2026-03-02_09-15-00.mov, "
                              "2026-03-02_09-15-00.cast2.mov, 2026-03-02_09-15-00.cast3.mov)"});
}

TEST_F(SlepeniCasti, CastVynechanaSlepenimSeNesmaze) {
  const auto vse = casti({"2026-03-02_09-15-00.mov", "2026-03-02_09-15-00.cast2.mov", "2026-03-02_09-15-00.cast3.mov"});
  // The join reports the first and third parts only. Deleting goes by that report and not by the
  // list passed in, otherwise the second part's picture would be lost.
  const auto samostatne = slepCasti(vse, start_, uspesny({"2026-03-02_09-15-00.mov", "2026-03-02_09-15-00.cast3.mov"}));
  // The skipped part is not returned as a separate video, as it keeps its name and gets no
  // estimated start.
  EXPECT_TRUE(samostatne.empty());
  // The part sorts first because "c" comes before "m".
  EXPECT_EQ(soubory(slozka_), (std::vector<std::string>{"2026-03-02_09-15-00.cast2.mov", "2026-03-02_09-15-00.mov"}));
  EXPECT_EQ(obsah(vse[1]), "obsah 2026-03-02_09-15-00.cast2.mov");
  const auto radky = log_.radky();
  ASSERT_EQ(radky.size(), 2u);
  EXPECT_EQ(radky[1], "video: 2026-03-02_09-15-00.cast2.mov se neslepila, zůstává");
}

TEST_F(SlepeniCasti, VynechanyFilmSeOdloziVedleMistoPrepsani) {
  const auto vse = casti({"2026-03-02_09-15-00.mov", "2026-03-02_09-15-00.cast2.mov", "2026-03-02_09-15-00.cast3.mov"});
  // The movie itself is left out of the join here, while the joined file is about to take its
  // name.
  const auto samostatne =
      slepCasti(vse, start_, uspesny({"2026-03-02_09-15-00.cast2.mov", "2026-03-02_09-15-00.cast3.mov"}));
  EXPECT_TRUE(samostatne.empty());
  // The movie was first moved to the free name with ".cast1", then the joined file took its place.
  // In the opposite order the only copy of the first part would be overwritten.
  EXPECT_EQ(soubory(slozka_), (std::vector<std::string>{"2026-03-02_09-15-00.cast1.mov", "2026-03-02_09-15-00.mov"}));
  EXPECT_EQ(obsah(vse[0]), "slepeno");
  EXPECT_EQ(obsah(slozka_ / "2026-03-02_09-15-00.cast1.mov"), "obsah 2026-03-02_09-15-00.mov");
}

TEST_F(SlepeniCasti, KdyzSlepenyNejdeDatNaMistoZustanouCastiSamostatne) {
  const auto vse = casti({"2026-03-02_09-15-00.mov", "2026-03-02_09-15-00.cast2.mov"});
  // Lengths come from the table, because the test ends on the path with separate videos; the join
  // is replaced below.
  NastrojeSlepeniCasti n = selhavajici({{"2026-03-02_09-15-00.mov", 5.0}});
  n.slep = [](const auto&, const auto&, std::vector<fs::path>* slepene) {
    *slepene = {};
    return 7.0;  // reports success but leaves no target to move into place
  };
  const auto samostatne = slepCasti(vse, start_, n);
  // A failed move into place is handled like a failed join: the movie keeps its name and the
  // second part goes to 09:15:00 + 5 s.
  EXPECT_EQ(samostatne, std::vector<fs::path>{slozka_ / "2026-03-02_09-15-05.mov"});
  // No part may be deleted before the joined file is in place. Here both contents are still on
  // disk after the failure.
  EXPECT_EQ(obsah(vse[0]), "obsah 2026-03-02_09-15-00.mov");
  EXPECT_EQ(obsah(samostatne[0]), "obsah 2026-03-02_09-15-00.cast2.mov");
  const auto radky = log_.radky();
  ASSERT_FALSE(radky.empty());
  // Error 2 of the generic category is "no such file", raised by moving a target that was not
  // written. The wording after the number is left open.
  EXPECT_EQ(radky[0].rfind("video: slepení 2026-03-02_09-15-00.mov, 2026-03-02_09-15-00.cast2.mov selhalo (generic 2 ", 0),
            0u)
      << radky[0];
}

TEST(SlepeniCastiJmena, CasZNazvuAZpet) {
  test::DocasnyDomov domov;
  domov.nastavPromennou("TZ", "UTC");
  tzset();
  // The whole text has to match the pattern: a suffix such as ".cast2", a space in place of the
  // underscore or missing seconds all give no time.
  const struct {
    std::string nazev;
    bool platny;
  } pripady[] = {{"2026-03-02_09-15-00", true}, {"2026-03-02_09-15-00.cast2", false}, {"2026-03-02 09-15-00", false},
                 {"", false}, {"2026-03-02_09-15", false}};
  for (const auto& p : pripady) {
    const auto cas = casZNazvu(p.nazev);
    EXPECT_EQ(cas.has_value(), p.platny) << p.nazev;
    if (cas) {
      // A valid name must survive the way to a time and back, which also shows that both
      // directions use the same zone.
      EXPECT_EQ(nazevSamostatneCasti(*cas), p.nazev + ".mov");
      // Fractions of a second are cut, not rounded.
      EXPECT_EQ(nazevSamostatneCasti(*cas + std::chrono::milliseconds(999)), p.nazev + ".mov");
    }
  }
  tzset();
}

}  // namespace
}  // namespace tyrka
