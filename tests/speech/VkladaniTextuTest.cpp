// Text insertion on the test display: what stays on the clipboard, and which focused widgets take text.
#include "speech/ui/VkladaniTextu.h"

#include "speech/Diktovani.h"
#include "support/NastaveniTestPomoc.h"
#include "support/ProgramNaPozadi.h"
#include "support/QtAplikaceTestu.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

TYRKA_QT_APLIKACE_TESTU("vkladani_textu_test");

namespace tyrka {
namespace {

class VkladaniTextuTest : public test::ShellTest {};

TEST_F(VkladaniTextuTest, SchrankaBezTextuNeboNechatTextPonecha) {
  QWidget okno;
  auto* l = new QVBoxLayout(&okno);
  auto* pole = new QLineEdit;
  l->addWidget(pole);
  okno.show();
  okno.activateWindow();
  ASSERT_TRUE(test::dejXFokus(okno));
  pole->setFocus();
  ASSERT_TRUE(test::zpracujDokud([&] { return QApplication::focusWidget() == pole && okno.isActiveWindow(); }));
  auto* obrazek = new QMimeData;
  obrazek->setData("image/png", QByteArray("\x89PNG", 4));
  QGuiApplication::clipboard()->setMimeData(obrazek);  // no plain text
  vlozText("první ", false);
  EXPECT_TRUE(test::zpracujDokud([&] { return pole->text() == "první "; }));
  test::zpracujPo(std::chrono::milliseconds(1200));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "první ");

  QGuiApplication::clipboard()->setText("stará");
  vlozText("druhý ", true);
  EXPECT_TRUE(test::zpracujDokud([&] { return pole->text() == "první druhý "; }));
  test::zpracujPo(std::chrono::milliseconds(1200));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "druhý ");
}

// Ctrl+V could not be sent: nothing was pasted, so the dictated text stays on the clipboard and the previous
// text does not come back over it after 0.6 s.
TEST_F(VkladaniTextuTest, NeodeslaneVlozeniNechaTextVeSchrance) {
  QGuiApplication::clipboard()->setText("stará");
  ASSERT_TRUE(test::zpracujDokud([&] { return QGuiApplication::clipboard()->text() == "stará"; }));
  int poslano = 0;
  EXPECT_FALSE(vlozText("diktát ", false, [&] { return ++poslano, false; }));
  EXPECT_EQ(poslano, 1);
  test::zpracujPo(std::chrono::milliseconds(1200));  // well past the 0.6 s of a restore
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "diktát ");
  const auto radky = logy();
  EXPECT_NE(std::find(radky.begin(), radky.end(), "diktování: klávesu Ctrl+V nejde poslat, text zůstává ve schránce"),
            radky.end());

  // Sent: the old text comes back.
  QGuiApplication::clipboard()->setText("stará");
  ASSERT_TRUE(test::zpracujDokud([&] { return QGuiApplication::clipboard()->text() == "stará"; }));
  EXPECT_TRUE(vlozText("druhý ", false, [] { return true; }));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "druhý ");
  test::zpracujPo(std::chrono::milliseconds(1200));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "stará");
}

TEST_F(VkladaniTextuTest, KamPsatJenDoPolePrijimajicihoText) {
  QWidget okno;
  auto* l = new QVBoxLayout(&okno);
  auto* pole = new QLineEdit;
  auto* jenCteni = new QLineEdit;
  jenCteni->setReadOnly(true);
  auto* popisek = new QLabel("popisek");
  popisek->setFocusPolicy(Qt::StrongFocus);
  l->addWidget(pole);
  l->addWidget(jenCteni);
  l->addWidget(popisek);
  okno.show();
  okno.activateWindow();
  ASSERT_TRUE(test::dejXFokus(okno));
  ASSERT_TRUE(test::zpracujDokud([&] { return okno.isActiveWindow(); }));
  struct Pripad {
    QWidget* fokus;
    bool kamPsat;
  };
  for (const auto& p : {Pripad{pole, true}, Pripad{jenCteni, false}, Pripad{popisek, false}}) {
    p.fokus->setFocus();
    ASSERT_TRUE(test::zpracujDokud([&] { return QApplication::focusWidget() == p.fokus; }));
    EXPECT_EQ(jeKamPsat(), p.kamPsat) << p.fokus->metaObject()->className();
  }
  okno.hide();
  test::zpracujPo(std::chrono::milliseconds(100));
  EXPECT_FALSE(jeKamPsat());
}

// A line edit of another program has the focus and the desktop offers no accessibility service: where the
// focus is cannot be told, so a dictation pastes its text there and also leaves it on the clipboard, with
// the bubble.
TEST_F(VkladaniTextuTest, CiziOknoBezPristupnostiVlozeniATextZustaneVeSchrance) {
  ASSERT_EQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "run under scripts/test-env";
  test::ProgramNaPozadi okno(sys::Prikaz{.argumenty = {TYRKA_OKNO_S_POLEM, "pole"}});
  ASSERT_TRUE(test::zpracujDokud([&] { return okno.radek(0).has_value() || okno.skoncil(); }, std::chrono::seconds(30)));
  ASSERT_EQ(okno.radek(0).value_or(""), "pripraveno");
  EXPECT_FALSE(jeKamPsat());

  QGuiApplication::clipboard()->setText("stará schránka");
  std::vector<std::string> bubliny;
  Diktovani diktovani({.spustZaznam = [] {},
                       .zastavZaznam = [] { return std::vector<float>(16000, 0.1f); },
                       .prepis = [](const std::vector<float>&) { return VysledekDiktatu{"Ahoj odjinud", "test"}; },
                       .jeKamPsat = jeKamPsat,
                       .vloz = [](const std::string& t, bool nechat) { return vlozText(t, nechat); },
                       .bublina = [&](bool ukaz, const std::string& a, const std::string& b) {
                         bubliny.push_back(ukaz ? a + " / " + b : "pryč");
                       }});
  diktovani.zacniDiktat();
  diktovani.dokonciDiktat();
  auto posledni = [&] {
    const auto r = okno.radky();
    return r.empty() ? std::string() : r.back();
  };
  EXPECT_TRUE(test::zpracujDokud([&] { return posledni() == "text:Ahoj odjinud "; }, std::chrono::seconds(10)))
      << posledni();
  test::zpracujPo(std::chrono::milliseconds(1200));  // well past the 0.6 s of a restore
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "Ahoj odjinud ");
  ASSERT_FALSE(bubliny.empty());
  EXPECT_EQ(bubliny.front(), "Zkopírováno do schránky / Ctrl+V");
}

}  // namespace
}  // namespace tyrka
