// Launch at login: the autostart entry is written once; an entry the user removed stays removed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/SpusteniPriPrihlaseni.h"
#include "support/NastaveniTestPomoc.h"

namespace tyrka {
namespace {

namespace fs = std::filesystem;

std::string precti(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class SpusteniPriPrihlaseniTest : public test::ShellTest {};

TEST_F(SpusteniPriPrihlaseniTest, ZapiseSeJednouASmazanyZustaneSmazany) {
  const fs::path program = "/opt/Uxo Týrka.app/Contents/MacOS/ZRMTyrka";
  const fs::path soubor = SpusteniPriPrihlaseni::soubor();
  EXPECT_EQ(soubor, domov / ".config" / "autostart" / "zrm-tyrka.desktop");
  EXPECT_TRUE(SpusteniPriPrihlaseni::zaregistruj(program));
  ASSERT_TRUE(fs::exists(soubor));
  EXPECT_NE(precti(soubor).find("Exec=\"/opt/Uxo Týrka.app/Contents/MacOS/ZRMTyrka\"\n"), std::string::npos);
  fs::remove(soubor);
  EXPECT_FALSE(SpusteniPriPrihlaseni::zaregistruj(program));
  EXPECT_FALSE(fs::exists(soubor));
}

// Only an installed bundle registers, and under the current name beside it; a development bundle (a build
// folder, a download) leaves the user's login alone.
TEST_F(SpusteniPriPrihlaseniTest, JenNainstalovanyBalicekPodSvymJmenem) {
  const fs::path soubor = SpusteniPriPrihlaseni::soubor();
  fs::create_directories(domov / "build");
  std::ofstream(domov / "build/CMakeCache.txt") << "";
  for (const fs::path& b : {domov / "build/Uxo Týrka.app", domov / "Downloads/Uxo Týrka.app"}) {
    EXPECT_FALSE(SpusteniPriPrihlaseni::zaregistrujBalicek(b)) << b;
    EXPECT_FALSE(fs::exists(soubor));
  }
  EXPECT_FALSE(SpusteniPriPrihlaseni::zaregistrujBalicek(std::nullopt));
  const fs::path instalace = domov / "prefix with space/lib/uxo-tyrka";
  fs::create_directories(instalace);
  std::ofstream(instalace / "instalace.txt") << "";
  EXPECT_TRUE(SpusteniPriPrihlaseni::zaregistrujBalicek(instalace / "ZRM Týrka.app"));
  const std::string program = (instalace / "Uxo Týrka.app/Contents/MacOS/ZRMTyrka").string();
  EXPECT_NE(precti(soubor).find("Exec=\"" + program + "\"\n"), std::string::npos) << precti(soubor);
  EXPECT_NE(precti(soubor).find("TryExec=" + program + "\n"), std::string::npos) << precti(soubor);
}

TEST(SpusteniPriPrihlaseniObsah, CestaJeVUvozovkachSeZnakySkrytymiProObeVrstvy) {
  struct Pripad {
    std::string cesta;
    std::string exec;
  };
  for (const auto& p : {Pripad{"/a b/c", R"(Exec="/a b/c")"}, Pripad{R"(/a"b)", R"(Exec="/a\\"b")"},
                        Pripad{R"(/a\b)", R"(Exec="/a\\\\b")"}, Pripad{"/a$b`c", R"(Exec="/a\\$b\\`c")"},
                        Pripad{"/100%", R"(Exec="/100%%")"}}) {
    SCOPED_TRACE(p.cesta);
    EXPECT_NE(SpusteniPriPrihlaseni::obsah(p.cesta).find(p.exec + "\n"), std::string::npos)
        << SpusteniPriPrihlaseni::obsah(p.cesta);
  }
}

}  // namespace
}  // namespace tyrka
