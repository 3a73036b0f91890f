#pragma once
// The settings screen's and the account deletion's self-tests. Each prints its lines on standard output, writes
// no report file and returns the process's exit status (the caller ends the process).
//
//   "--test-nastaveni-ui" base   samotestNastaveniUi   five pictures (the general tab and the organisation tab,
//                                                      dark and light, and the bar's menu) and six lines
//   "--test-smazani-ui" prefix   samotestSmazaniUi     the deletion card in three states
//   "--test-smazani-uctu"        samotestSmazaniUctu   a throw-away account deleted end to end (checks A–E)

#include <string>

class QMenu;

namespace tyrka {
class HlavniStav;
class NastaveniData;
struct ObrazovkyOkna;
}  // namespace tyrka

namespace tyrka::samotest {

// Needs the Qt application and the program's main window state, settings model, screens and bar menu (the
// caller makes the application's core and shell without launching them). Main thread only.
int samotestNastaveniUi(const std::string& zaklad, const QMenu& menu, HlavniStav& stav, NastaveniData& data,
                        const ObrazovkyOkna& obrazovky);
// Makes its own Qt application for pictures.
int samotestSmazaniUi(const std::string& predpona);
// Needs "ZRM_TYRKA_TOKEN_SOUBOR" (a token stored there), "ZRM_TEST_EMAIL" (an address of the test domain) and
// "ZRM_TEST_KODY" (a command printing {"<address>": "<code>"}); makes its own Qt core application.
int samotestSmazaniUctu();

// The test domain of throw-away accounts.
inline constexpr const char* kTestovaDomena = "tyrka-test.invalid";

}  // namespace tyrka::samotest
