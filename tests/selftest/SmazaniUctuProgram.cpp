// The account deletion's and the settings screen's self-tests through the built program against a fake service:
// "--test-smazani-uctu" deletes the throw-away account (checks A–E, the token file gone, the old token refused),
// an address of another domain stops it before any request; "--test-nastaveni-ui" takes its five pictures with
// the organisation tab loaded from the service and leaves "puvodniKnihovna" as it was.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/Sluzba.h"
#include "platform/net/Http.h"
#include "platform/sys/UlozisteNastaveni.h"
#include "support/DomovSeSluzbou.h"
#include "support/Prikaz.h"
#include "support/SluzbaOrg.h"
#include "support/SluzbaUctu.h"

namespace tyrka {
namespace {

namespace fs = std::filesystem;

class SmazaniUctuProgram : public test::DomovSeSluzbou {
 protected:
  void SetUp() override {
    DomovSeSluzbou::SetUp();
    souborTokenu = domov / "tokeny" / "jednorazovy";
    fs::create_directories(souborTokenu.parent_path());
    std::ofstream(souborTokenu) << "token-k-smazani\n";
    domov.nastavPromennou("ZRM_TYRKA_TOKEN_SOUBOR", souborTokenu.string());
    domov.nastavPromennou("ZRM_TEST_EMAIL", "Jana@tyrka-test.invalid");
    domov.nastavPromennou("ZRM_TEST_KODY", "cat '" + schranka.string() + "'");
  }

  fs::path souborTokenu;
  fs::path schranka = domov / "schranka.json";
  test::SluzbaUctu ucet{sluzba, {.email = "jana@tyrka-test.invalid", .schranka = schranka.string()}};
};

TEST_F(SmazaniUctuProgram, SmazeUcetAOdhlasi) {
  const auto v = test::spustPrikazSKodem({test::programTyrky(), "--test-smazani-uctu"});
  EXPECT_EQ(v.kod, 0) << v.vystup << v.chyby;
  const auto radky = test::radkyVystupu(v.vystup);
  ASSERT_EQ(radky.size(), 9u) << v.vystup;
  for (const char* zacatek : {"OK    A: kód odeslán, „Kód jsme poslali na j***@tyrka-test.invalid“",
                              "OK    kód jen 6 číslic", "OK    B: špatný kód: „Kód nesedí nebo vypršel.“",
                              "OK    C: Poslat znovu", "OK    D: „Účet je smazán.“", "OK    D: pak odhlášení",
                              "OK    E: starý token server odmítá (401)"})
    EXPECT_NE(v.vystup.find(zacatek), std::string::npos) << zacatek << "\n" << v.vystup;
  EXPECT_EQ(radky.back(), "VŠE OK");
  EXPECT_FALSE(fs::exists(souborTokenu));
  EXPECT_EQ(ucet.smazane(), (std::vector<std::string>{"jana@tyrka-test.invalid"}));
  // Neither the token nor a code reaches the output.
  EXPECT_EQ(v.vystup.find("token-k-smazani"), std::string::npos);
  net::Pozadavek p = pozadavekTyrky(sluzba.adresa() + "/api/ja", 10);
  p.hlavicky.push_back({"Authorization", "Bearer token-k-smazani"});
  EXPECT_EQ(net::proved(p).stav, 401);
}

TEST_F(SmazaniUctuProgram, CiziDomenaNicNeposle) {
  domov.nastavPromennou("ZRM_TEST_EMAIL", "jana@example.com");
  const auto v = test::spustPrikazSKodem({test::programTyrky(), "--test-smazani-uctu"});
  EXPECT_EQ(v.kod, 1);
  EXPECT_EQ(v.vystup, "CHYBA chybí ZRM_TYRKA_TOKEN_SOUBOR / ZRM_TEST_EMAIL (@tyrka-test.invalid) / ZRM_TEST_KODY\n");
  EXPECT_TRUE(sluzba.pozadavky().empty());
  EXPECT_TRUE(fs::exists(souborTokenu));
}

class NastaveniUiProgram : public test::DomovSeSluzbou {
 protected:
  test::SluzbaOrg org{sluzba};
};

TEST_F(NastaveniUiProgram, PetObrazkuAOrganizaceZeSluzby) {
  test::SluzbaOrg::Organizace firma;
  firma.id = "o-firma";
  firma.nazev = "Firma s.r.o.";
  firma.role = "admin";
  firma.osobni = false;
  org.nastavOrganizace({firma});
  const auto zaklad = domov / "obrazky" / "nastaveni.png";
  fs::create_directories(zaklad.parent_path());
  const auto v = test::spustPrikazSKodem({test::programTyrky(), "--test-nastaveni-ui", zaklad.string()});
  EXPECT_EQ(v.kod, 0) << v.vystup << v.chyby;
  const auto radky = test::radkyVystupu(v.vystup);
  ASSERT_EQ(radky.size(), 6u) << v.vystup;
  const auto slozka = zaklad.parent_path().string();
  for (const char* cast : {"tmavy", "svetly", "organizace-tmavy", "organizace-svetly", "menu"}) {
    const auto soubor = slozka + "/nastaveni-" + cast + ".png";
    EXPECT_TRUE(fs::exists(soubor)) << soubor;
    EXPECT_NE(v.vystup.find("OK " + soubor + "\n"), std::string::npos) << soubor;
  }
  EXPECT_EQ(radky.back().rfind("menu: ", 0), 0u) << radky.back();
  // The organisation tab loaded what the service sent, once for each of its two pictures.
  EXPECT_GE(sluzba.pocet("/api/org"), 2u);
  sys::UlozisteNastaveni::nahradSdilene(nullptr);
  EXPECT_FALSE(sys::UlozisteNastaveni::sdilene().obsahuje("puvodniKnihovna"));
}

}  // namespace
}  // namespace tyrka
