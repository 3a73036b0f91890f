/*
 * Checks two things ObrazovkaVidea derives from a list of displays: the labelled entries offered
 * to the user, and which display a stored choice resolves to. Both rule sets run as tables of
 * cases over made-up displays built by one helper, with the choice passed in as an argument. The
 * last test instead goes through the stored setting, so it works in a temporary home and replaces
 * the shared settings store at its start and end.
 */
#include "recorder/ObrazovkaVidea.h"

#include "platform/sys/UlozisteNastaveni.h"
#include "base/Nastaveni.h"
#include "support/DocasnyDomov.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using tyrka::ObrazovkaVidea;
using tyrka::capture::Displej;
using Polozka = tyrka::ObrazovkaVidea::Polozka;

namespace {

Displej d(uint32_t cislo, std::string nazev, bool hlavni = false, std::optional<std::string> id = std::nullopt) {
  Displej x;
  x.cislo = cislo;
  x.nazev = std::move(nazev);
  x.hlavni = hlavni;
  // An omitted id becomes one derived from the number, so d(7, ...) gets "HDMI-7". An explicit
  // empty string stays empty, because value_or only replaces nullopt; that is how cases build a
  // display without a stable id.
  x.id = id.value_or("HDMI-" + std::to_string(cislo));
  x.meze = {int(cislo) * 1920, 0, 1920, 1080};
  return x;
}

struct PripadSeznamu {
  const char* popis;
  std::vector<Displej> displeje;
  std::vector<Polozka> ocekavane;
};

class SeznamDispleju : public ::testing::TestWithParam<PripadSeznamu> {};

TEST_P(SeznamDispleju, NamesNumbersAndMainMark) {
  EXPECT_EQ(ObrazovkaVidea::seznam(GetParam().displeje), GetParam().ocekavane);
}

// Numbering looks at the whole input, before entries are dropped. With displays 0 and 3 both named
// "LG", number 0 yields no entry, yet the remaining one is still called "LG 2" and not plain "LG".
INSTANTIATE_TEST_SUITE_P(
    Pravidla, SeznamDispleju,
    ::testing::Values(
        PripadSeznamu{"one display", {d(7, "DELL U2720Q", true)}, {{"HDMI-7", "DELL U2720Q (hlavní)", 7}}},
        PripadSeznamu{"same model twice, the first main",
                      {d(1, "LG", true), d(2, "LG")},
                      {{"HDMI-1", "LG 1 (hlavní)", 1}, {"HDMI-2", "LG 2", 2}}},
        PripadSeznamu{"different names get no numbers",
                      {d(1, "LG", true), d(2, "DELL")},
                      {{"HDMI-1", "LG (hlavní)", 1}, {"HDMI-2", "DELL", 2}}},
        PripadSeznamu{"the main display is the marked one, not the first",
                      {d(1, "A"), d(2, "B", true)},
                      {{"HDMI-1", "A", 1}, {"HDMI-2", "B (hlavní)", 2}}},
        PripadSeznamu{"a display without a stable id is left out but keeps its position",
                      {d(1, "LG", true, ""), d(2, "LG")},
                      {{"HDMI-2", "LG 2", 2}}},
        PripadSeznamu{"a display without a number is left out, still counted among equal names",
                      {d(0, "LG"), d(3, "LG", true)},
                      {{"HDMI-3", "LG 2 (hlavní)", 3}}},
        PripadSeznamu{"no displays", {}, {}}),
    [](const auto& info) { return "P" + std::to_string(info.index); });

struct PripadVolby {
  const char* popis;
  std::vector<Displej> displeje;
  std::optional<std::string> volba;
  // Zero is expected both for an empty list and for a main display whose number is 0; the next
  // field tells the two apart, being nullopt only for the empty list.
  uint32_t displej;                  // displej()
  std::optional<uint32_t> obrazovka;  // obrazovka()'s number
};

class VolbaDispleje : public ::testing::TestWithParam<PripadVolby> {};

TEST_P(VolbaDispleje, ChosenElseMainElseFirst) {
  const auto& p = GetParam();
  EXPECT_EQ(ObrazovkaVidea::displej(p.displeje, p.volba), p.displej) << p.popis;
  const auto o = ObrazovkaVidea::obrazovka(p.displeje, p.volba);
  // Stops the case when only one side has a value, so the dereference of the expected number below
  // is reached only when both exist.
  ASSERT_EQ(o.has_value(), p.obrazovka.has_value()) << p.popis;
  if (o) {
    EXPECT_EQ(o->cislo, *p.obrazovka) << p.popis;
  }
}

// An empty choice must not match a display whose id is empty: with display 1 main and display 2
// having id "", the choice "" resolves to 1, not 2. An id that is not in the list, such as
// "HDMI-9", falls back to the main display in the same way.
INSTANTIATE_TEST_SUITE_P(
    Pravidla, VolbaDispleje,
    ::testing::Values(
        PripadVolby{"no choice: the main display", {d(1, "A"), d(2, "B", true)}, std::nullopt, 2, 2},
        PripadVolby{"a connected choice", {d(1, "A", true), d(2, "B")}, "HDMI-2", 2, 2},
        PripadVolby{"a disconnected choice: the main display", {d(1, "A", true), d(2, "B")}, "HDMI-9", 1, 1},
        PripadVolby{"the choice matches exactly, not by prefix", {d(1, "A", true), d(12, "B")}, "HDMI-1 ", 1, 1},
        PripadVolby{"nothing marked main: the first", {d(4, "A"), d(5, "B")}, std::nullopt, 4, 4},
        PripadVolby{"a display without an id is never the chosen one",
                    {d(1, "A", true), d(2, "B", false, "")},
                    "", 1, 1},
        PripadVolby{"the main display has no number: the first screen serves the bubble",
                    {d(0, "A", true), d(2, "B")}, std::nullopt, 0, 0},
        PripadVolby{"no displays", {}, "HDMI-1", 0, std::nullopt}),
    [](const auto& info) { return "P" + std::to_string(info.index); });

TEST(ObrazovkaVideaNastaveni, TheStoredChoiceIsReadAndKeptWhileItsDisplayIsAway) {
  tyrka::test::DocasnyDomov domov;
  tyrka::sys::UlozisteNastaveni::nahradSdilene(nullptr);
  const std::vector<Displej> obe{d(1, "A", true), d(2, "B")};
  const std::vector<Displej> jenHlavni{d(1, "A", true)};

  // The overload without a choice argument follows the stored setting. Nothing is stored yet, so
  // the main display 1 is expected, and storing "HDMI-2" moves the answer to 2.
  EXPECT_EQ(ObrazovkaVidea::displej(obe), 1u);
  tyrka::nastavObrazovkaVidea("HDMI-2");
  EXPECT_EQ(ObrazovkaVidea::displej(obe), 2u);
  // Unplugged: the main display, and the choice stays for when it comes back.
  EXPECT_EQ(ObrazovkaVidea::displej(jenHlavni), 1u);
  // Resolving to the fallback must not overwrite the setting; otherwise the next check, with both
  // displays back and nothing stored anew, would give 1.
  EXPECT_EQ(tyrka::obrazovkaVidea(), std::optional<std::string>("HDMI-2"));
  EXPECT_EQ(ObrazovkaVidea::displej(obe), 2u);
  tyrka::sys::UlozisteNastaveni::nahradSdilene(nullptr);
}

}  // namespace
