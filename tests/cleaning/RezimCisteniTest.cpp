// The cleaning self-test modes through the built program, with the deep-filter of its bundle:
// "--test-cisteni" on a two-track espeak-ng meeting, "--test-cisteni-schuzku", "--test-cisteni-video" and
// "--test-cisteni-zive".

#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <cstdlib>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>

#include "SchuzkaFixtura.h"
#include "cleaning/CisteniFronta.h"
#include "cleaning/Vytizeni.h"
#include "platform/media/InfoMedia.h"
#include "platform/sys/Proces.h"
#include "support/DocasnyDomov.h"
#include "support/Prikaz.h"
#include "support/Sha256.h"

namespace tyrka {
namespace {

namespace fs = std::filesystem;

std::string program() {
  const char* p = std::getenv("TYRKA_EXE");
  return p ? p : TYRKA_TEST_EXE;
}

std::vector<std::string> radky(const std::string& s) {
  std::vector<std::string> v;
  std::istringstream in(s);
  for (std::string r; std::getline(in, r);) v.push_back(r);
  return v;
}

std::string obsah(const fs::path& soubor) {
  std::ifstream f(soubor, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

class RezimCisteni : public test::DocasnyDomovFixture {
 protected:
  void SetUp() override { domov.zrusPromennou("ZRM_DEEP_FILTER"); }  // only the bundle's own tool
  // The modes clean minutes of sound with the deep-filter; on a busy machine that takes several times as
  // long as on a quiet one. The limit only stops a program that hangs: it stays below the test's own
  // time-out so that the program's report still reaches the failure message.
  sys::VysledekProcesu spust(const std::vector<std::string>& slova) {
    sys::Prikaz p;
    p.argumenty = {program()};
    p.argumenty.insert(p.argumenty.end(), slova.begin(), slova.end());
    p.pridatProstredi["DISPLAY"] = "";
    p.pridatProstredi["QT_QPA_PLATFORM"] = "";
    p.limit = std::chrono::seconds(560);
    return sys::spust(p);
  }
};

TEST_F(RezimCisteni, TestCisteniNaDvouStopach) {
  const auto s = test::udelejSchuzku(domov.tmp() / "schuzka", 48);
  const fs::path ven = domov.tmp() / "ven";
  const auto v = spust({"--test-cisteni", s.slozka.string(), ven.string()});
  ASSERT_EQ(v.kod, 0) << v.vystup << v.chyby;
  const auto radek = v.vystup.find('\n');
  ASSERT_NE(radek, std::string::npos) << v.vystup;
  const std::string prvni = v.vystup.substr(0, radek);
  std::string popis = v.vystup.substr(radek + 1);
  while (!popis.empty() && popis.back() == '\n') popis.pop_back();
  std::cout << v.vystup;
  EXPECT_TRUE(std::regex_match(prvni, std::regex("OK za [0-9]+\\.[0-9] s: statistika [0-9]+\\.[0-9] s, zpoždění "
                                                  "[0-9]+\\.[0-9] s, AEC [0-9]+\\.[0-9] s, DeepFilterNet [0-9]+\\.[0-9] "
                                                  "s, filtry [0-9]+\\.[0-9] s(, pojistka [a-z]+ [0-9]+\\.[0-9] s)*, "
                                                  "mix [0-9]+\\.[0-9] s")))
      << prvni;
  EXPECT_TRUE(std::regex_match(popis, test::popisDvouStop())) << popis;
  {
    // Normalised to −18 LUFS; the limiter after that takes off what the voices' peaks cost (under 1.5 dB for
    // these synthetic voices) and nothing makes it up again.
    const double hlasitost = test::ebur128(ven / "smichano.m4a");
    EXPECT_LE(hlasitost, -17.5);
    EXPECT_GE(hlasitost, -19.5);
  }
  const double pred = test::urovenUseku(s.slozka / "mic.m4a", s.mluviA) - test::urovenUseku(s.slozka / "mic.m4a", s.mluviB);
  const fs::path cisty = ven / "stopy" / "mic.m4a";
  const double po = test::urovenUseku(cisty, s.mluviA) - test::urovenUseku(cisty, s.mluviB);
  EXPECT_GE(pred - po, 10.0) << "leak of A: " << pred << " dB before, " << po << " dB after";
}

TEST_F(RezimCisteni, TestCisteniBezMikrofonuHlasiChybu) {
  const auto v = spust({"--test-cisteni", (domov.tmp() / "nic").string(), (domov.tmp() / "ven").string()});
  EXPECT_EQ(v.kod, 1);
  EXPECT_TRUE(v.vystup.starts_with("CHYBA: ")) << v.vystup;
}

TEST_F(RezimCisteni, TestCisteniSchuzky) {
  const auto s = test::udelejSchuzku(domov.tmp() / "2025-03-01_10-00-00", 24);
  const auto v = spust({"--test-cisteni-schuzku", s.slozka.string()});
  ASSERT_EQ(v.kod, 0) << v.vystup << v.chyby;
  EXPECT_TRUE(std::regex_match(v.vystup, std::regex("OK za [0-9]+ s, metadata: cisteni=1\n"))) << v.vystup;
  const auto m = CisteniFronta::meta(s.slozka);
  ASSERT_TRUE(m);
  for (const char* klic : {"cisteni", "cisteni_cas", "cisteni_popis", "cisteni_trvani"})
    EXPECT_TRUE(m->contains(klic)) << klic;
  EXPECT_EQ((*m)["status"], "completed");
}

TEST_F(RezimCisteni, TestCisteniVidea) {
  const auto s = test::udelejSchuzku(domov.tmp() / "zdroj", 12);
  const fs::path film = domov.tmp() / "2025-03-01_10-00-00.mov";
  test::spustPrikaz({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=d=12:s=160x120:r=5", "-i",
                     (s.slozka / "system.m4a").string(), "-i", (s.slozka / "mic.m4a").string(), "-map", "0", "-map",
                     "1", "-map", "2", "-c:a", "copy", "-c:v", "libx264", "-preset", "ultrafast", "-y", film.string()});
  const auto v = spust({"--test-cisteni-video", film.string()});
  ASSERT_EQ(v.kod, 0) << v.vystup << v.chyby;
  EXPECT_EQ(v.vystup.substr(v.vystup.find(" s, ")), " s, vyčištěno: true, " + film.string() + ".zvuk.m4a\n");
  char hodnota[16] = {};
  const auto n = ::getxattr((film.string() + ".zvuk.m4a").c_str(), "user.cz.zubrovnik.cisteni", hodnota, sizeof hodnota);
  if (n >= 0) {
    EXPECT_EQ(std::string(hodnota, static_cast<std::size_t>(n)), "1");
  }
}

// "--test-cisteni-zive" on a three-minute meeting with the tone engine standing in for speech recognition:
// each block's measurements, the description in its grammar, the live loudness next to the whole-file one.
TEST_F(RezimCisteni, TestCisteniZiveTriMinuty) {
  domov.nastavPromennou("ZRM_TEST_MOTOR", "tony");
  const auto s = test::udelejSchuzku(domov.tmp() / "schuzka", 180);
  const fs::path ven = domov.tmp() / "ven";
  const auto otisk = [&] {
    return test::sha256SouboruHex(s.slozka / "mic.m4a") + test::sha256SouboruHex(s.slozka / "system.m4a");
  };
  const std::string otiskPred = otisk();
  const auto v = spust({"--test-cisteni-zive", s.slozka.string(), ven.string(), "3"});
  std::cout << v.vystup << v.chyby;
  const auto r = radky(v.vystup);

  // Live cleaning that cannot keep up switches itself off for the rest of the call, as designed: on a busy
  // machine every block is postponed to the finish (the load safeguard) and the finish may outrun its
  // 300 s, or a block may take longer than allowed. The switch-off is said once with its reason, nothing
  // half-cleaned is handed over, and the recording stays whole and untouched for the cleaning after the call.
  const std::regex vypnuto("CHYBA čištění po blocích doběhlo \\(vypnuto: (.*)\\)");
  std::vector<std::string> duvody;
  for (const auto& radek : r) {
    std::smatch m;
    if (std::regex_match(radek, m, vypnuto)) duvody.push_back(m[1]);
  }
  if (!duvody.empty()) {
    ASSERT_EQ(duvody.size(), 1u) << v.vystup;
    const std::string& duvod = duvody[0];
    EXPECT_TRUE(std::regex_match(duvod, std::regex("přerušeno \\(vypnuto nebo vypršel čas\\)|blok [0-9]+ se čistil "
                                                   "[0-9]+ s|nestíhá, nevyčištěno [0-9]+ s(, zátěž .*)?")))
        << duvod;
    const auto zatez = CisteniZvuku::vytizeno();
    EXPECT_TRUE(zatez) << "live cleaning switched off on an idle machine: " << duvod;
    std::cout << "live cleaning switched off on a busy machine (" << zatez.value_or("-") << "): " << duvod << "\n";
    EXPECT_EQ(v.kod, 1);
    EXPECT_NE(r.empty() ? "" : r.back(), "VŠE OK");
    // The program's log: "<time> <text>" a line.
    const auto log = radky(obsah(domov / "Library/Logs/ZRMTyrka.log"));
    const std::string zLogu = " schůzka test: čištění během hovoru vypnuto (" + duvod + "), vyčistí se po hovoru celé";
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.ends_with(zLogu); }), 1)
        << obsah(domov / "Library/Logs/ZRMTyrka.log");
    EXPECT_FALSE(fs::exists(ven / "zive" / "smichano.m4a"));
    EXPECT_EQ(otisk(), otiskPred);
    // What the cleaner was fed is the whole meeting.
    for (const char* vstup : {"mic-vstup.caf", "system-vstup.caf"})
      EXPECT_NEAR(media::delkaSouboru(ven / vstup).value_or(0), 180.0, 0.1) << vstup;
    return;
  }

  // Each block's measurements: one live block of 120 s, the last 60 s at the finish.
  const std::regex blok("      blok ([0-9]+): zvuk ([0-9]+) s, čištění [0-9]+\\.[0-9] s, přepis [0-9]+\\.[0-9] s, procesor "
                        "[0-9]+\\.[0-9] s = [0-9]+ % jednoho jádra po dobu bloku");
  std::vector<std::string> zvuky;
  for (const auto& radek : r) {
    std::smatch m;
    if (std::regex_match(radek, m, blok)) zvuky.push_back(m[2]);
  }
  EXPECT_EQ(zvuky, (std::vector<std::string>{"120", "60"}));

  // The description in its grammar.
  const std::regex poStopce("      po stopce: [0-9]+\\.[0-9] s \\(dočištění posledního bloku \\+ smíchání\\), celkem [0-9]+ s; "
                            "(živě po 120 s, 2 bloků(; repro→mikrofon [0-9]+ ms / [0-9]\\.[0-9]{3})?"
                            "(; mikrofon→zvuk počítače [0-9]+ ms / [0-9]\\.[0-9]{3})?(; AEC nic)?(; [^;]+)?"
                            "; hlasitost před srovnáním -?[0-9]+\\.[0-9] LUFS)");
  bool maPopis = false;
  for (const auto& radek : r) {
    std::smatch m;
    if (!std::regex_match(radek, m, poStopce)) continue;
    maPopis = true;
    EXPECT_NE(m[1].str().find("; repro→mikrofon 30 ms / "), std::string::npos) << "the meeting's loudspeaker copy is 30 ms late";
    EXPECT_EQ(m[1].str().find("; AEC nic"), std::string::npos);
  }
  EXPECT_TRUE(maPopis) << v.vystup;

  // The live result's loudness next to the whole-file cleaning's.
  const std::regex hlasitost("(OK    |CHYBA )hlasitost: po blocích (-?[0-9.]+) LUFS, celek (-?[0-9.]+) LUFS \\(cíl −18\\)");
  bool maHlasitost = false;
  for (const auto& radek : r) {
    std::smatch m;
    if (!std::regex_match(radek, m, hlasitost)) continue;
    maHlasitost = true;
    EXPECT_NEAR(std::stod(m[2]), std::stod(m[3]), 1.0);
    EXPECT_NEAR(std::stod(m[2]), -18.0, 1.0);
  }
  EXPECT_TRUE(maHlasitost) << v.vystup;
  EXPECT_TRUE(std::find(r.begin(), r.end(), "OK    čištění po blocích doběhlo") != r.end());
  // The safeguard run needs a live block; a machine busier than its cores less 2 postpones every block to
  // the finish (the load safeguard), where a slow block is accepted.
  const std::regex pojistka("(OK    |CHYBA )pojistka: pomalý blok vypne čištění do konce hovoru \\((.*)\\), po hovoru postaru");
  std::optional<bool> pojistkaProsla;
  for (const auto& radek : r) {
    std::smatch m;
    if (!std::regex_match(radek, m, pojistka)) continue;
    pojistkaProsla = m[1] == "OK    ";
    if (*pojistkaProsla) {
      EXPECT_TRUE(std::regex_match(m[2].str(), std::regex("blok 1 se čistil [0-9]+ s"))) << m[2];
    }
  }
  ASSERT_TRUE(pojistkaProsla) << v.vystup;
  if (*pojistkaProsla) {
    EXPECT_EQ(v.kod, 0);
    EXPECT_EQ(r.back(), "VŠE OK");
    EXPECT_FALSE(fs::exists(ven / "zive" / "pojistka.m4a"));
  } else {
    const auto zatez = CisteniZvuku::vytizeno();
    EXPECT_TRUE(zatez) << "the safeguard failed on an idle machine";
    std::cout << "safeguard run postponed by the machine's load: " << zatez.value_or("-") << "\n";
  }
  EXPECT_TRUE(fs::exists(ven / "zive" / "smichano.m4a"));
  EXPECT_TRUE(fs::exists(ven / "celek" / "smichano.m4a"));
  EXPECT_FALSE(fs::exists(ven / "mic-vstup.caf"));
  EXPECT_FALSE(fs::exists(ven / "system-vstup.caf"));
}

}  // namespace
}  // namespace tyrka
