// Text insertion on the test display: what stays on the clipboard, and which focused widgets take text.
#include "speech/ui/VkladaniTextu.h"

#include "support/NastaveniTestPomoc.h"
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

}  // namespace
}  // namespace tyrka
