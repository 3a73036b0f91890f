#include "platform/sys/Proces.h"
#include "platform/ui/Obrazek.h"
#include "platform/ui/PlovouciPanel.h"
#include "platform/ui/Upozorneni.h"

#include <gtest/gtest.h>

#include "support/QtAplikaceTestu.h"

#include <QApplication>
#include <QColor>
#include <QEventLoop>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

using namespace std::chrono_literals;

namespace {

TYRKA_QT_APLIKACE_TESTU("platform_ui_test");
using tyrka::test::zpracujDokud;
using tyrka::test::zpracujPo;

bool vykreslene(QWidget& w) {
  return w.isVisible() && w.windowHandle() && w.windowHandle()->isExposed();
}

// Pictures go to TYRKA_TEST_OBRAZKY when set (to look at them), else to a temporary folder.
class Slozka {
 public:
  Slozka() {
    if (const char* kam = std::getenv("TYRKA_TEST_OBRAZKY")) {
      cesta_ = kam;
      std::filesystem::create_directories(cesta_);
      return;
    }
    std::string vzor = (std::filesystem::temp_directory_path() / "ui-test-XXXXXX").string();
    if (!::mkdtemp(vzor.data())) throw std::runtime_error("mkdtemp");
    cesta_ = vzor;
    docasna_ = true;
  }
  ~Slozka() {
    if (docasna_) std::filesystem::remove_all(cesta_);
  }
  const std::filesystem::path& cesta() const { return cesta_; }

 private:
  std::filesystem::path cesta_;
  bool docasna_ = false;
};

const QColor kPozadi(0x20, 0x60, 0xc0);

// A 320×120 window with a coloured background and a white label in its lower part.
std::unique_ptr<QWidget> testovaciOkno() {
  auto w = std::make_unique<QWidget>();
  w->setWindowTitle("tyrka-test");
  w->setAutoFillBackground(true);
  QPalette p = w->palette();
  p.setColor(QPalette::Window, kPozadi);
  p.setColor(QPalette::WindowText, Qt::white);
  w->setPalette(p);
  auto* rozvrzeni = new QVBoxLayout(w.get());
  rozvrzeni->setContentsMargins(20, 60, 20, 10);
  auto* popisek = new QLabel("Nahrávání běží", w.get());
  QFont f = popisek->font();
  f.setPixelSize(24);
  popisek->setFont(f);
  rozvrzeni->addWidget(popisek);
  w->resize(320, 120);
  return w;
}

}  // namespace

class UlozObrazek : public testing::TestWithParam<bool> {};

TEST_P(UlozObrazek, WritesPngOfTheWidgetAtItsSize) {
  const bool ukazat = GetParam();
  Slozka slozka;
  auto okno = testovaciOkno();
  if (ukazat) {
    okno->show();
    ASSERT_TRUE(zpracujDokud([&] { return vykreslene(*okno); }));
  }
  const auto cesta = slozka.cesta() / (ukazat ? "okno.png" : "mimo-obrazovku.png");
  std::ofstream(cesta) << "stary obsah";  // replaced whole
  tyrka::ui::ulozObrazek(*okno, cesta);

  QImage obraz;
  ASSERT_TRUE(obraz.load(QString::fromStdString(cesta.string()), "PNG"));
  EXPECT_EQ(obraz.width(), 320);
  EXPECT_EQ(obraz.height(), 120);
  EXPECT_EQ(QColor(obraz.pixel(5, 5)), kPozadi);
  EXPECT_EQ(QColor(obraz.pixel(310, 40)), kPozadi);
  // The label's text is drawn: light pixels where the label sits, none above it.
  int svetlychVPopisku = 0, svetlychNad = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 320; ++x)
      if (QColor(obraz.pixel(x, y)).lightness() > 200) ++(y >= 60 ? svetlychVPopisku : svetlychNad);
  EXPECT_GT(svetlychVPopisku, 50);
  EXPECT_EQ(svetlychNad, 0);
  // Only the picture is left in the folder: no temporary file.
  for (const auto& e : std::filesystem::directory_iterator(slozka.cesta()))
    EXPECT_EQ(e.path().extension(), ".png") << e.path();
}

INSTANTIATE_TEST_SUITE_P(ZobrazeneINe, UlozObrazek, testing::Bool(),
                         [](const auto& info) { return info.param ? "Shown" : "OffScreen"; });

TEST(UlozObrazekChyby, EmptyWidgetOrUnwritablePathThrows) {
  QWidget prazdny;
  prazdny.resize(0, 0);
  EXPECT_THROW(tyrka::ui::ulozObrazek(prazdny, "/tmp/nikdy.png"), std::runtime_error);
  auto okno = testovaciOkno();
  EXPECT_THROW(tyrka::ui::ulozObrazek(*okno, "/neexistuje/slozka/obraz.png"), std::runtime_error);
}

namespace {
// One X property of a window as xprop prints it.
std::string vlastnostOkna(QWidget& w, const char* vlastnost) {
  tyrka::sys::Prikaz p;
  p.argumenty = {"xprop", "-id", std::to_string(w.winId()), vlastnost};
  p.limit = 10s;
  return tyrka::sys::spust(p).vystup;
}
}  // namespace

TEST(PlovouciPanel, ShowsWithoutTakingFocusFromTheActiveWindow) {
  auto okno = testovaciOkno();
  okno->show();
  okno->activateWindow();
  ASSERT_TRUE(zpracujDokud([&] { return QApplication::activeWindow() == okno.get(); }));

  QWidget panel;
  panel.resize(200, 40);
  tyrka::ui::nastavPlovouciPanel(panel);
  const auto flags = panel.windowFlags();
  EXPECT_EQ(panel.windowType(), Qt::Tool);
  EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
  EXPECT_TRUE(panel.testAttribute(Qt::WA_ShowWithoutActivating));

  panel.show();
  ASSERT_TRUE(zpracujDokud([&] { return vykreslene(panel); }));
  zpracujPo(300ms);
  EXPECT_EQ(QApplication::activeWindow(), okno.get());
  EXPECT_FALSE(panel.isActiveWindow());

  // What a window manager reads: the panel refuses input focus and asks to stay above.
  EXPECT_NE(vlastnostOkna(panel, "WM_HINTS").find("Client accepts input or input focus: False"), std::string::npos);
  EXPECT_NE(vlastnostOkna(panel, "_NET_WM_STATE").find("_NET_WM_STATE_ABOVE"), std::string::npos);
  EXPECT_NE(vlastnostOkna(panel, "_NET_WM_WINDOW_TYPE").find("_NET_WM_WINDOW_TYPE_UTILITY"), std::string::npos);
  // The ordinary window does accept focus, so the check above tells them apart.
  EXPECT_EQ(vlastnostOkna(*okno, "WM_HINTS").find("input focus: False"), std::string::npos);

  // Asking it to activate does not take the focus either.
  panel.activateWindow();
  zpracujPo(300ms);
  EXPECT_EQ(QApplication::activeWindow(), okno.get());
}

// An alert of a running recording blocks nothing: it returns at once, is shown above the others, and no
// modal window holds the rest of the program (the bar's stop button included) while it is open.
TEST(Upozorneni, NeblokujeOstatniOkna) {
  Slozka slozka;
  auto lista = testovaciOkno();
  tyrka::ui::nastavPlovouciPanel(*lista);
  lista->show();
  ASSERT_TRUE(zpracujDokud([&] { return vykreslene(*lista); }));
  QPointer<QMessageBox> okno = tyrka::ui::ukazUpozorneni(QStringLiteral("Nenašel jsem kameru."), QString());
  ASSERT_TRUE(okno);
  ASSERT_TRUE(zpracujDokud([&] { return okno && vykreslene(*okno); }));
  EXPECT_FALSE(okno->isModal());
  EXPECT_EQ(okno->windowModality(), Qt::NonModal);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_TRUE(okno->windowFlags() & Qt::WindowStaysOnTopHint);
  tyrka::ui::ulozObrazek(*okno, slozka.cesta() / "upozorneni.png");
  // Its button closes it and the window goes.
  okno->button(QMessageBox::Ok)->click();
  ASSERT_TRUE(zpracujDokud([&] { return okno.isNull(); }));
}
