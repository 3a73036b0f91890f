// The cleaning self-test modes through the built program, with the deep-filter of its bundle:
// "--test-cisteni" on a two-track espeak-ng meeting, "--test-cisteni-schuzku" and "--test-cisteni-video".

#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <cstdlib>
#include <regex>

#include "SchuzkaFixtura.h"
#include "cleaning/CisteniFronta.h"
#include "platform/sys/Proces.h"
#include "support/DocasnyDomov.h"
#include "support/Prikaz.h"

namespace tyrka {
namespace {

namespace fs = std::filesystem;

std::string program() {
  const char* p = std::getenv("TYRKA_EXE");
  return p ? p : TYRKA_TEST_EXE;
}

class RezimCisteni : public test::DocasnyDomovFixture {
 protected:
  void SetUp() override { domov.zrusPromennou("ZRM_DEEP_FILTER"); }  // only the bundle's own tool
  sys::VysledekProcesu spust(const std::vector<std::string>& slova) {
    sys::Prikaz p;
    p.argumenty = {program()};
    p.argumenty.insert(p.argumenty.end(), slova.begin(), slova.end());
    p.pridatProstredi["DISPLAY"] = "";
    p.pridatProstredi["QT_QPA_PLATFORM"] = "";
    p.limit = std::chrono::seconds(300);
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
  EXPECT_NEAR(test::ebur128(ven / "smichano.m4a"), -18.0, 0.5);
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

}  // namespace
}  // namespace tyrka
