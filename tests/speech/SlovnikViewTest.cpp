// The dictionary screen on the test display: its picture, saving corrections, adding and deleting rules.
#include "speech/ui/SlovnikView.h"

#include "base/Nastaveni.h"
#include "platform/ui/Obrazek.h"
#include "platform/ui/OknoMimoObrazovku.h"
#include "ui-kit/StylKit.h"
#include "support/NastaveniTestPomoc.h"
#include "support/QtAplikaceTestu.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdlib>

// Operates the correction dictionary's screen through its own widgets in an offscreen window, then
// checks the stored rules, the clipboard, the listed rows and the rendered picture. The fixture
// builds a new window, data object and view for each test. Tests write the settings first and call
// nacti() to bring them into the data and the view; ukaz() then shows the window and lets events
// run. From there, clicks on the view's buttons change the stored rules.
TYRKA_QT_APLIKACE_TESTU("slovnik_view_test");

namespace tyrka {
namespace {

class SlovnikViewTest : public test::ShellTest {
 protected:
  void SetUp() override {
    test::ShellTest::SetUp();
    okno = std::make_unique<ui::OknoMimoObrazovku>(QRect(-5000, -5000, 640, 620));
    auto* l = new QVBoxLayout(okno.get());
    l->setContentsMargins(0, 0, 0, 0);
    data = std::make_unique<SlovnikData>();
    // The window is the view's parent and deletes it; pohled is only a borrowed pointer. The view
    // refers to *data and reports going back through the callback, which counts calls in zpet.
    pohled = new SlovnikView(*data, [this] { ++zpet; }, okno.get());
    l->addWidget(pohled);
  }
  void TearDown() override {
    // The window goes first because its child view still refers to the data object.
    okno.reset();
    data.reset();
    test::ShellTest::TearDown();
  }
  void ukaz() {
    okno->show();
    test::zpracujPo(std::chrono::milliseconds(100));
  }

  std::unique_ptr<ui::OknoMimoObrazovku> okno;
  std::unique_ptr<SlovnikData> data;
  SlovnikView* pohled = nullptr;
  int zpet = 0;
};

TEST_F(SlovnikViewTest, UlozitOpravyUciUkladaAHlasi) {
  nastavPosledniDiktaty({"dneska máme mitink v deset", "starší"});
  nastavSlovnikOprav({{"Brno", "Brno!"}});
  data->nacti();
  ukaz();
  EXPECT_EQ(pohled->editor()->toPlainText(), "dneska máme mitink v deset");
  EXPECT_TRUE(pohled->ulozit()->isEnabled());
  pohled->editor()->setPlainText("dneska máme meeting v deset");
  pohled->ulozit()->click();
  // Only the word that differs from the dictation becomes a rule; the existing rule for "Brno" is
  // kept.
  EXPECT_EQ(slovnikOprav(), (std::vector<Oprava>{{"Brno", "Brno!"}, {"mitink", "meeting"}}));
  EXPECT_EQ(pohled->hlaska()->text(), "Uloženo: „mitink“ → „meeting“. Opravený text je ve schránce.");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "dneska máme meeting v deset");
  EXPECT_EQ(pohled->radky(), (QStringList{"Brno → Brno!", "mitink → meeting"}));
  // Saving again learns the same rule again; it replaces itself.
  pohled->ulozit()->click();
  EXPECT_EQ(slovnikOprav().size(), 2u);
  // Unchanged text: no rule, the text still goes to the clipboard.
  QGuiApplication::clipboard()->setText("jiné");
  // Loading again puts the original dictation back into the editor and clears the message.
  data->nacti();
  EXPECT_EQ(pohled->hlaska()->text(), "");
  pohled->ulozit()->click();
  EXPECT_EQ(pohled->hlaska()->text(), "Žádné změněné slovo.");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "dneska máme mitink v deset");
}

TEST_F(SlovnikViewTest, BezDiktatuNelzeUlozit) {
  data->nacti();
  ukaz();
  EXPECT_TRUE(pohled->editor()->toPlainText().isEmpty());
  EXPECT_FALSE(pohled->ulozit()->isEnabled());
  // Typed text does not enable saving, since there is no dictation to compare it with.
  pohled->editor()->setPlainText("něco");
  EXPECT_FALSE(pohled->ulozit()->isEnabled());
}

TEST_F(SlovnikViewTest, PridatRaditSmazat) {
  data->nacti();
  ukaz();
  EXPECT_FALSE(pohled->pridat()->isEnabled());
  // "AHOJ" replaces the earlier "ahoj" because source words are compared without regard to case.
  // "Mitink" to "mitink" and the blank pair add no rule, though the fields are still cleared.
  // Seven attempts thus leave four rows.
  for (const auto& [z, na] : std::vector<std::pair<QString, QString>>{
           {"Brno", "Brňo"}, {"ahoj", "nazdar"}, {"zima", "mráz"}, {"čau", "ahoj"}, {"AHOJ", "čus"},
           {"Mitink", "mitink"}, {"  ", " "}}) {
    pohled->noveZ()->setText(z);
    pohled->noveNa()->setText(na);
    EXPECT_TRUE(pohled->pridat()->isEnabled());  // whitespace counts as content
    pohled->pridat()->click();
    EXPECT_TRUE(pohled->noveZ()->text().isEmpty());
    EXPECT_TRUE(pohled->noveNa()->text().isEmpty());
  }
  EXPECT_EQ(pohled->radky(), (QStringList{"AHOJ → čus", "Brno → Brňo", "zima → mráz", "čau → ahoj"}));
  nastavSlovnikOprav({{"Brno", "a"}, {"brno", "b"}, {"x", "y"}});
  data->nacti();
  // Deleting one row removes both "Brno" and "brno", as they count as the same source word.
  pohled->smazRadek(0);
  EXPECT_EQ(slovnikOprav(), (std::vector<Oprava>{{"x", "y"}}));
  EXPECT_EQ(pohled->radky(), QStringList{"x → y"});
}

TEST_F(SlovnikViewTest, ObrazekObrazovky) {
  nastavPosledniDiktaty({"dneska máme mitink v deset"});
  nastavSlovnikOprav({{"mitink", "meeting"}, {"Brno", "Brno"}, {"čau", "ahoj"}, {"kancl", "kancelář"}});
  data->nacti();
  ukaz();
  pohled->editor()->setPlainText("dneska máme meeting v deset");
  pohled->ulozit()->click();
  test::zpracujPo(std::chrono::milliseconds(100));
  const char* kam = std::getenv("TYRKA_OBRAZKY");
  const std::filesystem::path soubor =
      (kam ? std::filesystem::path(kam) : domov.tmp()) / "slovnik-a-opravy.png";
  ASSERT_TRUE(ui::ulozPohled(*okno, soubor, 1.0));
  QImage obrazek(QString::fromStdString(soubor.string()));
  ASSERT_EQ(obrazek.size(), QSize(640, 620));
  // The background is the screen's colour to the edges.
  const QColor pozadi = QColor::fromRgb(Styl::pozadi.pro(vzhledPlochy()));
  EXPECT_EQ(obrazek.pixelColor(2, obrazek.height() - 3).rgb(), pozadi.rgb());
  EXPECT_EQ(obrazek.pixelColor(obrazek.width() - 3, 300).rgb(), pozadi.rgb());
  // The 520-wide column is centred: the cards' borders sit at 60 and 580.
  const QColor okraj = QColor::fromRgb(Styl::okrajKarty.pro(vzhledPlochy()));
  // Scans the left half of row 200 for the first pixel in the border colour; (640 - 520) / 2 gives
  // the expected 60. If none is found, -1 remains and the check fails.
  int vlevo = -1;
  for (int x = 0; x < 320; ++x) {
    if (obrazek.pixelColor(x, 200).rgb() == okraj.rgb()) {
      vlevo = x;
      break;
    }
  }
  EXPECT_NEAR(vlevo, 60, 2);
}

TEST_F(SlovnikViewTest, EscJdeZpet) {
  ukaz();
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  // The event is sent directly to the view, so the test does not depend on keyboard focus.
  QCoreApplication::sendEvent(pohled, &esc);
  EXPECT_EQ(zpet, 1);
}

}  // namespace
}  // namespace tyrka
