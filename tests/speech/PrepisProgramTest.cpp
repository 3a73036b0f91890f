// "--prepis" and the live transcript self-tests run through the built program with the deterministic test
// engine ("ZRM_TEST_MOTOR"), and without any engine.

#include "speech/PrepisSouboru.h"
#include "speech/Prepisovac.h"
#include "speech/TestovaciMotor.h"
#include "support/DocasnyDomov.h"
#include "support/Prikaz.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace tyrka::test;

std::string program() { return programTyrky(); }
std::vector<std::string> radky(const std::string& text) { return radkyVystupu(text); }

// `sekund` of a 440 Hz voice speaking 1.5 s in every 3 s, as `soubor` (the container follows the name).
fs::path rec(const fs::path& soubor, double sekund, int frekvence = 16000) {
  spustPrikaz({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
               "sine=f=440:r=" + std::to_string(frekvence) + ":d=" + std::to_string(sekund), "-af",
               "volume='0.6*lt(mod(t,3),1.5)':eval=frame", soubor.string()},
              std::chrono::minutes(3));
  return soubor;
}

class PrepisProgramu : public DocasnyDomovFixture {
 protected:
  void SetUp() override {
    // No run-time library on the machine: without the test engine there is no engine at all.
    domov.nastavPromennou("ZRM_SHERPA_LIB", (domov / "bez-knihovny").string());
    domov.nastavPromennou("ZRM_SHERPA_MODEL", (domov / "bez-modelu").string());
  }
};

TEST_F(PrepisProgramu, VypiseCasovaneFraze) {
  domov.nastavPromennou("ZRM_TEST_MOTOR", "tony");
  const auto f = rec(domov / "schuzka.m4a", 12, 48000);
  const auto v = spustPrikazSKodem({program(), "--prepis", f.string()});
  EXPECT_EQ(v.kod, 0) << v.chyby;
  EXPECT_EQ(v.chyby, "");
  const auto r = radky(v.vystup);
  ASSERT_EQ(r.size(), 4u) << v.vystup;
  const std::regex tvar(R"(\[(\d\d):(\d\d):(\d\d)\.(\d{3}) --> (\d\d):(\d\d):(\d\d)\.(\d{3})\]  tón440)");
  for (std::size_t i = 0; i < r.size(); ++i) {
    std::smatch s;
    ASSERT_TRUE(std::regex_match(r[i], s, tvar)) << r[i];
    const double od = std::stoi(s[3]) + std::stoi(s[4]) / 1000.0;
    const double do_ = std::stoi(s[7]) + std::stoi(s[8]) / 1000.0;
    EXPECT_NEAR(od, 3.0 * static_cast<double>(i), 0.1) << r[i];
    EXPECT_NEAR(do_ - od, 1.5, 0.15) << r[i];
  }
}

TEST_F(PrepisProgramu, TextSouboruJsouFrazeVPoradiSpojeneMezerou) {
  const auto f = rec(domov / "smichano.m4a", 12, 48000);
  tyrka::Prepisovac::Zavislosti z;
  z.nactiZarizeni = [] { return std::make_shared<tyrka::TestovaciMotor>(); };
  tyrka::Prepisovac prepisovac(z);
  EXPECT_EQ(tyrka::textSouboru(f, prepisovac), "tón440 tón440 tón440 tón440");

  z.nactiZarizeni = [] { return std::make_shared<tyrka::TestovaciMotor>(true); };
  tyrka::Prepisovac selhava(z);
  EXPECT_THROW(tyrka::textSouboru(f, selhava), std::exception);
  EXPECT_THROW(tyrka::textSouboru(domov / "neni.m4a", prepisovac), std::exception);
}

TEST_F(PrepisProgramu, SelhaniNaChybovyVystupSKodemJedna) {
  domov.nastavPromennou("ZRM_TEST_MOTOR", "tony");
  std::ofstream(domov / "rozbity.wav") << "RIFF tohle není zvuk";
  struct Pripad {
    const char* nazev;
    std::string soubor;
  };
  const Pripad pripady[] = {
      {"chybějící soubor", (domov / "neni.m4a").string()},
      {"nečitelný soubor", (domov / "rozbity.wav").string()},
      {"složka místo souboru", domov.cesta().string()},
  };
  for (const auto& p : pripady) {
    const auto v = spustPrikazSKodem({program(), "--prepis", p.soubor});
    EXPECT_EQ(v.kod, 1) << p.nazev;
    EXPECT_EQ(v.vystup, "") << p.nazev;
    EXPECT_EQ(v.chyby.rfind("prepis selhal: ", 0), 0u) << p.nazev << ": " << v.chyby;
    EXPECT_EQ(std::count(v.chyby.begin(), v.chyby.end(), '\n'), 1) << p.nazev << ": " << v.chyby;
  }
}

TEST_F(PrepisProgramu, BezMotoruNeboSeSelhanimMotoruKodJedna) {
  const auto f = rec(domov / "kratky.wav", 4);
  auto v = spustPrikazSKodem({program(), "--prepis", f.string()});
  EXPECT_EQ(v.kod, 1);
  EXPECT_EQ(v.vystup, "");
  // The engine's own reason (here: no run-time library in the bundle).
  EXPECT_TRUE(std::regex_match(v.chyby, std::regex("prepis selhal: \\S.*\n"))) << v.chyby;

  domov.nastavPromennou("ZRM_TEST_MOTOR", "selhani");
  v = spustPrikazSKodem({program(), "--prepis", f.string()});
  EXPECT_EQ(v.kod, 1);
  EXPECT_EQ(v.vystup, "");
  EXPECT_EQ(v.chyby, "prepis selhal: testovací motor selhal\n");
}

TEST_F(PrepisProgramu, HodinovySouborVOmezenePameti) {
  // One hour at 16 kHz is 230 MB as float samples; streamed, the whole program stays far below that.
  domov.nastavPromennou("ZRM_TEST_MOTOR", "tony");
  const auto f = rec(domov / "hodina.flac", 3600);
  const auto v = spustPrikazSKodem({program(), "--prepis", f.string()}, std::chrono::minutes(5));
  EXPECT_EQ(v.kod, 0) << v.chyby;
  EXPECT_EQ(radky(v.vystup).size(), 1200u);
  EXPECT_LT(v.maxRss_kib, 150 * 1024);
}

// ---- the live transcript self-tests ----------------------------------------------------------------------

// A meeting folder: the microphone speaks (440 Hz) at 0 s of every 6 s, the far side (880 Hz) at 3 s.
fs::path schuzka(const fs::path& slozka, double sekund) {
  fs::create_directories(slozka);
  const std::string d = std::to_string(sekund);
  spustPrikaz({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
               "sine=f=440:r=48000:d=" + d, "-af", "volume='0.6*lt(mod(t,6),1.5)':eval=frame",
               (slozka / "mic.m4a").string()});
  spustPrikaz({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
               "sine=f=880:r=48000:d=" + d, "-af", "volume='0.6*between(mod(t,6),3,4.5)':eval=frame",
               (slozka / "system.m4a").string()});
  return slozka;
}

TEST_F(PrepisProgramu, TestZivehoPrepisuSMotorem) {
  // Half a minute in passes of 10 s: the pass at 20 s falls into the dictation window (19–23 s).
  domov.nastavPromennou("ZRM_TEST_MOTOR", "tony");
  const auto vstup = schuzka(domov / "vstup", 30);
  const auto v = spustPrikazSKodem({program(), "--test-zivy-prepis", vstup.string(), (domov / "ven").string(),
                                    "0.5", "10"});
  EXPECT_EQ(v.kod, 0) << v.vystup;
  const auto r = radky(v.vystup);
  ASSERT_GE(r.size(), 4u) << v.vystup;
  EXPECT_TRUE(std::regex_match(r[0], std::regex(R"(nahráno 30 s za 3\d s, procesor appky během nahrávání .*)")))
      << r[0];
  EXPECT_TRUE(std::regex_match(r[1], std::regex(R"(kolo 1: zvuk \d+\.\d s, výpočet .*, přepsáno do \d+ s, zpoždění .*)")))
      << r[1];
  EXPECT_NE(v.vystup.find(" (po stopce)"), std::string::npos);
  std::smatch s;
  ASSERT_TRUE(std::regex_search(v.vystup, s, std::regex(R"(odloženo kvůli diktování: (\d+) dotazů)")));
  EXPECT_GE(std::stoi(s[1]), 1);
  EXPECT_EQ(r.back(), "řádků přepisu: 10, soubor " + (domov / "ven/prepis-zivy.md").string());
  std::ifstream f(domov / "ven/prepis-zivy.md");
  std::string prvni;
  std::getline(f, prvni);
  EXPECT_EQ(prvni, "## Přepis");
}

TEST_F(PrepisProgramu, TestZivehoPrepisuBezMotoruAChybejiciStopy) {
  const auto vstup = schuzka(domov / "vstup", 3);
  auto v = spustPrikazSKodem({program(), "--test-zivy-prepis", vstup.string(), (domov / "ven").string(), "0.05"});
  EXPECT_EQ(v.kod, 1);
  EXPECT_TRUE(std::regex_match(radky(v.vystup).front(), std::regex("motor pro přepis chybí: \\S.*"))) << v.vystup;
  EXPECT_NE(v.vystup.find("řádků přepisu: 0"), std::string::npos) << v.vystup;

  // Without a login nothing reaches the service: "--test-zive" says so (after its 60 s wait for the final
  // deliveries) and fails.
  domov.nastavPromennou("ZRM_TEST_MOTOR", "tony");
  v = spustPrikazSKodem({program(), "--test-zive", vstup.string(), (domov / "ven2").string(), "0.05"});
  EXPECT_EQ(v.kod, 1);
  EXPECT_NE(v.vystup.find("živě: nic nedoručeno\n"), std::string::npos) << v.vystup;
  EXPECT_EQ(v.vystup.find("živě: server má"), std::string::npos) << v.vystup;
  EXPECT_NE(v.vystup.find("řádků přepisu: 1,"), std::string::npos) << v.vystup;

  fs::remove(vstup / "system.m4a");
  v = spustPrikazSKodem({program(), "--test-zivy-prepis", vstup.string(), (domov / "ven").string()});
  EXPECT_EQ(v.kod, 1);
  EXPECT_NE(v.vystup.find("nejde otevřít " + (vstup / "system.m4a").string()), std::string::npos) << v.vystup;
}

}  // namespace
