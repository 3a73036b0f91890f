/*
 * Checks that writing to a meeting's mov.json merges: new keys are added, repeated keys are
 * overwritten and the others stay, so separate steps can each write their own part.
 */
#include "base/MovSchuzky.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/sys/SdilenyJson.h"
#include "support/DocasnyDomov.h"

namespace tyrka {
namespace {

namespace fs = std::filesystem;

TEST(MovSchuzky, MergesKeysIntoTheRecord) {
  test::DocasnyDomov domov;
  const fs::path slozka = domov.tmp();
  const fs::path soubor = slozka / "mov.json";

  MovSchuzky::zapis(slozka, {{"stav", "ok"}, {"delka", 25}, {"zacatek", "2025-03-01T10:00:00Z"}});
  MovSchuzky::zapis(slozka, {{"server", "hotovo"}, {"server_cas", "2025-03-01T11:00:00Z"}});
  auto obj = sys::SdilenyJson::precti(soubor);
  ASSERT_TRUE(obj);
  EXPECT_EQ(*obj, (nlohmann::json{{"stav", "ok"},
                                  {"delka", 25},
                                  {"zacatek", "2025-03-01T10:00:00Z"},
                                  {"server", "hotovo"},
                                  {"server_cas", "2025-03-01T11:00:00Z"}}));
  // Only the repeated key changes: stav goes from "ok" to "selhal" while delka stays 25.
  MovSchuzky::zapis(slozka, {{"stav", "selhal"}});
  EXPECT_EQ((*sys::SdilenyJson::precti(soubor))["stav"], "selhal");
  EXPECT_EQ((*sys::SdilenyJson::precti(soubor))["delka"], 25);

  // A damaged record counts as empty.
  std::ofstream(soubor) << "{nejde to";
  // Text that cannot be parsed does not block the write. The record starts again with just these
  // two keys, and the earlier stav and delka are gone.
  MovSchuzky::zapis(slozka, {{"server", "selhalo"}, {"chyba", "x"}});
  EXPECT_EQ(*sys::SdilenyJson::precti(soubor), (nlohmann::json{{"server", "selhalo"}, {"chyba", "x"}}));
}

}  // namespace
}  // namespace tyrka
