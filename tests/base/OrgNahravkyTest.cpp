// The organisation side file of a recording: where it lies, what an absent organisation writes, and how a
// hand-edited or damaged file reads.

#include "base/OrgNahravky.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/DocasnyDomov.h"

namespace tyrka {
namespace {

namespace fs = std::filesystem;

class OrgNahravkyTest : public test::DocasnyDomovFixture {};

TEST_F(OrgNahravkyTest, SouborLeziUvnitrSlozkyNeboVedleFilmu) {
  const auto schuzka = domov / "schuzky/2026-03-02_09-15-00";
  fs::create_directories(schuzka);
  EXPECT_EQ(OrgNahravky::soubor(schuzka), schuzka / "org.txt");
  const auto film = domov / "videa/2026-03-02_09-15-00.mov";
  EXPECT_EQ(OrgNahravky::soubor(film), domov / "videa/2026-03-02_09-15-00.mov.org");  // nothing there yet
  fs::create_directories(film.parent_path());
  std::ofstream(film) << "film";
  EXPECT_EQ(OrgNahravky::soubor(film), domov / "videa/2026-03-02_09-15-00.mov.org");
}

TEST_F(OrgNahravkyTest, ZapamatujAPrecti) {
  const auto schuzka = domov / "schuzka";
  fs::create_directories(schuzka);
  EXPECT_FALSE(OrgNahravky::org(schuzka));  // undetermined

  OrgNahravky::zapamatuj(schuzka, std::nullopt);
  ASSERT_TRUE(fs::exists(schuzka / "org.txt"));
  EXPECT_EQ(fs::file_size(schuzka / "org.txt"), 0u);
  EXPECT_EQ(OrgNahravky::org(schuzka), std::string());  // no organisation, not undetermined

  OrgNahravky::zapamatuj(schuzka, "org-7");
  EXPECT_EQ(OrgNahravky::org(schuzka), "org-7");
}

TEST_F(OrgNahravkyTest, CteniObsahu) {
  struct Pripad {
    const char* popis;
    std::string obsah;
    std::optional<std::string> org;
  };
  const std::vector<Pripad> pripady = {
      {"holé id", "o7", "o7"},
      {"s koncem řádku a mezerami", "  o7\n \t\r\n", "o7"},
      {"prázdný", "", ""},
      {"jen bílé znaky", " \n", ""},
      {"neplatné UTF-8", std::string("o\xff", 2), std::nullopt},
  };
  const auto film = domov / "film.mov";
  for (const auto& p : pripady) {
    std::ofstream(domov / "film.mov.org", std::ios::binary | std::ios::trunc) << p.obsah;
    EXPECT_EQ(OrgNahravky::org(film), p.org) << p.popis;
  }
}

}  // namespace
}  // namespace tyrka
