#include "platform/sys/Pocitac.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tyrka::sys {
namespace {

TEST(Pocitac, PrettyNameFirstThenHostNameElseNothing) {
  struct Pripad {
    std::optional<std::string> informace;
    std::optional<std::string> hostitel;
    std::optional<std::string> ocekavane;
  };
  const Pripad pripady[] = {
      {"PRETTY_HOSTNAME=\"Jana – pracovní\"\nCHASSIS=laptop\n", "jana-nb", "Jana – pracovní"},
      {"CHASSIS=laptop\n", "jana-nb", "jana-nb"},
      {std::nullopt, "jana-nb", "jana-nb"},
      {"PRETTY_HOSTNAME=\"\"\n", "jana-nb", "jana-nb"},          // empty pretty name: the host name
      {"PRETTY_HOSTNAME=\"  \t\"\n", std::nullopt, std::nullopt},
      {"PRETTY_HOSTNAME=\"a\\nb\"", "x", "a\\nb"},               // only \" \\ \` \$ are escapes in quotes
      {"PRETTY_HOSTNAME=\"Řádek\x01\x7F\"", "x", "Řádek"},       // control characters dropped
      {"PRETTY_HOSTNAME=\"\xC3\x28\"", "host", "host"},           // not UTF-8: the host name
      {std::nullopt, "\xFF", std::nullopt},
      {std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& p : pripady) {
    EXPECT_EQ(nazevPocitaceZ(p.informace, p.hostitel), p.ocekavane)
        << p.informace.value_or("(žádné)") << " / " << p.hostitel.value_or("(žádný)");
  }
}

TEST(Pocitac, EnvironmentStyleValues) {
  struct Pripad {
    const char* text;
    std::optional<std::string> ocekavane;
  };
  const Pripad pripady[] = {
      {"KLIC=hodnota", "hodnota"},
      {"  KLIC = 'jedna dvě'  ", "jedna dvě"},
      {"KLIC=\"a \\\"b\\\" \\\\ c\"", "a \"b\" \\ c"},
      {"KLIC=a\\ b", "a b"},
      {"KLIC=\"ab\"'cd'ef", "abcdef"},
      {"# KLIC=komentar\n; KLIC=taky\nJINY=1", std::nullopt},
      {"KLIC=prvni\nKLIC=druhy", "druhy"},
      {"KLICX=ne\nXKLIC=ne", std::nullopt},
      {"KLIC=\"neukonceny", "neukonceny"},
      {"KLIC=okno\r\n", "okno"},
  };
  for (const auto& p : pripady) EXPECT_EQ(hodnotaZPromennych(p.text, "KLIC"), p.ocekavane) << p.text;
}

TEST(Pocitac, ThisComputerHasAName) {
  // The test machine always has a host name; whatever it is, it can travel in a header.
  const auto nazev = nazevPocitace();
  ASSERT_TRUE(nazev);
  for (char c : *nazev) EXPECT_GE(static_cast<unsigned char>(c), 0x20);
}

}  // namespace
}  // namespace tyrka::sys
