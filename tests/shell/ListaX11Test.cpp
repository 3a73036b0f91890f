// The bar on a real X display driven by XTest (xdotool): clicks, drags, docking, focus, window hints, the
// indicator's redraws, the layout on the screen, bubbles and message panels.
#include "platform/sys/Proces.h"
#include "platform/ui/Obrazek.h"
#include "platform/ui/PlovouciPanel.h"
#include "ui-kit/BarvyListy.h"
#include "shell/ui/Lista.h"
#include "shell/ui/Zahozeni.h"
#include "support/QtAplikaceTestu.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <functional>
#include <memory>
#include <optional>

using namespace std::chrono_literals;

namespace {

using namespace tyrka;

TYRKA_QT_APLIKACE_TESTU("shell_lista_x11_test");

using test::zpracujDokud;
using test::zpracujPo;

std::string xdotool(std::vector<std::string> slova) {
  sys::Prikaz p;
  p.argumenty = {"xdotool"};
  p.argumenty.insert(p.argumenty.end(), slova.begin(), slova.end());
  p.limit = 10s;
  const auto v = sys::spust(p);
  EXPECT_TRUE(v.uspech()) << v.chyby;
  return v.vystup;
}

std::string s(int i) { return std::to_string(i); }

// The pointer to a point (global), waiting until the X server has moved it. xdotool's --sync waits for a
// move, so a pointer already there (a test before on the same display left it on the same button) would
// keep it waiting until its time limit.
void mysNa(QPoint b) {
  if (QCursor::pos() == b) return;
  xdotool({"mousemove", "--sync", s(b.x()), s(b.y())});
}

QPoint stred(const QWidget& w) { return w.mapToGlobal(w.rect().center()); }

class PocitadloKresleni final : public QObject {
 public:
  int pocet = 0;

 protected:
  bool eventFilter(QObject*, QEvent* u) override {
    if (u->type() == QEvent::Paint) ++pocet;
    return false;
  }
};

class ListaX11 : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
    lista_ = std::make_unique<Lista>(Lista::Zavislosti{
        .stav = [this] { return stav_; },
        .delkaNahravani_s = [this] { return delka_s_; },
        .ulozHranu = [this](Hrana h) { ulozene_.push_back(h); },
        .nactiRamec = [this] { return ramec_; },
        .ulozRamec = [this](const std::string& r) { ramec_ = r; }});
    for (auto* t : lista_->tlacitka()) {
      t->akce = [this, t] { kliknuto_.push_back(t); };
    }
    lista_->umistiPoprve();
    lista_->nastavSbaleni(false, false, true);
    lista_->panel.show();
    ASSERT_TRUE(zpracujDokud([&] {
      return lista_->panel.windowHandle() && lista_->panel.windowHandle()->isExposed();
    }));
    zpracujPo(100ms);
    ulozene_.clear();  // the first placement stored its edge
  }
  void TearDown() override {
    xdotool({"mouseup", "1"});
    lista_.reset();
    zpracujPo(50ms);
  }

  QRect plocha() const { return QGuiApplication::primaryScreen()->availableGeometry(); }

  StavListy stav_;
  double delka_s_ = 5;
  std::unique_ptr<Lista> lista_;
  std::vector<Hrana> ulozene_;
  std::vector<Tlacitko*> kliknuto_;
  std::optional<std::string> ramec_;
};

TEST_F(ListaX11, PrvniUmisteniDoleUprostredRozbalena) {
  const QRect g = lista_->panel.geometry();
  EXPECT_EQ(lista_->hrana(), Hrana::dole);
  EXPECT_EQ(g.size(), QSize(92, 30));
  EXPECT_EQ(g.bottom() + 1, plocha().bottom() + 1 - 8);
  EXPECT_NEAR(g.center().x(), plocha().center().x(), 1);
  EXPECT_TRUE(lista_->schuzka.isVisible());
  EXPECT_FALSE(lista_->stopka.isVisible());
  // Left to right: dictation, meeting, video.
  EXPECT_LT(stred(lista_->diktovat).x(), stred(lista_->schuzka).x());
  EXPECT_LT(stred(lista_->schuzka).x(), stred(lista_->video).x());
}

TEST_F(ListaX11, KlikUvnitr4BoduSpustiTlacitko) {
  const QPoint p = lista_->panel.pos();
  const QPoint c = stred(lista_->schuzka);
  mysNa(c);
  xdotool({"mousedown", "1", "mousemove", "--sync", s(c.x() + 3), s(c.y()), "mouseup", "1"});
  ASSERT_TRUE(zpracujDokud([&] { return !kliknuto_.empty(); }));
  zpracujPo(100ms);
  ASSERT_EQ(kliknuto_.size(), 1u);
  EXPECT_EQ(kliknuto_[0], &lista_->schuzka);
  EXPECT_EQ(lista_->panel.pos(), p);  // a click does not move the bar
  EXPECT_TRUE(ulozene_.empty());      // nor snap it
}

TEST_F(ListaX11, KlikNaListuMeziTlacitkyNicNevola) {
  const QPoint mezi = lista_->tyrka().mapToGlobal(QPoint(lista_->tyrka().width() - 2, lista_->tyrka().height() / 2));
  mysNa(mezi);
  xdotool({"click", "1"});
  zpracujPo(300ms);
  EXPECT_TRUE(kliknuto_.empty());
  EXPECT_TRUE(ulozene_.empty());  // no drag ended, no snap
}

TEST_F(ListaX11, StejnaVelikostBezVynuceniNemeniNicVynuceniPrerovna) {
  Tyrka& t = lista_->tyrka();
  t.nastavNahrava(true);  // a stale flag the idle layout would clear
  lista_->nastavSbaleni(false, true, false);
  EXPECT_TRUE(t.nahrava());
  lista_->nastavSbaleni(false, true, true);
  EXPECT_FALSE(t.nahrava());
}

TEST_F(ListaX11, UvolneniMimoTlacitkoNicNespusti) {
  // Pressed 1 pt inside the button's right edge, released 2 pt outside it: no drag, but outside.
  const QRect r(lista_->video.mapToGlobal(QPoint(0, 0)), lista_->video.size());
  const QPoint a(r.right() - 1, r.center().y());
  mysNa(a);
  xdotool({"mousedown", "1", "mousemove", "--sync", s(a.x() + 3), s(a.y()), "mouseup", "1"});
  zpracujPo(300ms);
  EXPECT_TRUE(kliknuto_.empty());
  EXPECT_TRUE(ulozene_.empty());
}

TEST_F(ListaX11, TazeniPres4BodyPosuneListuAPritahneKNejblizsiHrane) {
  const QPoint c = stred(lista_->diktovat);
  mysNa(c);
  const QPoint cil(plocha().right() - 60, plocha().center().y());
  xdotool({"mousedown", "1"});
  // Several steps, as a hand drags.
  for (int k = 1; k <= 5; ++k) {
    const QPoint b = c + (cil - c) * k / 5;
    xdotool({"mousemove", "--sync", s(b.x()), s(b.y())});
    zpracujPo(30ms);
  }
  EXPECT_TRUE(lista_->tyrka().tahne());
  // While dragged, neither the hover poll, nor a change of state, nor a snap changes the bar.
  const QRect behemTazeni = lista_->panel.geometry();
  lista_->hlidejMys(QPoint(5, 5));
  lista_->aktualizujVelikost();
  lista_->pritahniKHrane();
  EXPECT_TRUE(lista_->mysNad() == false && !lista_->sbaleniCeka());
  EXPECT_TRUE(ulozene_.empty());
  EXPECT_EQ(lista_->panel.geometry(), behemTazeni);
  xdotool({"mouseup", "1"});
  ASSERT_TRUE(zpracujDokud([&] { return !ulozene_.empty(); }));
  EXPECT_EQ(ulozene_, std::vector<Hrana>{Hrana::vpravo});
  EXPECT_EQ(lista_->hrana(), Hrana::vpravo);
  EXPECT_TRUE(kliknuto_.empty());  // the drag started on a button but fires nothing
  // Glides to the right edge, standing upright, 8 pt off it.
  ASSERT_TRUE(zpracujDokud([&] {
    const QRect g = lista_->panel.geometry();
    return g.size() == QSize(30, 92) && g.right() + 1 == plocha().right() + 1 - 8;
  })) << lista_->panel.geometry().x() << "," << lista_->panel.geometry().y();
  EXPECT_NEAR(lista_->panel.geometry().center().y(), cil.y(), 60);
  EXPECT_FALSE(lista_->tyrka().tahne());
  // Top to bottom on a side: dictation above meeting.
  EXPECT_LT(stred(lista_->diktovat).y(), stred(lista_->schuzka).y());
}

TEST_F(ListaX11, TazeniNevyjedeZObrazovky) {
  const QPoint c = stred(lista_->video);
  mysNa(c);
  xdotool({"mousedown", "1", "mousemove", "--sync", s(c.x() + 10), s(c.y()), "mousemove", "--sync",
           s(plocha().right()), s(plocha().bottom())});
  ASSERT_TRUE(zpracujDokud([&] { return lista_->tyrka().tahne(); }));
  zpracujPo(100ms);
  const QRect g = lista_->panel.geometry();
  EXPECT_LE(g.right(), plocha().right());
  EXPECT_LE(g.bottom(), plocha().bottom());
  xdotool({"mouseup", "1"});
  ASSERT_TRUE(zpracujDokud([&] { return !ulozene_.empty(); }));
}

TEST_F(ListaX11, ListaNikdyNevezmeFokus) {
  QWidget prace;
  prace.setWindowTitle("práce");
  prace.setGeometry(100, 100, 300, 200);
  prace.show();
  prace.activateWindow();
  ASSERT_TRUE(zpracujDokud([&] { return QApplication::activeWindow() == &prace; }));
  const std::string pracovniOkno = s(static_cast<int>(prace.winId()));
  auto fokusX = [] {
    std::string v = xdotool({"getwindowfocus"});
    while (!v.empty() && (v.back() == '\n' || v.back() == ' ')) v.pop_back();
    return v;
  };
  ASSERT_TRUE(test::dejXFokus(prace)) << fokusX();

  // A click on a button, a click on the bar between buttons, and a drag.
  mysNa(stred(lista_->schuzka));
  xdotool({"click", "1"});
  ASSERT_TRUE(zpracujDokud([&] { return kliknuto_.size() == 1; }));
  const QPoint mezi = lista_->tyrka().mapToGlobal(QPoint(lista_->tyrka().width() - 2, lista_->tyrka().height() / 2));
  mysNa(mezi);
  xdotool({"click", "1"});
  const QPoint c = stred(lista_->diktovat);
  mysNa(c);
  xdotool({"mousedown", "1", "mousemove", "--sync", s(c.x()), s(c.y() - 200), "mouseup", "1"});
  ASSERT_TRUE(zpracujDokud([&] { return !ulozene_.empty(); }));
  zpracujPo(300ms);

  EXPECT_EQ(QApplication::activeWindow(), &prace);
  EXPECT_EQ(QGuiApplication::focusWindow(), prace.windowHandle());
  EXPECT_EQ(fokusX(), pracovniOkno);
  EXPECT_NE(fokusX(), s(static_cast<int>(lista_->panel.winId())));
}

TEST_F(ListaX11, OknoListyJeNadOstatnimiNaVsechPlochachBezPanelu) {
  sys::Prikaz p;
  p.argumenty = {"xprop", "-id", s(static_cast<int>(lista_->panel.winId())), "_NET_WM_STATE", "_NET_WM_DESKTOP",
                 "WM_HINTS"};
  p.limit = 10s;
  const auto v = sys::spust(p);
  ASSERT_TRUE(v.uspech()) << v.chyby;
  for (const char* stav : {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR",
                           "_NET_WM_STATE_SKIP_PAGER"})
    EXPECT_NE(v.vystup.find(stav), std::string::npos) << v.vystup;
  EXPECT_NE(v.vystup.find("4294967295"), std::string::npos) << v.vystup;  // every desktop
  EXPECT_NE(v.vystup.find("False"), std::string::npos) << v.vystup;       // WM_HINTS: does not take input
}

TEST_F(ListaX11, NajetiRozbaliOdjetiSbaliPo120ms) {
  lista_->nastavSbaleni(true, false, true);
  zpracujPo(50ms);
  EXPECT_EQ(lista_->panel.size(), QSize(44, 22));
  lista_->hlidejMys(lista_->panel.geometry().center());
  EXPECT_TRUE(lista_->mysNad());
  ASSERT_TRUE(zpracujDokud([&] { return lista_->panel.size() == QSize(92, 30); }));
  // Just outside the 3 pt margin the pointer has left; the collapse waits 0.12 s and a new state cancels it.
  lista_->drzetKvuliSchuzce = true;
  lista_->hlidejMys(lista_->panel.geometry().topLeft() - QPoint(4, 4));
  EXPECT_FALSE(lista_->mysNad());
  EXPECT_FALSE(lista_->drzetKvuliSchuzce);  // dropped when the pointer leaves
  EXPECT_TRUE(lista_->sbaleniCeka());
  stav_.nahrava = true;
  lista_->aktualizujVelikost();
  EXPECT_FALSE(lista_->sbaleniCeka());
  ASSERT_TRUE(zpracujDokud([&] { return lista_->panel.size() == QSize(98, 30); }));
  EXPECT_TRUE(lista_->stopka.isVisible());
  EXPECT_TRUE(lista_->tyrka().cernobila());
  EXPECT_TRUE(lista_->indikator.bezi());
  stav_.pozastaveno = true;
  lista_->aktualizujVelikost();
  ASSERT_TRUE(zpracujDokud([&] { return lista_->panel.size() == QSize(84, 30); }));
  EXPECT_TRUE(lista_->pauzaTl.prehrat);
  EXPECT_FALSE(lista_->indikator.bezi());
  // The recording ends: the bar shrinks into a dot, comes back in colour and collapses.
  stav_ = {};
  lista_->aktualizujVelikost();
  ASSERT_TRUE(zpracujDokud([&] { return lista_->panel.size() == QSize(44, 22) && !lista_->animaceTecky(); }));
  EXPECT_FALSE(lista_->tyrka().cernobila());
  EXPECT_TRUE(lista_->tyrka().sbalena());
}

TEST_F(ListaX11, NovaNahravkaVyrosteZTeckyAOvladaniSeObjevi) {
  delka_s_ = 0;
  stav_.nahrava = true;
  lista_->nastavSbaleni(false, true, false);
  // At once a 30 × 30 dot on the target's centre, the controls still transparent.
  EXPECT_EQ(lista_->panel.size(), QSize(30, 30));
  ASSERT_NE(lista_->stopka.graphicsEffect(), nullptr);
  ASSERT_TRUE(zpracujDokud([&] { return lista_->panel.size() == QSize(98, 30); }));
  ASSERT_TRUE(zpracujDokud([&] { return lista_->stopka.graphicsEffect() == nullptr; }));
  EXPECT_EQ(lista_->panel.geometry().bottom() + 1, plocha().bottom() + 1 - 8);
  EXPECT_TRUE(lista_->tyrka().cernobila());
  // A recording older than a second switches without the dot.
  stav_ = {};
  lista_->nastavSbaleni(false, false, true);
  delka_s_ = 5;
  stav_.nahrava = true;
  lista_->nastavSbaleni(false, true, false);
  EXPECT_NE(lista_->panel.size(), QSize(30, 30));
  EXPECT_EQ(lista_->stopka.graphicsEffect(), nullptr);
}

TEST_F(ListaX11, IndikatorVTichuNekresliKresliJenPoZmene) {
  // In a floating panel like the bar's, so that no activation change repaints it.
  QWidget okno;
  ui::nastavPlovouciPanel(okno);
  okno.resize(44, 24);
  Indikator ind(&okno);
  ind.resize(44, 24);
  std::vector<float> pasma(6, 0.0f);
  ind.model().pasma = [&] { return pasma; };
  ind.nastavCernobilou(true);
  ind.model().spust();
  okno.show();
  ASSERT_TRUE(zpracujDokud([&] { return okno.windowHandle() && okno.windowHandle()->isExposed(); }));
  zpracujPo(300ms);
  PocitadloKresleni pocitadlo;
  ind.installEventFilter(&pocitadlo);
  // Ten seconds of silence at 30 ticks a second, injected: no drawing at all.
  for (int i = 0; i < 300; ++i) ind.tik();
  zpracujPo(100ms);
  EXPECT_EQ(pocitadlo.pocet, 0);
  pasma.assign(6, 0.8f);
  ind.tik();
  ASSERT_TRUE(zpracujDokud([&] { return pocitadlo.pocet > 0; }));
  // Once the wave has settled on a steady sound, ticks draw nothing again.
  for (int i = 0; i < 30; ++i) ind.tik();
  zpracujPo(100ms);
  const int ustalene = pocitadlo.pocet;
  for (int i = 0; i < 30; ++i) ind.tik();
  zpracujPo(100ms);
  EXPECT_EQ(pocitadlo.pocet, ustalene);
}

TEST_F(ListaX11, BublinaAZpravaVedleListyNaOdvraceneStrane) {
  lista_->bublinu(true, lista_->schuzka, QStringLiteral("Nahrát schůzku"));
  ASSERT_TRUE(zpracujDokud([&] { return lista_->bublina.isVisible(); }));
  const QRect P = lista_->panel.geometry();
  const QRect b = lista_->bublina.geometry();
  EXPECT_EQ(b.height(), 36);
  EXPECT_EQ(b.bottom() + 1, P.top() - 8);  // the bar is on the bottom edge: the bubble above it
  EXPECT_NEAR(b.center().x(), stred(lista_->schuzka).x(), 1);
  EXPECT_TRUE(lista_->bublina.windowHandle()->flags() & Qt::WindowTransparentForInput);
  lista_->nastavSbaleni(true, false, false);
  EXPECT_FALSE(lista_->bublina.isVisible());  // collapsing hides it

  Zahozeni z;
  int ponechano = 0;
  z.ponechat = [&] { ++ponechano; };
  z.ukaz(QStringLiteral("Nahrávka je prázdná."), std::nullopt, std::nullopt, P, Hrana::dole);
  EXPECT_EQ(z.width(), 18 + z.text().width() + 14);
  EXPECT_EQ(z.height(), 44);
  EXPECT_FALSE(z.tl().isVisibleTo(&z));
  z.ukaz(QStringLiteral("Zastavím za 3 s"), QStringLiteral("Ponechat"), QStringLiteral("Do koše"), P, Hrana::vlevo);
  EXPECT_EQ(z.width(), 18 + z.text().width() + 12 + z.tl().width() + 8 + z.tl2().width() + 14);
  EXPECT_EQ(z.x(), P.right() + 1 + 8);
  EXPECT_NEAR(z.geometry().center().y(), P.center().y(), 1);
  z.tl().click();
  EXPECT_EQ(ponechano, 1);
}

TEST_F(ListaX11, RamecSeUloziPoPresunuAObnovi) {
  ASSERT_TRUE(zpracujDokud([&] { return ramec_.has_value(); }));  // shown and laid out: saved once settled
  const QRect g = lista_->panel.geometry();
  const int plochaQt = QGuiApplication::primaryScreen()->geometry().height();
  // Bottom-up: the bar stands 8 pt above the bottom of the visible frame.
  const auto F = ramecZTextu(*ramec_);
  ASSERT_TRUE(F);
  EXPECT_EQ(F->x, g.x());
  EXPECT_EQ(F->y, plochaQt - g.y() - g.height());
  lista_->panel.move(g.topLeft() + QPoint(-300, -200));
  ASSERT_TRUE(zpracujDokud([&] { return ramecZTextu(*ramec_) != F; }));
  const std::string presunuty = *ramec_;

  // A new bar (a new start) finds the frame where the old one left it.
  Lista druha({.nactiRamec = [&] { return std::optional(presunuty); }, .ulozRamec = [](const std::string&) {}});
  ASSERT_TRUE(druha.obnovRamec());
  EXPECT_EQ(druha.panel.geometry(), QRect(g.topLeft() + QPoint(-300, -200), g.size()));
  Lista bezRamce({.nactiRamec = [] { return std::optional<std::string>(); }, .ulozRamec = [](const std::string&) {}});
  const QRect puvodni = bezRamce.panel.geometry();
  EXPECT_FALSE(bezRamce.obnovRamec());
  EXPECT_EQ(bezRamce.panel.geometry(), puvodni);
}

TEST_F(ListaX11, PravyKlikBezNabidkyNicSNabidkouOtevreCerstvou) {
  const QPoint c = stred(lista_->schuzka);
  mysNa(c);
  xdotool({"click", "3"});
  zpracujPo(200ms);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  EXPECT_TRUE(kliknuto_.empty());
  int postaveno = 0;
  lista_->tyrka().menuProvider = [&] {
    ++postaveno;
    auto m = std::make_unique<QMenu>();
    m->addAction(QStringLiteral("Nastavení…"));
    return m;
  };
  xdotool({"click", "3"});
  ASSERT_TRUE(zpracujDokud([&] { return QApplication::activePopupWidget() != nullptr; }));
  EXPECT_EQ(postaveno, 1);
  EXPECT_TRUE(kliknuto_.empty());  // the right click fires no button
  QApplication::activePopupWidget()->close();
  zpracujPo(100ms);
}

TEST_F(ListaX11, NajetiNaTlacitkaHlasiVstupAOdchod) {
  std::vector<std::pair<Tlacitko*, bool>> najeti;
  for (auto* t : lista_->tlacitka()) t->najeti = [&najeti, t](bool nad) { najeti.emplace_back(t, nad); };
  mysNa(QPoint(5, 5));  // away from the bar first
  zpracujPo(200ms);
  najeti.clear();
  mysNa(stred(lista_->diktovat));
  ASSERT_TRUE(zpracujDokud([&] { return !najeti.empty(); }));
  mysNa(stred(lista_->video));
  ASSERT_TRUE(zpracujDokud([&] { return najeti.size() >= 3; }));
  EXPECT_EQ(najeti[0], (std::pair{&lista_->diktovat, true}));
  EXPECT_EQ(najeti[1], (std::pair{&lista_->diktovat, false}));
  EXPECT_EQ(najeti.back(), (std::pair{&lista_->video, true}));
  EXPECT_TRUE(lista_->video.mysNad());
  EXPECT_FALSE(lista_->diktovat.mysNad());
}

TEST_F(ListaX11, ZiveMeniJenPopisek) {
  Tyrka& t = lista_->tyrka();
  const QImage pred = ui::vykresliPohled(t, 1);
  t.nastavZive(true);
  EXPECT_EQ(t.toolTip(), QStringLiteral("Živě: vedení vidí přepis"));
  EXPECT_EQ(ui::vykresliPohled(t, 1), pred);
  t.nastavZive(false);
  EXPECT_TRUE(t.toolTip().isNull());
}

// Which look a button with several flags takes: pause first, then stop, then confirm over cancel.
TEST(TlacitkoKresba, PoradiPriznaku) {
  struct Pripad {
    const char* nazev;
    bool pauza, stop, zrusit, potvrdit;
    QColor stred;  // the fill half-way between the centre and the left edge
  };
  const QColor seda34 = barvy::seda(0.34), krem = barvy::krem(), bila92 = barvy::seda(0.92), seda32 = barvy::seda(0.32);
  const Pripad pripady[] = {
      {"pauza nad vsim", true, true, true, true, seda34},
      {"stop nad potvrzenim", false, true, true, true, krem},
      {"potvrzeni nad zrusenim", false, false, true, true, bila92},
      {"zruseni", false, false, true, false, seda32},
      {"obycejne", false, false, false, false, barvy::seda(0.18)},
  };
  for (const auto& p : pripady) {
    Tlacitko t(QStringLiteral("neznamy.symbol"));
    t.resize(44, 44);
    t.pauza = p.pauza;
    t.stop = p.stop;
    t.zrusit = p.zrusit;
    t.potvrdit = p.potvrdit;
    const QImage obraz = ui::vykresliPohled(t, 1);
    const QColor c = obraz.pixelColor(10, 22);
    EXPECT_NEAR(c.redF(), p.stred.redF(), 0.01) << p.nazev;
    EXPECT_NEAR(c.blueF(), p.stred.blueF(), 0.01) << p.nazev;
  }
}

// Every look on a horizontal and a vertical edge, drawn into pictures at two pixels per point (into
// TYRKA_TEST_OBRAZKY when set, to look at them).
TEST_F(ListaX11, ObrazkyVsechVzhledu) {
  std::filesystem::path slozka;
  if (const char* kam = std::getenv("TYRKA_TEST_OBRAZKY")) {
    slozka = kam;
  } else {
    slozka = std::filesystem::temp_directory_path() / ("lista-obrazky-" + std::to_string(::getpid()));
  }
  std::filesystem::create_directories(slozka);
  struct Pripad {
    const char* nazev;
    bool sbalit;
    StavListy stav;
    QSize vodorovne;
  };
  const Pripad pripady[] = {
      {"sbalena", true, {}, {44, 22}},
      {"sbalena-nahrava", true, {.nahrava = true}, {44, 22}},
      {"necinna", false, {}, {92, 30}},
      {"nahravani", false, {.nahrava = true}, {98, 30}},
      {"video", false, {.nahrava = true, .video = true}, {98, 30}},
      {"pauza", false, {.nahrava = true, .pozastaveno = true}, {84, 30}},
      {"diktovani", false, {.diktuje = true}, {110, 30}},
      {"prepis", false, {.prepisuje = true}, {110, 30}},
  };
  lista_->diktovat.aktivni = false;
  for (Hrana h : {Hrana::dole, Hrana::vlevo}) {
    lista_->nastavHranu(h);
    for (const auto& p : pripady) {
      stav_ = p.stav;
      lista_->nastavSbaleni(p.sbalit, false, true);
      const QSize ocekavana = jeVodorovna(h) ? p.vodorovne : p.vodorovne.transposed();
      EXPECT_EQ(lista_->panel.size(), ocekavana) << p.nazev;
      // A few indicator ticks so that the colour bars are not all at their starting phase.
      for (int i = 0; i < 3; ++i) lista_->indikator.tik();
      const auto soubor = slozka / (std::string(p.nazev) + "-" + std::string(surovaHodnota(h)) + ".png");
      ASSERT_TRUE(ui::ulozPohled(lista_->panel, soubor, 4));
      EXPECT_EQ(QImage(QString::fromStdString(soubor.string())).size(), ocekavana * 4);
    }
  }
  if (!std::getenv("TYRKA_TEST_OBRAZKY")) std::filesystem::remove_all(slozka);
}

}  // namespace

#include <QTimer>

namespace {

using namespace tyrka;
using test::zpracujDokud;
using test::zpracujPo;

// The pointer rests where a button will be once the bar has expanded under it: the bar grows from its middle,
// so on its way another button passes under the pointer, and Qt, seeing no movement, keeps calling that one
// hovered. The hover poll (as the application runs it every 0.06 s) makes the button really under the pointer
// the hovered one, and its bubble the one shown.
TEST_F(ListaX11, PoRozbaleniPodKlidnymUkazatelemPatriNajetiTlacitkuPodNim) {
  const QPoint cil = stred(lista_->schuzka);  // within the collapsed bar, where the dictation button passes by
  std::vector<std::pair<Tlacitko*, bool>> najeti;
  for (Tlacitko* t : {&lista_->diktovat, &lista_->schuzka, &lista_->video})
    t->najeti = [this, &najeti, t](bool nad) {
      najeti.emplace_back(t, nad);
      lista_->bublinu(nad, *t, t == &lista_->diktovat ? QStringLiteral("Diktovat") : QStringLiteral("Jiné"));
    };
  QTimer hlidka;
  QObject::connect(&hlidka, &QTimer::timeout, [this] { lista_->hlidejMys(QCursor::pos()); });
  hlidka.start(60);
  for (int pokus = 0; pokus < 3; ++pokus) {
    SCOPED_TRACE(pokus);
    mysNa(QPoint(5, 5));
    if (pokus == 0) lista_->nastavSbaleni(true, false, true);  // as the launch leaves it
    ASSERT_TRUE(zpracujDokud([&] { return lista_->panel.size() == QSize(44, 22); }));
    zpracujPo(200ms);
    najeti.clear();
    mysNa(cil);
    ASSERT_TRUE(zpracujDokud([&] { return lista_->panel.size() == QSize(92, 30); }));
    ASSERT_TRUE(zpracujDokud([&] { return lista_->schuzka.mysNad(); }));
    zpracujPo(300ms);
    EXPECT_FALSE(lista_->diktovat.mysNad());
    EXPECT_FALSE(lista_->video.mysNad());
    ASSERT_FALSE(najeti.empty());
    EXPECT_EQ(najeti.back(), (std::pair{&lista_->schuzka, true}));
    EXPECT_TRUE(lista_->bublina.isVisible());
    EXPECT_TRUE(lista_->bublina.text().contains(QStringLiteral("Jiné"))) << lista_->bublina.text().toStdString();
    EXPECT_NEAR(lista_->bublina.geometry().center().x(), stred(lista_->schuzka).x(), 1);
  }
}

// The picture of the screen from the X server itself (what the user sees), around a rectangle.
QImage snimekObrazovky(const QRect& r) {
  return QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
}

std::filesystem::path slozkaObrazku(const char* nazev) {
  const char* kam = std::getenv("TYRKA_TEST_OBRAZKY");
  auto s = kam ? std::filesystem::path(kam) : std::filesystem::temp_directory_path() / (std::string(nazev) + "-" + std::to_string(::getpid()));
  std::filesystem::create_directories(s);
  return s;
}

// The test display has no compositing manager: the bar and the panels beside it draw opaque inside their
// rounded shape, their windows cut to it. Over a magenta window every pixel of the bar's rectangle is either
// magenta (outside the shape) or the bar's own opaque colour (inside): nothing stale in the corners, also after
// the bar collapsed, and the same for a notice.
TEST_F(ListaX11, BezKompozitoruNepruhledneACisteRohy) {
  ASSERT_FALSE(ui::kompozitorBezi()) << "the test display has a compositing manager";
  QWidget podklad;
  podklad.setWindowFlags(Qt::FramelessWindowHint);
  podklad.setAttribute(Qt::WA_ShowWithoutActivating);
  QPalette pal = podklad.palette();
  pal.setColor(QPalette::Window, QColor(255, 0, 255));
  podklad.setPalette(pal);
  podklad.setAutoFillBackground(true);
  podklad.setGeometry(lista_->panel.geometry().adjusted(-300, -200, 300, 40));
  podklad.show();
  ASSERT_TRUE(zpracujDokud([&] { return podklad.windowHandle() && podklad.windowHandle()->isExposed(); }));
  // Mapped again, the bar lies above that window (there is no window manager to raise it).
  lista_->panel.hide();
  lista_->panel.show();
  ASSERT_TRUE(zpracujDokud([&] { return lista_->panel.windowHandle()->isExposed(); }));
  EXPECT_TRUE(lista_->panel.nepruhledny());
  EXPECT_TRUE(lista_->tyrka().nepruhledna());

  const auto slozka = slozkaObrazku("bez-kompozitoru");
  const QColor magenta(255, 0, 255);
  const auto jeMagenta = [&](QColor c) { return c.red() > 240 && c.green() < 15 && c.blue() > 240; };
  // Expanded, then collapsed the way the application collapses it (animated).
  struct Krok {
    const char* nazev;
    bool sbalit;
    QSize velikost;
  };
  for (const Krok& k : {Krok{"lista-rozbalena-bez-kompozitoru", false, {92, 30}},
                        Krok{"lista-sbalena-bez-kompozitoru", true, {44, 22}}}) {
    SCOPED_TRACE(k.nazev);
    lista_->nastavSbaleni(k.sbalit, true, false);
    ASSERT_TRUE(zpracujDokud([&] { return lista_->panel.size() == k.velikost; }));
    zpracujPo(400ms);
    const QRect r = lista_->panel.geometry();
    const QImage obraz = snimekObrazovky(r.adjusted(-10, -10, 10, 10));
    obraz.scaled(obraz.size() * 4).save(QString::fromStdString((slozka / (std::string(k.nazev) + ".png")).string()));
    // The rectangle's corners lie outside the shape: the window under it shows there.
    for (QPoint roh : {QPoint(10, 10), QPoint(10 + r.width() - 1, 10), QPoint(10, 10 + r.height() - 1),
                       QPoint(10 + r.width() - 1, 10 + r.height() - 1)})
      EXPECT_TRUE(jeMagenta(obraz.pixelColor(roh))) << roh.x() << "," << roh.y() << " "
                                                     << obraz.pixelColor(roh).name().toStdString();
    // Inside (the middle of the pill, between two buttons of the bar) the bar's dark fill, not magenta shining
    // through.
    const QColor stredni = obraz.pixelColor(10 + (k.sbalit ? r.width() / 2 : 31), 10 + r.height() / 2);
    EXPECT_LT(stredni.lightness(), 60) << stredni.name().toStdString();
    EXPECT_FALSE(jeMagenta(stredni));
    // Every pixel is one of the two: background or something of the bar's greys (no colour from elsewhere).
    int cizich = 0;
    for (int y = 0; y < obraz.height(); ++y)
      for (int x = 0; x < obraz.width(); ++x) {
        const QColor c = obraz.pixelColor(x, y);
        const bool seda = std::abs(c.red() - c.green()) < 12 && std::abs(c.green() - c.blue()) < 12;
        if (!jeMagenta(c) && !seda) ++cizich;
      }
    EXPECT_EQ(cizich, 0);
  }

  // A notice beside the bar.
  Zahozeni z;
  z.ukaz(QStringLiteral("Nahrávka je prázdná."), QStringLiteral("Ponechat"), std::nullopt,
         lista_->panel.geometry(), lista_->hrana());
  ASSERT_TRUE(zpracujDokud([&] { return z.windowHandle() && z.windowHandle()->isExposed(); }));
  EXPECT_TRUE(z.nepruhledny());
  zpracujPo(400ms);
  const QRect r = z.geometry();
  const QImage obraz = snimekObrazovky(r.adjusted(-10, -10, 10, 10));
  obraz.scaled(obraz.size() * 2).save(QString::fromStdString((slozka / "zprava-bez-kompozitoru.png").string()));
  for (QPoint roh : {QPoint(10, 10), QPoint(10 + r.width() - 1, 10), QPoint(10, 10 + r.height() - 1),
                     QPoint(10 + r.width() - 1, 10 + r.height() - 1)})
    EXPECT_TRUE(jeMagenta(obraz.pixelColor(roh))) << roh.x() << "," << roh.y();
  EXPECT_LT(obraz.pixelColor(10 + 6, 10 + r.height() / 2).lightness(), 40);  // the dark fill near the left edge
  if (!std::getenv("TYRKA_TEST_OBRAZKY")) std::filesystem::remove_all(slozka);
  (void)magenta;
}

// With a compositing manager the panels stay translucent and whole: no cut, transparent corners.
TEST(PanelBokemKresba, SKompozitoremPruhlednyBezOrezu) {
  Zahozeni z;
  z.resize(200, 44);
  z.nastavNepruhledny(false);
  EXPECT_TRUE(z.mask().isEmpty());
  const QImage pruhledny = ui::vykresliPohled(z, 1);
  EXPECT_EQ(pruhledny.pixelColor(0, 0).alpha(), 0);
  EXPECT_LT(pruhledny.pixelColor(100, 22).alpha(), 255);
  z.nastavNepruhledny(true);
  EXPECT_FALSE(z.mask().contains(QPoint(0, 0)));
  EXPECT_TRUE(z.mask().contains(QPoint(100, 22)));
  const QImage nepruhledny = ui::vykresliPohled(z, 1);
  EXPECT_EQ(nepruhledny.pixelColor(100, 22).alpha(), 255);
}

}  // namespace
