// The built program: a mode not in this build yet ends with status 2 before any window exists.
#include "platform/sys/Proces.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The build passes the program's path (TYRKA_EXE in the environment wins when set).
std::string program() {
  const char* p = std::getenv("TYRKA_EXE");
  return p ? p : TYRKA_TEST_EXE;
}

TEST(Program, NedostupnyRezimKonciStavem2) {
  ASSERT_FALSE(program().empty());
  struct Pripad {
    std::vector<std::string> slova;
    std::string zprava;
  };
  const Pripad pripady[] = {
      {{"--test-uklid"}, "Režim --test-uklid zatím není k dispozici.\n"},
      // The chain's order decides, not the arguments' order.
      {{"--hlidac", "--test-uklid"}, "Režim --test-uklid zatím není k dispozici.\n"},
      {{"--test-tym-nahled", "d", "--test-smazani-uctu"}, "Režim --test-smazani-uctu zatím není k dispozici.\n"},
  };
  for (const auto& p : pripady) {
    tyrka::sys::Prikaz prikaz;
    prikaz.argumenty = {program()};
    prikaz.argumenty.insert(prikaz.argumenty.end(), p.slova.begin(), p.slova.end());
    // No display: a one-shot mode must not need one.
    prikaz.pridatProstredi["DISPLAY"] = "";
    prikaz.pridatProstredi["QT_QPA_PLATFORM"] = "";
    prikaz.limit = std::chrono::seconds(20);
    const auto v = tyrka::sys::spust(prikaz);
    EXPECT_EQ(v.kod, 2) << p.slova.front() << v.chyby;
    EXPECT_EQ(v.chyby, p.zprava);
  }
}

}  // namespace
