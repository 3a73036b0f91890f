// The hot key on the test display, as the application starts it: the chosen key is filtered in the listener,
// so with "fn" (which X11 never reports) or the key switched off, the left Alt held through XTest starts
// nothing and leaves no trace in the log; with the left Alt chosen the same presses start and finish.
#include "platform/input/SyntetickeKlavesy.h"
#include "speech/Klavesa.h"

#include "support/NastaveniTestPomoc.h"
#include "support/QtAplikaceTestu.h"

#include <gtest/gtest.h>

TYRKA_QT_APLIKACE_TESTU("klavesa_x11_test");

namespace tyrka {
namespace {

class KlavesaX11Test : public test::ShellTest {};

TEST_F(KlavesaX11Test, JenZvolenaKlavesaProjdePoslechem) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under scripts/test-env";
  struct Pripad {
    DiktovaciKlavesa volba;
    const char* volani;
    size_t radkuLogu;
  };
  for (const Pripad& p : {Pripad{DiktovaciKlavesa::fn, "", 0}, Pripad{DiktovaciKlavesa::vypnuto, "", 0},
                          Pripad{DiktovaciKlavesa::levyOption, "start hotovo", 2}}) {
    SCOPED_TRACE(std::string(surovaHodnota(p.volba)));
    nastavDiktovaciKlavesu(p.volba);
    const size_t logPred = logy().size();
    Klavesa klavesa;
    std::string volani;
    auto zaznam = [&](const char* co) { volani += volani.empty() ? co : std::string(" ") + co; };
    bool diktuje = false;
    klavesa.start = [&] { zaznam("start"), diktuje = true; };
    klavesa.hotovo = [&] { zaznam("hotovo"), diktuje = false; };
    klavesa.zrus = [&] { zaznam("zrus"), diktuje = false; };
    klavesa.jedenTuk = [&] { zaznam("jedenTuk"); };
    klavesa.bezi = [&] { return diktuje; };
    klavesa.spust();
    test::zpracujPo(std::chrono::milliseconds(300));  // the listener's selection reaches the server
    ASSERT_TRUE(input::posliStisky({{input::Klaves::levyAlt, true}}));
    test::zpracujPo(std::chrono::milliseconds(800));
    ASSERT_TRUE(input::posliStisky({{input::Klaves::levyAlt, false}}));
    if (p.radkuLogu > 0) {
      EXPECT_TRUE(test::zpracujDokud([&] { return logy().size() >= logPred + p.radkuLogu; }));
    } else {
      test::zpracujPo(std::chrono::milliseconds(800));  // what the listener would pass has arrived (generous)
    }
    EXPECT_EQ(volani, p.volani);
    EXPECT_EQ(logy().size() - logPred, p.radkuLogu);
  }
}

}  // namespace
}  // namespace tyrka
