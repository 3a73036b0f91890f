#include "base/Text.h"

#include <gtest/gtest.h>

namespace tyrka {
namespace {

TEST(Text, VelkyZacatek) {
  struct Pripad {
    const char* text;
    const char* ocekavany;
  };
  const Pripad pripady[] = {
      {"ß nejde", "SS nejde"},   // the full mapping, one letter to two
      {"čas vypršel", "Čas vypršel"},
      {"Už velké", "Už velké"},
      {"ǆungle", "Ǆungle"},      // upper case (Ǆ), not title case (ǅ)
      {"e\xCC\x81 s čárkou", "E\xCC\x81 s čárkou"},  // a letter and its combining accent are one character
      {"1 chyba", "1 chyba"},
      {"", ""},
  };
  for (const auto& p : pripady) EXPECT_EQ(sVelkymZacatkem(p.text), p.ocekavany) << p.text;
}

}  // namespace
}  // namespace tyrka
