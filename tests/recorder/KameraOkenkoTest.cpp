// The camera bubble on a real X display: the error texts reaching their callback, an access answer that comes
// after the recording ended, the stored diameter, dragging and resizing with the stored place, and its picture.

#include "recorder/ui/KameraOkenko.h"

#include <gtest/gtest.h>

#include "support/QtAplikaceTestu.h"

#include <QApplication>
#include <QColor>
#include <QEventLoop>
#include <QImage>
#include <QMediaDevices>
#include <QMouseEvent>
#include <QPainter>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

#include "platform/sys/UlozisteNastaveni.h"
#include "platform/ui/Obrazek.h"
#include "support/DocasnyDomov.h"

namespace tyrka {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TYRKA_QT_APLIKACE_TESTU("recorder_kamera_test");
using test::zpracujDokud;
using test::zpracujPo;

// Lets queued main-thread work run: a marker posted after it comes through last.
void probehniFrontu() {
  bool hotovo = false;
  QMetaObject::invokeMethod(qApp, [&] { hotovo = true; }, Qt::QueuedConnection);
  zpracujDokud([&] { return hotovo; });
  QApplication::processEvents();
}

class Kamera : public test::DocasnyDomovFixture {
 protected:
  void SetUp() override { nastaveni_ = std::make_unique<sys::UlozisteNastaveni>(domov / "nastaveni.json"); }

  // A bubble on a 1920 × 1050 visible area whose camera choice is counted and finds none.
  std::unique_ptr<KameraOkenko> okno(std::function<PristupKeKamere()> pristup = {},
                                     std::function<void(std::function<void(bool)>)> pozadej = {}) {
    ZavislostiKamery z;
    z.pristup = std::move(pristup);
    z.pozadejPristup = std::move(pozadej);
    z.vyberKameru = [this]() -> std::optional<QCameraDevice> {
      ++vyberu_;
      return std::nullopt;
    };
    z.viditelnaPlocha = [] { return kamera::Obdelnik{0, 0, 1920, 1050}; };
    z.nastaveni = nastaveni_.get();
    auto o = std::make_unique<KameraOkenko>(std::move(z));
    o->chyba = [this](const std::string& t) { chyby_.push_back(t); };
    return o;
  }

  std::unique_ptr<sys::UlozisteNastaveni> nastaveni_;
  std::vector<std::string> chyby_;
  int vyberu_ = 0;
};

TEST_F(Kamera, BezKameryDostaneVolajiciTextANicSeNeukaze) {
  if (!QMediaDevices::videoInputs().isEmpty()) GTEST_SKIP() << "this computer has a camera";
  ZavislostiKamery z;  // the computer's own access rule and camera choice
  z.nastaveni = nastaveni_.get();
  KameraOkenko o(std::move(z));
  o.chyba = [this](const std::string& t) { chyby_.push_back(t); };
  o.ukaz();
  probehniFrontu();
  EXPECT_EQ(chyby_, std::vector<std::string>{"Nenašel jsem kameru."});
  EXPECT_FALSE(o.isVisible());
  EXPECT_FALSE(o.kameraBezi());
}

TEST_F(Kamera, PristupRozhodneOTextu) {
  const struct {
    const char* co;
    PristupKeKamere stav;
    std::optional<bool> odpoved;  // the answer to a request, given from another thread
    std::vector<std::string> chyby;
    int vyberu;
  } pripady[] = {
      {"odepřen", PristupKeKamere::odepren, std::nullopt, {"Uxo Týrka nemá přístup ke kameře."}, 0},
      {"povolen", PristupKeKamere::povolen, std::nullopt, {"Nenašel jsem kameru."}, 1},
      {"dotaz zamítnut", PristupKeKamere::neurcen, false, {"Uxo Týrka nemá přístup ke kameře."}, 0},
      {"dotaz povolen", PristupKeKamere::neurcen, true, {"Nenašel jsem kameru."}, 1},
  };
  for (const auto& p : pripady) {
    chyby_.clear();
    vyberu_ = 0;
    std::thread odpovidac;
    auto o = okno([&] { return p.stav; },
                  [&](std::function<void(bool)> odpoved) {
                    odpovidac = std::thread([odpoved, a = *p.odpoved] { odpoved(a); });
                  });
    o->ukaz();
    if (odpovidac.joinable()) odpovidac.join();
    probehniFrontu();
    EXPECT_EQ(chyby_, p.chyby) << p.co;
    EXPECT_EQ(vyberu_, p.vyberu) << p.co;
    EXPECT_FALSE(o->isVisible()) << p.co;
  }
}

TEST_F(Kamera, PovoleniPoKonciNahravaniKameruNezapne) {
  std::vector<std::function<void(bool)>> dotazy;
  auto o = okno([] { return PristupKeKamere::neurcen; }, [&](std::function<void(bool)> f) { dotazy.push_back(f); });
  o->ukaz();
  o->skryj();  // the recording ended while the question was open
  ASSERT_EQ(dotazy.size(), 1u);
  std::thread([&] { dotazy[0](true); }).join();
  probehniFrontu();
  EXPECT_EQ(vyberu_, 0);
  EXPECT_TRUE(chyby_.empty());
  EXPECT_FALSE(o->isVisible());

  // A newer show counts; the answer to the older one still does not.
  o->ukaz();
  o->skryj();
  o->ukaz();
  ASSERT_EQ(dotazy.size(), 3u);
  dotazy[1](true);
  probehniFrontu();
  EXPECT_EQ(vyberu_, 0);
  dotazy[2](true);
  probehniFrontu();
  EXPECT_EQ(vyberu_, 1);
}

TEST_F(Kamera, PrumerZNastaveniPriVytvoreni) {
  const struct {
    std::optional<double> ulozeny;
    int sirka;
  } pripady[] = {{std::nullopt, 200}, {0, 200}, {50, 120}, {1000, 480}, {333, 333}};
  for (const auto& p : pripady) {
    if (p.ulozeny)
      nastaveni_->nastav("kameraPrumer", *p.ulozeny);
    else
      nastaveni_->odstran("kameraPrumer");
    auto o = okno();
    EXPECT_EQ(o->width(), p.sirka) << p.ulozeny.value_or(-1);
    EXPECT_EQ(o->height(), p.sirka);
  }
}

void mys(QWidget& w, QEvent::Type typ, QPointF globalne) {
  const QPointF mistne = globalne - QPointF(w.window()->geometry().topLeft());
  QMouseEvent e(typ, mistne, mistne, globalne, Qt::LeftButton,
                typ == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &e);
}

TEST_F(Kamera, TazeniPosouvaOkrajMeniVelikostAMistoSeUlozi) {
  auto o = okno();
  o->setGeometry(500, 500, 200, 200);
  o->show();
  ASSERT_TRUE(zpracujDokud([&] { return o->isVisible(); }));
  auto& p = o->pohled();
  // Inside: moves by the pointer's travel.
  mys(p, QEvent::MouseButtonPress, {600, 600});
  mys(p, QEvent::MouseMove, {650, 570});
  mys(p, QEvent::MouseButtonRelease, {650, 570});
  EXPECT_EQ(o->geometry(), QRect(550, 470, 200, 200));
  EXPECT_EQ(nastaveni_->desetinneCislo("kameraX"), 550);
  EXPECT_EQ(nastaveni_->desetinneCislo("kameraY"), 470);
  EXPECT_EQ(nastaveni_->desetinneCislo("kameraPrumer"), 200);
  // On the rim: 10 outward along the radius makes it 20 wider around the same centre.
  mys(p, QEvent::MouseButtonPress, {740, 570});
  mys(p, QEvent::MouseMove, {750, 570});
  mys(p, QEvent::MouseButtonRelease, {750, 570});
  EXPECT_EQ(o->geometry(), QRect(540, 460, 220, 220));
  EXPECT_EQ(nastaveni_->desetinneCislo("kameraPrumer"), 220);
  // Dragged far off the display: stays inside the visible area.
  mys(p, QEvent::MouseButtonPress, {650, 570});
  mys(p, QEvent::MouseMove, {-2000, 5000});
  mys(p, QEvent::MouseButtonRelease, {-2000, 5000});
  EXPECT_EQ(o->geometry(), QRect(0, 830, 220, 220));
  EXPECT_EQ(nastaveni_->desetinneCislo("kameraY"), 830);
  // A click without movement stores the place and diameter as they are.
  for (const char* k : {"kameraX", "kameraY", "kameraPrumer"}) nastaveni_->odstran(k);
  mys(p, QEvent::MouseButtonPress, {110, 940});
  mys(p, QEvent::MouseButtonRelease, {110, 940});
  EXPECT_EQ(o->geometry(), QRect(0, 830, 220, 220));
  EXPECT_EQ(nastaveni_->desetinneCislo("kameraX"), 0);
  EXPECT_EQ(nastaveni_->desetinneCislo("kameraY"), 830);
  EXPECT_EQ(nastaveni_->desetinneCislo("kameraPrumer"), 220);
  o->skryj();
  EXPECT_FALSE(o->isVisible());
}

// Without a visible area given, the bubble keeps to the display being recorded: the test screen itself, or a
// second display to its right that no screen of the test display shows (its own bounds then).
TEST_F(Kamera, BublinaZustavaNaNahravanemDispleji) {
  const struct {
    const char* co;
    kamera::Obdelnik displej;
    QPoint roh;
  } pripady[] = {
      {"testovací obrazovka", {0, 0, 1920, 1080}, {0, 880}},
      {"druhý displej vpravo", {1920, 0, 1280, 1024}, {1920, 824}},
  };
  for (const auto& p : pripady) {
    ZavislostiKamery z;
    z.vyberKameru = [] { return std::optional<QCameraDevice>(); };
    z.nahravanyDisplej = [d = p.displej] { return std::optional<kamera::Obdelnik>(d); };
    z.nastaveni = nastaveni_.get();
    KameraOkenko o(std::move(z));
    o.setGeometry(500, 500, 200, 200);
    o.show();
    ASSERT_TRUE(zpracujDokud([&] { return o.isVisible(); }));
    auto& pohled = o.pohled();
    // Dragged far down and to the left: it stops at the recorded display's lower left corner.
    mys(pohled, QEvent::MouseButtonPress, {600, 600});
    mys(pohled, QEvent::MouseMove, {-2000, 5000});
    mys(pohled, QEvent::MouseButtonRelease, {-2000, 5000});
    EXPECT_EQ(o.geometry().topLeft(), p.roh) << p.co;
    o.skryj();
  }
}

// Pictures go to TYRKA_TEST_OBRAZKY when set (to look at them), else next to the test's home.
fs::path slozkaObrazku(const test::DocasnyDomov& domov) {
  const char* s = std::getenv("TYRKA_TEST_OBRAZKY");
  fs::path p = s && *s ? fs::path(s) : domov / "obrazky";
  fs::create_directories(p);
  return p;
}

QColor barva(const QImage& i, int x, int y) { return QColor::fromRgba(i.pixel(x, y)); }

TEST_F(Kamera, ObrazekBublinyJeKulatyZrcadlenySOkrajem) {
  auto o = okno();
  o->resize(200, 200);
  const auto slozka = slozkaObrazku(domov);

  // Before the picture arrives: grey inside the rim, nothing outside the circle.
  ui::ulozObrazek(*o, slozka / "kamera-bez-obrazu.png");
  QImage prazdna;
  ASSERT_TRUE(prazdna.load(QString::fromStdString((slozka / "kamera-bez-obrazu.png").string()), "PNG"));
  EXPECT_EQ(prazdna.size(), QSize(200, 200));
  EXPECT_EQ(barva(prazdna, 100, 100).red(), 31);
  EXPECT_EQ(barva(prazdna, 2, 2).alpha(), 0);
  EXPECT_GT(barva(prazdna, 1, 100).red(), 200);  // the white rim at the left edge

  // A camera picture whose left half is red and right half blue shows mirrored: blue on the left.
  QImage snimek(320, 180, QImage::Format_RGB32);
  {
    QPainter p(&snimek);
    p.fillRect(0, 0, 160, 180, Qt::red);
    p.fillRect(160, 0, 160, 180, Qt::blue);
  }
  o->pohled().zobraz(snimek);
  ui::ulozObrazek(*o, slozka / "kamera.png");
  QImage obraz;
  ASSERT_TRUE(obraz.load(QString::fromStdString((slozka / "kamera.png").string()), "PNG"));
  const QColor vlevo = barva(obraz, 50, 100), vpravo = barva(obraz, 150, 100);
  EXPECT_GT(vlevo.blue(), 200);
  EXPECT_LT(vlevo.red(), 60);
  EXPECT_GT(vpravo.red(), 200);
  EXPECT_LT(vpravo.blue(), 60);
  EXPECT_EQ(barva(obraz, 198, 198).alpha(), 0);  // corners stay see-through
  const QColor okraj = barva(obraz, 100, 1);
  EXPECT_GT(okraj.red(), 200);
  EXPECT_GT(okraj.green(), 200);
}

}  // namespace
}  // namespace tyrka
