// "--test-zapis-videa" run as a function: the unguarded writer breaks (A), the guarded one writes a whole
// movie (B), and joining skips a small unreadable part and stops on a large one (C).

#include <gtest/gtest.h>

#include <sstream>

#include "selftest/VideoTesty.h"
#include "support/DocasnyDomov.h"

namespace tyrka {
namespace {

namespace fs = std::filesystem;

class SamotestZapisuVidea : public test::DocasnyDomovFixture {};

TEST_F(SamotestZapisuVidea, WithoutTheGuardTheWriterFailsWithItEverythingPasses) {
  testing::internal::CaptureStdout();
  const int stav = samotest::testZapisVidea({});
  const std::string vystup = testing::internal::GetCapturedStdout();
  std::vector<std::string> r;
  std::istringstream s(vystup);
  for (std::string l; std::getline(s, l);) r.push_back(l);

  EXPECT_EQ(stav, 0) << vystup;
  ASSERT_EQ(r.size(), 9u) << vystup;
  EXPECT_EQ(r[0].rfind("OK    A: bez ochrany zapisovač selhal (simulace vyvolá příčinu): částí po selhání ", 0), 0u);
  EXPECT_EQ(r[1].rfind("OK    B: s ochranou zapisovač neselhal (stav 1) ", 0), 0u) << r[1];
  EXPECT_EQ(r[2].rfind("OK    B: zahozeny snímky se starším/stejným časem: ", 0), 0u) << r[2];
  EXPECT_EQ(r[3], "OK    B: opakovač vložil 1 snímek (statická obrazovka), při zadrhnutí kodéru nic: 1");
  EXPECT_EQ(r[4].rfind("OK    B: video čitelné, ", 0), 0u) << r[4];
  EXPECT_TRUE(r[4].ends_with(" s, stop 3")) << r[4];
  EXPECT_EQ(r[5].rfind("OK    C: slepeno bez nečitelné části, ", 0), 0u) << r[5];
  EXPECT_EQ(r[6].rfind("OK    C: log: ", 0), 0u) << r[6];
  EXPECT_EQ(r[7], "OK    C: velká nečitelná část slepení zastaví");
  EXPECT_EQ(r[8], "VŠE OK");

  // The work folder (in the per-user temporary folder) stays with both movies and the unguarded run's next part.
  std::vector<fs::path> slozky;
  bool zprava = false;
  for (const auto& e : fs::recursive_directory_iterator(domov.tmp())) {
    if (e.is_directory() && e.path().filename().string().starts_with("zrm-test-zapis-")) slozky.push_back(e.path());
    zprava |= e.path().filename() == "zrm-tyrka-test.txt";
  }
  ASSERT_EQ(slozky.size(), 1u);
  for (const char* f : {"bez-ochrany.mov", "bez-ochrany.cast2.mov", "s-ochranou.mov", "slepene.mov"})
    EXPECT_TRUE(fs::exists(slozky[0] / f)) << f;
  EXPECT_FALSE(fs::exists(slozky[0] / "s-ochranou.cast2.mov"));
  EXPECT_TRUE(zprava);
}

}  // namespace
}  // namespace tyrka
