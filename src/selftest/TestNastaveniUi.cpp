// "--test-nastaveni-ui" and "--test-smazani-ui": pictures of the settings screen (both tabs, dark and light),
// of the bar's menu, and of the account deletion's card in three states.

#include "selftest/NastaveniUiTesty.h"

#include "account/SmazaniUctu.h"
#include "base/Nastaveni.h"
#include "main-window/HlavniStav.h"
#include "main-window/ui/HlavniOkno.h"
#include "main-window/ui/ObrazovkyOkna.h"
#include "platform/sys/Sbernice.h"
#include "platform/sys/UlozisteNastaveni.h"
#include "platform/ui/MenuNahled.h"
#include "platform/ui/Obrazek.h"
#include "platform/ui/OknoMimoObrazovku.h"
#include "platform/ui/VzhledPlochy.h"
#include "ui-kit/DilySeznamu.h"
#include "shell/ui/NastaveniView.h"
#include "account/ui/SmazaniUctuView.h"
#include "shell/NastaveniData.h"
#include "ui-kit/StylKit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cstdio>
#include <filesystem>
#include <vector>

namespace tyrka::samotest {

namespace {

namespace fs = std::filesystem;

// Drops the last extension only, so suffixes can be appended: "out/ui.png" gives "out/ui",
// "a.b.png" gives "a.b", and a path with no extension comes back unchanged.
std::string bezPripony(const std::string& cesta) {
  fs::path p(cesta);
  if (p.has_extension()) p.replace_extension();
  return p.string();
}

// Keeps Qt's events running for at least this long; a plain sleep would leave layout, painting and
// timers undone. The 20 ms limits one pass, so the elapsed time is checked between passes.
void bezi(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The exit code comes from the text: one line starting with "CHYBA" makes it 1.
int vypis(const std::vector<std::string>& radky) {
  bool chyba = false;
  for (const auto& r : radky) {
    std::printf("%s\n", r.c_str());
    // rfind from position 0 matches at the start only, so the word further along, as in a menu
    // item's title, does not count as a failure.
    if (r.rfind("CHYBA", 0) == 0) chyba = true;
  }
  std::fflush(stdout);
  return chyba ? 1 : 0;
}

// The card of the deletion picture: rounded, in the card colour.
class KartaObrazku final : public QWidget {
 public:
  explicit KartaObrazku(Vzhled v) : vzhled_(v) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The whole widget is filled first, so the 20 px rim and the rounded corners show the
    // background colour.
    p.fillRect(rect(), nastaveni::barva(Styl::pozadi, vzhled_));
    QPainterPath tvar;
    tvar.addRoundedRect(QRectF(rect()).adjusted(20, 20, -20, -20), 12, 12);
    p.fillPath(tvar, nastaveni::barva(Styl::karta, vzhled_));
  }

 private:
  Vzhled vzhled_;
};

}  // namespace

// With "out/ui.png" the pictures are "out/ui-tmavy.png" and so on, then "out/ui-menu.png". The
// library choice is put back, but the tab and the open screen stay as the last round set them.
int samotestNastaveniUi(const std::string& zaklad, const QMenu& menu, HlavniStav& stav, NastaveniData& data,
                        const ObrazovkyOkna& obrazovky) {
  const std::string koren = bezPripony(zaklad);
  // The choice as it was stored (absent stays absent).
  const auto puvodne = sys::UlozisteNastaveni::sdilene().logicka(std::string(klic::puvodniKnihovna));
  struct Obrazek {
    Vzhled vzhled;
    const char* nazev;
    int zalozka;
    int cekej_ms;
  };
  const Obrazek plan[] = {
      {Vzhled::tmavy, "tmavy", 0, 800},
      {Vzhled::svetly, "svetly", 0, 800},
      {Vzhled::tmavy, "organizace-tmavy", 1, 4000},
      {Vzhled::svetly, "organizace-svetly", 1, 4000},
  };
  std::vector<std::string> radky;
  for (const auto& o : plan) {
    // The settings as the native screen, not inside the web library.
    NastaveniView::ulozPuvodniKnihovnu(true);
    data.nastavZalozku(o.zalozka);
    stav.otevri(HlavniStav::Obrazovka::nastaveni);
    data.nahledClaude(NastaveniData::textStavuClaude(NastaveniData::StavClaude::nalezen));
    radky.push_back(vyfotHlavniOkno(stav, obrazovky, o.vzhled, koren + "-" + o.nazev + ".png", o.cekej_ms / 1000.0));
    // Put back after each picture, so the forced choice lasts for one round only. With nothing
    // stored, the key is removed directly in the store and the change is therefore announced on
    // the bus here.
    if (puvodne) {
      NastaveniView::ulozPuvodniKnihovnu(*puvodne);
    } else {
      sys::UlozisteNastaveni::sdilene().odstran(std::string(klic::puvodniKnihovna));
      sys::Sbernice::sdilena().posli(std::string(zmenaPuvodniKnihovny));
    }
  }

  ui::MenuNahled nahled(menu);
  const std::string cestaMenu = koren + "-menu.png";
  // The prefix is what vypis() turns into the exit code.
  radky.push_back((ui::ulozPohled(nahled, cestaMenu) ? "OK " : "CHYBA ") + cestaMenu);

  std::string text = "menu: ";
  bool prvni = true;
  for (const QAction* a : menu.actions()) {
    // Hidden actions are skipped before the divider is added, so they leave no doubled " | ". A
    // separator is joined like an item, giving for example "menu: A | — | B".
    if (!a->isVisible()) continue;
    if (!prvni) text += " | ";
    prvni = false;
    if (a->isSeparator()) {
      text += "—";
      continue;
    }
    text += a->text().toStdString();
    if (!a->shortcut().isEmpty()) text += " [" + ui::MenuNahled::textZkratky(a->shortcut()).toStdString() + "]";
  }
  radky.push_back(text);
  return vypis(radky);
}

int samotestSmazaniUi(const std::string& predpona) {
  // Static because QApplication keeps a reference to argc and needs argv for as long as it lives.
  static int argc = 1;
  static char nazev[] = "ZRMTyrka";
  static char* argv[] = {nazev, nullptr};
  const auto aplikace = ui::aplikaceProObrazky(argc, argv);
  const std::string koren = bezPripony(predpona);
  struct Stav {
    const char* nazev;
    Vzhled vzhled;
    bool chyba;
  };
  const Stav stavy[] = {{"kod", Vzhled::tmavy, false}, {"chyba", Vzhled::tmavy, true}, {"svetly", Vzhled::svetly, true}};
  std::vector<std::string> radky;
  for (const auto& s : stavy) {
    // A fresh model for each picture, set straight to the code step, so the error of one round
    // cannot carry over. Declared before the card, it also outlives the widgets built on it.
    SmazaniUctu data;
    data.nastavKrok(SmazaniUctu::Krok::kod);
    data.nastavEmail("j***@example.com");
    data.nastavKod("12345");
    if (s.chyba) data.nastavChybu("Špatný kód.");

    KartaObrazku karta(s.vzhled);
    QPalette pal = karta.palette();
    pal.setColor(QPalette::WindowText, nastaveni::barva(Styl::text, s.vzhled));
    karta.setPalette(pal);
    karta.setFont(nastaveni::pismo(13));
    // 520 for the card plus the 20 px rim on both sides that paintEvent() leaves. The side margins
    // below add 14 of padding to that rim, so 492 px remain for the content.
    karta.setFixedWidth(520 + 40);
    auto* vnejsi = new QVBoxLayout(&karta);
    vnejsi->setContentsMargins(20 + 14, 20, 20 + 14, 20);
    vnejsi->setSpacing(0);
    auto* tlacitko = new SmazaniUctuTlacitko(data, s.vzhled);
    auto* odhlasit = new TlacitkoStyl(QStringLiteral("Odhlásit"));
    odhlasit->nastavVzhled(s.vzhled);
    auto* ovladace = new QWidget;
    auto* r = new QHBoxLayout(ovladace);
    r->setContentsMargins(0, 0, 0, 0);
    r->setSpacing(10);
    r->addWidget(tlacitko);
    r->addWidget(odhlasit);
    vnejsi->addWidget(nastaveni::radek(nastaveni::text(QStringLiteral("jana@example.com"), 13, Styl::text, s.vzhled),
                                       ovladace, 46));
    vnejsi->addWidget(new SmazaniUctuKrok(data, s.vzhled));
    // Must come before the window is made, which takes its size from the card's height.
    karta.adjustSize();

    ui::OknoMimoObrazovku okno(QRect(-5000, -5000, karta.width(), karta.height()));
    auto* l = new QVBoxLayout(&okno);
    l->setContentsMargins(0, 0, 0, 0);
    // The window becomes the parent of a card that lives on the stack; this holds only until the
    // card is detached at the end of the round.
    karta.setParent(&okno);
    l->addWidget(&karta);
    okno.show();
    // Gives the shown window time to lay out and paint before the picture is taken.
    bezi(500);
    const std::string cesta = koren + "-" + s.nazev + ".png";
    radky.push_back((ui::ulozPohled(karta, cesta) ? "OK " : "CHYBA ") + cesta);
    okno.hide();
    // The window is declared after the card and so destroyed first. Were the card still its child,
    // it would delete an object on the stack.
    karta.setParent(nullptr);
  }
  return vypis(radky);
}

}  // namespace tyrka::samotest
