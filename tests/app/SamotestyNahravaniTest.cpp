// The end of "--test-slaby-zive": its result text, and which folder a stop hands back it may remove (only the
// meeting folder its own recording made under the recordings root's "schuzky").
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/SamotestyNahravani.h"
#include "support/DocasnyDomov.h"

namespace tyrka {
namespace {

namespace fs = std::filesystem;

class KonecSlabehoZive : public test::DocasnyDomovFixture {
 protected:
  fs::path koren() const { return domov / "Movies" / "zrm-nahravky"; }

  // A folder holding a few files, and "mikrofon.log" with `log` when given.
  fs::path slozka(const fs::path& kde, const std::string& log = {}) {
    fs::create_directories(kde);
    std::ofstream(kde / "mic.m4a") << "zvuk";
    std::ofstream(kde / "poznamky.txt") << "cizi";
    if (!log.empty()) std::ofstream(kde / "mikrofon.log") << log;
    return kde;
  }
};

TEST_F(KonecSlabehoZive, OwnMeetingFolderGoesWithItsLogAsTheResult) {
  const fs::path vlastni = slozka(koren() / "schuzky" / "2026-03-01_10-00-00", "12:00:01 záchrana mikrofonu\n");
  EXPECT_EQ(samotest::dokonciSlabyZive(vlastni, vlastni, koren()), "12:00:01 záchrana mikrofonu\n");
  EXPECT_FALSE(fs::exists(vlastni));
  EXPECT_TRUE(fs::is_directory(koren() / "schuzky"));

  const fs::path bezLogu = slozka(koren() / "schuzky" / "2026-03-01_11-00-00");
  EXPECT_EQ(samotest::dokonciSlabyZive(bezLogu, bezLogu, koren()), "bez poplachu");
  EXPECT_FALSE(fs::exists(bezLogu));

  EXPECT_EQ(samotest::dokonciSlabyZive(std::nullopt, bezLogu, koren()), "bez poplachu");
}

TEST_F(KonecSlabehoZive, AFolderTheRunDidNotMakeIsLeftWhole) {
  const fs::path vlastni = koren() / "schuzky" / "2026-03-01_10-00-00";
  const fs::path jina = slozka(koren() / "schuzky" / "2026-02-27_09-00-00", "starý záznam\n");
  const fs::path odkaz = koren() / "schuzky" / "odkaz";
  slozka(vlastni);
  fs::create_directory_symlink(vlastni, odkaz);
  const fs::path mimo = slozka(domov / "Documents" / "schuzky" / "x");
  struct Pripad {
    const char* co;
    fs::path vracena;
    std::optional<fs::path> zalozena;
  };
  for (const auto& p : {
           Pripad{"another meeting", jina, vlastni},
           Pripad{"the recordings root", koren(), vlastni},
           Pripad{"the meetings folder", koren() / "schuzky", vlastni},
           Pripad{"the home", domov.cesta(), vlastni},
           Pripad{"a link to its own folder", odkaz, vlastni},
           Pripad{"its own name, now a link", odkaz, odkaz},
           Pripad{"nothing made at the start", vlastni, std::nullopt},
           Pripad{"its own folder, but outside the recordings root", mimo, mimo},
           Pripad{"the meetings folder named as its own", koren() / "schuzky", koren() / "schuzky"},
       }) {
    const std::string text = samotest::dokonciSlabyZive(p.vracena, p.zalozena, koren());
    EXPECT_TRUE(fs::exists(p.vracena / "mic.m4a") || fs::is_directory(p.vracena)) << p.co;
    EXPECT_TRUE(fs::exists(jina / "poznamky.txt")) << p.co;
    EXPECT_TRUE(fs::exists(vlastni / "mic.m4a")) << p.co;
    EXPECT_TRUE(fs::exists(mimo / "mic.m4a")) << p.co;
    EXPECT_TRUE(fs::is_symlink(odkaz)) << p.co;
    if (p.vracena == jina) {
      EXPECT_EQ(text, "starý záznam\n");
    }
  }
}

}  // namespace
}  // namespace tyrka
