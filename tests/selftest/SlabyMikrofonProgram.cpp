// "--test-slaby-mikrofon" through the built program on meeting folders made with sox: the report line for a
// meeting where both sides talk, for computer sound silent from the start (the reconnect schedule), for a far
// side that never comes through, and for a folder without its computer-sound track.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "selftest/Samotest.h"
#include "support/DocasnyDomov.h"
#include "support/Prikaz.h"

namespace tyrka {
namespace {

namespace fs = std::filesystem;

class SamotestSlabehoMikrofonu : public test::DocasnyDomovFixture {
 protected:
  // A track of `delka_s` seconds: a 300 Hz tone at half scale, or digital silence (no dither); made by sox,
  // then AAC.
  void stopa(const fs::path& slozka, const std::string& nazev, double delka_s, bool zvuk) {
    fs::create_directories(slozka);
    const fs::path wav = slozka / (nazev + ".wav");
    std::vector<std::string> sox{"sox", "-D", "-n", "-r", "48000", "-c", "1", "-b", "16", wav.string(), "synth",
                                 std::to_string(delka_s), "sine", "300"};
    if (zvuk) {
      sox.insert(sox.end(), {"vol", "0.5"});
    } else {
      sox.insert(sox.end(), {"vol", "0"});
    }
    test::spustPrikaz(sox);
    test::spustPrikaz({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", wav.string(), "-c:a", "aac", "-b:a",
                       "96k", (slozka / (nazev + ".m4a")).string()});
    fs::remove(wav);
  }

  std::string zprava(const fs::path& slozka) {
    const auto v = test::spustPrikazSKodem({test::programTyrky(), "--test-slaby-mikrofon", slozka.string()});
    EXPECT_EQ(v.kod, 0) << v.chyby;
    std::ifstream f(samotest::souborZpravy(), std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
};

TEST_F(SamotestSlabehoMikrofonu, ZpravaPodleSchuzky) {
  struct Pripad {
    const char* nazev;
    double delka_s;
    bool mikrofon, system;
    std::string radek;
  };
  for (const auto& p : {
           Pripad{"obě strany mluví", 150, true, true, "bez poplachu (2 min); druhá strana bez poplachu; bez napojení"},
           // Silent computer sound with the user quiet too: at 30 s, then after 60 and 120 s more.
           Pripad{"počítač mlčí", 400, false, false,
                  "bez poplachu (6 min); druhá strana bez poplachu; napojení 3×: 0.5 min, 1.5 min, 3.5 min"},
           // The user talks and the far side never comes through: no reconnection while the user speaks.
           Pripad{"druhá strana chybí", 200, true, false,
                  "bez poplachu (3 min); druhá strana poplach 1×, první v 1.5 min; bez napojení"},
       }) {
    SCOPED_TRACE(p.nazev);
    const fs::path slozka = domov / "schuzky" / p.nazev;
    stopa(slozka, "mic", p.delka_s, p.mikrofon);
    stopa(slozka, "system", p.delka_s, p.system);
    EXPECT_EQ(zprava(slozka), p.radek);
  }
}

TEST_F(SamotestSlabehoMikrofonu, ChybejiciStopaJeChybaSeStavem0) {
  const fs::path slozka = domov / "schuzky" / "bez systemu";
  stopa(slozka, "mic", 5, true);
  const auto radek = zprava(slozka);
  EXPECT_TRUE(radek.starts_with("chyba: ")) << radek;
  EXPECT_EQ(radek.find('\n'), std::string::npos);
}

}  // namespace
}  // namespace tyrka
