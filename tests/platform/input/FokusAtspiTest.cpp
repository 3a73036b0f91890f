// The focused element asked through the accessibility service: without a session or accessibility bus the
// answer is "unknown" (the dictation then pastes and leaves the text on the clipboard); with a private session
// bus, the accessibility bus it starts on demand and a window of another application that registers with it,
// the focused line edit is editable and a read-only field or a button is not.
#include "platform/input/FokusAtspi.h"
#include "platform/input/SondaZpristupneni.h"

#include "platform/sys/Proces.h"
#include "support/Cekani.h"
#include "support/DocasnyDomov.h"
#include "support/ProgramNaPozadi.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstdlib>
#include <string>

namespace tyrka::input {
namespace {

using namespace std::chrono_literals;

// The bus library wants an application object, as in the program.
class FokusAtspiTest : public test::DocasnyDomovFixture {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char nazev[] = "fokus_atspi_test";
    static char* argv[] = {nazev, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
  }
};

TEST_F(FokusAtspiTest, BezSbernicePristupnostiNeznamy) {
  // No session bus given and none in the environment, or one that cannot be reached.
  ASSERT_EQ(std::getenv("AT_SPI_BUS_ADDRESS"), nullptr);
  const char* sezeni = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!sezeni) {
    EXPECT_EQ(fokusAtspi(), FokusTextu::neznamy);
  }
  EXPECT_EQ(fokusAtspi({.sezeni = "unix:path=" + (domov.tmp() / "zadna-sbernice").string()}), FokusTextu::neznamy);
}

TEST_F(FokusAtspiTest, ZamerenePoleJineAplikaceJeZapisovatelne) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under scripts/test-env";
  for (const char* program : {"dbus-daemon", "xdotool"})
    if (!sys::najdiProgram(program)) GTEST_SKIP() << program << " is missing";
  if (!std::filesystem::exists("/usr/libexec/at-spi-bus-launcher")) GTEST_SKIP() << "at-spi2-core is missing";

  // A private session bus; the accessibility bus is started on demand through its service file.
  test::ProgramNaPozadi sbernice(sys::Prikaz{.argumenty = {"dbus-daemon", "--session", "--nofork", "--print-address=1"}});
  ASSERT_TRUE(test::pockejNa([&] { return sbernice.radek(0).has_value() || sbernice.skoncil(); }, 20s));
  const auto adresa = sbernice.radek(0);
  ASSERT_TRUE(adresa && adresa->rfind("unix:", 0) == 0) << adresa.value_or("");

  struct Pripad {
    const char* fokus;
    FokusTextu ocekavano;
  };
  for (const Pripad& p : {Pripad{"pole", FokusTextu::zapisovatelny}, Pripad{"jenCteni", FokusTextu::nezapisovatelny},
                          Pripad{"tlacitko", FokusTextu::nezapisovatelny}}) {
    SCOPED_TRACE(p.fokus);
    sys::Prikaz okno{.argumenty = {TYRKA_OKNO_S_POLEM, p.fokus}};
    okno.pridatProstredi = {{"DBUS_SESSION_BUS_ADDRESS", *adresa}, {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"}};
    test::ProgramNaPozadi aplikace(okno);
    ASSERT_TRUE(test::pockejNa([&] { return aplikace.radek(0).has_value() || aplikace.skoncil(); }, 30s));
    ASSERT_EQ(aplikace.radek(0).value_or(""), "pripraveno");
    // The window registers with the accessibility service shortly after it shows.
    FokusTextu odpoved = FokusTextu::neznamy;
    EXPECT_TRUE(test::pockejNa(
        [&] {
          odpoved = fokusAtspi({.sezeni = *adresa, .limit = 3s});
          return odpoved == p.ocekavano;
        },
        30s))
        << static_cast<int>(odpoved);
  }
}

// The accessibility permission: the display's key extensions and an accessibility service that answers. The
// service answers on a private session bus (started on demand there, or switched on by our request), and does
// not without a bus.
TEST_F(FokusAtspiTest, SondaZpristupneni) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under scripts/test-env";
  EXPECT_TRUE(klavesyDispleje());
  EXPECT_FALSE(klavesyDispleje(":987"));
  const std::string zadna = "unix:path=" + (domov.tmp() / "zadna-sbernice").string();
  EXPECT_FALSE(registrAtspiOdpovida({.sezeni = zadna}));
  EXPECT_FALSE(zapniPristupnost({.sezeni = zadna}));
  if (!sys::najdiProgram("dbus-daemon")) GTEST_SKIP() << "dbus-daemon is missing";
  if (!std::filesystem::exists("/usr/libexec/at-spi-bus-launcher")) GTEST_SKIP() << "at-spi2-core is missing";
  test::ProgramNaPozadi sbernice(sys::Prikaz{.argumenty = {"dbus-daemon", "--session", "--nofork", "--print-address=1"}});
  ASSERT_TRUE(test::pockejNa([&] { return sbernice.radek(0).has_value() || sbernice.skoncil(); }, 20s));
  const auto adresa = sbernice.radek(0);
  ASSERT_TRUE(adresa && adresa->rfind("unix:", 0) == 0) << adresa.value_or("");
  EXPECT_TRUE(zapniPristupnost({.sezeni = *adresa, .limit = 10s}));
  EXPECT_TRUE(test::pockejNa([&] { return registrAtspiOdpovida({.sezeni = *adresa, .limit = 3s}); }, 30s));
}

}  // namespace
}  // namespace tyrka::input
