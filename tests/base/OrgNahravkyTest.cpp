// The organisation side file of a recording: where it lies, what an absent organisation writes, and how a
// hand-edited or damaged file reads.

#include "base/OrgNahravky.h"

#include "base/AktivniOrg.h"
#include "base/KliceNahravky.h"
#include "base/Koren.h"
#include "platform/net/Http.h"
#include "platform/sys/UlozisteNastaveni.h"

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
  // A folder where the side file should be reads as unknown, it does not throw.
  fs::remove(domov / "film.mov.org");
  fs::create_directories(domov / "film.mov.org");
  EXPECT_FALSE(OrgNahravky::org(film));
}

// Organisation header, the video's stored organisation by id, and the organisation named in an answer.
namespace hlavicka {

class OrgHlavickaTest : public test::DocasnyDomovFixture {
 protected:
  void SetUp() override { sys::UlozisteNastaveni::nahradSdilene(nullptr); }
  void TearDown() override { sys::UlozisteNastaveni::nahradSdilene(nullptr); }
};

TEST_F(OrgHlavickaTest, HlavickaJenSPlatnymId) {
  struct Pripad {
    std::optional<std::string> org;
    std::optional<std::string> aktivni;
    std::optional<std::string> hlavicka;
  };
  const Pripad pripady[] = {
      {"org-7", "akt-1", "org-7"},          {"", "akt-1", std::nullopt},
      {std::nullopt, "akt-1", "akt-1"},     {std::nullopt, std::nullopt, std::nullopt},
      {"zlé id", "akt-1", std::nullopt},    {"a\r\nX-Y: z", std::nullopt, std::nullopt},
      {std::nullopt, "a b", std::nullopt},
  };
  for (const auto& p : pripady) {
    SCOPED_TRACE(p.org.value_or("<žádná>"));
    if (p.aktivni)
      sys::UlozisteNastaveni::sdilene().nastav("aktivniOrg", *p.aktivni);
    else
      sys::UlozisteNastaveni::sdilene().odstran("aktivniOrg");
    net::Pozadavek r;
    OrgNahravky::pridej(r, p.org);
    EXPECT_EQ(net::najdiHlavicku(r.hlavicky, "x-uxo-org"), p.hlavicka);
  }
}

TEST_F(OrgHlavickaTest, OrganizaceVideaPodleId) {
  const auto videa = koren() / "videa";
  fs::create_directories(videa);
  OrgNahravky::zapamatuj(videa / "a.mp4", "org-mp4");
  OrgNahravky::zapamatuj(videa / "b.mov", "org-mov");
  OrgNahravky::zapamatuj(videa / "b.mp4", "org-mp4");
  EXPECT_EQ(OrgNahravky::video("a"), "org-mp4");
  EXPECT_EQ(OrgNahravky::video("b"), "org-mov");
  EXPECT_EQ(OrgNahravky::video("b.cast2.cast3"), "org-mov");
  EXPECT_EQ(OrgNahravky::video("c"), std::nullopt);
}

TEST_F(OrgHlavickaTest, OrganizaceZOdpovedi) {
  struct Pripad {
    std::string telo;
    std::optional<std::string> org;
  };
  for (const auto& p : {Pripad{R"({"org": {"id": "org-9"}})", "org-9"}, Pripad{R"({"org": {"id": ""}})", std::nullopt},
                        Pripad{R"({"org": {"id": "zlé\r\nX: y"}})", std::nullopt},
                        Pripad{R"({"org": {"id": 5}})", std::nullopt}, Pripad{R"({"org": "org-9"})", std::nullopt},
                        Pripad{R"([1])", std::nullopt}, Pripad{"není json", std::nullopt}}) {
    SCOPED_TRACE(p.telo);
    EXPECT_EQ(OrgNahravky::zOdpovedi(p.telo), p.org);
  }
}

TEST_F(OrgHlavickaTest, AktivniOrganizaceJenPlatna) {
  auto& u = sys::UlozisteNastaveni::sdilene();
  for (const char* spatna : {"", "a\r\nX-Y: z", "zlé id", "a b"}) {
    u.nastav("aktivniOrg", spatna);
    EXPECT_EQ(AktivniOrg::id(), std::nullopt) << spatna;
  }
  u.nastav("aktivniOrg", 7);
  EXPECT_EQ(AktivniOrg::id(), std::nullopt);
  u.nastav("aktivniOrg", "o-firma:2");
  EXPECT_EQ(AktivniOrg::id(), "o-firma:2");
}

}  // namespace hlavicka

TEST(KliceNahravky, KliceSchuzkyAVidea) {
  struct Pripad {
    fs::path cesta;
    bool video;
    std::vector<std::string> klice;
  };
  const Pripad pripady[] = {
      {"/k/schuzky/2025-01-02_10-00-00", false, {"nahravka/2025-01-02_10-00-00"}},
      {"/k/schuzky/2025-01-02_10-00-00/", false, {"nahravka/2025-01-02_10-00-00"}},
      {"/k/videa/2025-01-02_10-00-00.mov", true, {"video/2025-01-02_10-00-00", "nahravka/video-2025-01-02_10-00-00"}},
      {"/k/videa/2025-01-02_10-00-00.mp4", true, {"video/2025-01-02_10-00-00", "nahravka/video-2025-01-02_10-00-00"}},
      {"/k/videa/T.cast1.mov", true, {"video/T.cast1", "nahravka/video-T.cast1"}},
  };
  for (const auto& p : pripady) EXPECT_EQ(kliceNahravky(p.video, p.cesta), p.klice) << p.cesta;
}

}  // namespace
}  // namespace tyrka
