/*
 * Builds the settings screen once, in the constructor, and from then on keeps it in step with the
 * NastaveniData model. A control writes the user's choice to the model; the model's zmeneno signal
 * runs obnov(), which sets the controls from the model under signal blockers or obnovuji_, so that
 * a refresh is not taken for a choice. The screen has two forms: standalone, with a top bar, tabs
 * and an optional organisation page, and embedded in the library, with a heading and room for a
 * third column. What it needs from outside comes in okoli_, where the constructor fills in
 * defaults for some callbacks.
 */
#include "shell/ui/NastaveniView.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "base/JenNahravani.h"
#include "base/Nastaveni.h"
#include "base/Sluzba.h"
#include "platform/net/Http.h"
#include "platform/sys/Sbernice.h"
#include "platform/sys/UlozisteNastaveni.h"
#include "platform/ui/Schranka.h"
#include "ui-kit/DilySeznamu.h"
#include "ui-kit/HorniTyrka.h"
#include "ui-kit/StylKit.h"

namespace tyrka {

using namespace nastaveni;

namespace {


// The notice switches in grid order, with their titles.
const std::vector<std::pair<Oznameni, QString>>& oznameniSTitulky() {
  // The titles are also the keys of prepinace_, so each must be unique among all switches on the
  // page. obnov() walks this same list to find them again.
  static const std::vector<std::pair<Oznameni, QString>> seznam = {
      {Oznameni::zacalaSchuzka, QStringLiteral("Začala schůzka")},
      {Oznameni::konecHovoru, QStringLiteral("Konec hovoru")},
      {Oznameni::ulozeno, QStringLiteral("Uloženo")},
      {Oznameni::zvuk, QStringLiteral("Problémy se zvukem")},
      {Oznameni::video, QStringLiteral("Video")},
      {Oznameni::spojeni, QStringLiteral("Spojení")},
  };
  return seznam;
}

constexpr int kSirkaSloupce = 560;
// Lies above the 560 limit of the standalone form, so that form stays at two columns however wide
// its window is.
constexpr int kTriSloupce = 900;

std::string vychoziKonektor(const std::string& adresa) { return net::pripojCestu(adresa, "mcp"); }

}  // namespace

NastaveniView::NastaveniView(NastaveniData& data, Okoli okoli, std::function<void()> zpet, Vzhled v, bool vKnihovne,
                             QWidget* rodic)
    : QWidget(rodic), data_(data), okoli_(std::move(okoli)), zpet_(std::move(zpet)), vzhled_(v), vKnihovne_(vKnihovne) {
  // The defaults must be in place before any page is built: obecnaStranka() calls verze() right
  // away, and obnov() calls jenNahravani() and konektor() without testing them.
  if (!okoli_.jenNahravani) okoli_.jenNahravani = [] { return JenNahravani::aktivni(); };
  if (!okoli_.verze) okoli_.verze = [] { return verzeTyrky(); };
  // The address is copied into the callback, which therefore does not reach back into okoli_.
  if (!okoli_.konektor) okoli_.konektor = [adresa = okoli_.sluzba.adresa] { return vychoziKonektor(adresa); };
  if (!okoli_.doSchranky) okoli_.doSchranky = [](const std::string& t) { ui::textDoSchranky(t); };

  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, barva(vKnihovne ? Styl::webPozadi : Styl::pozadi, v));
  pal.setColor(QPalette::WindowText, barva(Styl::text, v));
  pal.setColor(QPalette::Text, barva(Styl::text, v));
  pal.setColor(QPalette::Base, barva(Styl::plocha, v));
  pal.setColor(QPalette::Button, barva(Styl::tlacitko, v));
  pal.setColor(QPalette::ButtonText, barva(Styl::text, v));
  setPalette(pal);
  setFont(pismo(13));

  auto* hlavni = new QVBoxLayout(this);
  hlavni->setContentsMargins(0, 0, 0, 0);
  hlavni->setSpacing(0);
  if (!vKnihovne_) {
    zalozky_ = new Kapsle({QStringLiteral("Nastavení"), QStringLiteral("Organizace")});
    zalozky_->nastavVzhled(v);
    // A click only tells the model. Which page shows is decided in obnov() from the model's tab,
    // so both stay in agreement.
    connect(zalozky_, &Kapsle::vyberZmenen, this, [this](int i) { data_.nastavZalozku(i); });
    hlavni->addWidget(new HorniTyrka([this] {
      if (zpet_) zpet_();
    }, zalozky_, v));
  }

  auto* posuv = new QScrollArea;
  posuv->setFrameShape(QFrame::NoFrame);
  posuv->setWidgetResizable(true);
  posuv->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The bars are hidden, yet the wheel still scrolls a page taller than the window.
  posuv->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  posuv->viewport()->setAutoFillBackground(false);
  auto* plocha = new QWidget;
  plocha->setAutoFillBackground(false);
  auto* vodorovne = new QHBoxLayout(plocha);
  vodorovne->setContentsMargins(0, 0, 0, 0);
  sloupecW_ = new QWidget;
  auto* sloupec = new QVBoxLayout(sloupecW_);
  sloupec->setSpacing(20);
  if (vKnihovne_) {
    sloupec->setContentsMargins(40, 34, 40, 32);
    vodorovne->addWidget(sloupecW_, 1, Qt::AlignTop);
  } else {
    sloupec->setContentsMargins(32, 8, 32, 32);
    // At most 560 pt of content, centred; its width is set with the view's (resizeEvent).
    vodorovne->addWidget(sloupecW_, 0, Qt::AlignTop | Qt::AlignHCenter);
  }
  posuv->setWidget(plocha);
  hlavni->addWidget(posuv, 1);

  if (vKnihovne_) {
    auto* titulek = text(QStringLiteral("Nastavení"), 24, Styl::text, v, QFont::DemiBold);
    titulek->setContentsMargins(0, 0, 0, 4);
    sloupec->addWidget(titulek);
  }
  obecna_ = obecnaStranka();
  sloupec->addWidget(obecna_);
  // The organisation page exists only in the standalone form. Its loader is kept and not run here;
  // showEvent() and obnov() run it when the page really comes into view.
  if (!vKnihovne_ && okoli_.organizace) {
    auto strana = okoli_.organizace(v);
    organizace_ = strana.strana;
    nactiOrganizace_ = std::move(strana.nacti);
    if (organizace_) sloupec->addWidget(organizace_);
  }
  sloupec->addStretch(1);

  connect(&data_, &NastaveniData::zmeneno, this, [this] { obnov(); });
  // Has to follow the building of the pages, since obnov() uses their controls without checking
  // that they exist.
  obnov();
}

NastaveniView::~NastaveniView() = default;

QWidget* NastaveniView::sekce(const QString& nadpis, QWidget* obsah) {
  auto* s = new SekceKarta(nadpis, obsah, vzhled_);
  // Works on a copy of the heading's own font, so its size and family stay and only the weight
  // changes.
  QFont f = s->nadpis()->font();
  f.setWeight(QFont::DemiBold);
  s->nadpis()->setFont(f);
  return s;
}

TlacitkoStyl* NastaveniView::noveTlacitko(const QString& popis) {
  auto* t = new TlacitkoStyl(popis);
  t->nastavVzhled(vzhled_);
  // The key is the caption given at creation. It does not follow a later setText(), so a button
  // that now reads otherwise is still found under its first caption.
  tlacitka_[popis] = t;
  return t;
}

QWidget* NastaveniView::tlacitkoRadek(std::initializer_list<QWidget*> prvky) {
  auto* w = new QWidget;
  auto* r = new QHBoxLayout(w);
  r->setContentsMargins(0, 9, 0, 9);
  r->setSpacing(8);
  for (auto* p : prvky) r->addWidget(p);
  // The stretch at the end takes the spare width and keeps the buttons together on the left.
  r->addStretch(1);
  return w;
}

QWidget* NastaveniView::obecnaStranka() {
  const Vzhled v = vzhled_;
  auto* stranka = new QWidget;
  auto* s = new QVBoxLayout(stranka);
  s->setContentsMargins(0, 0, 0, 0);
  s->setSpacing(20);

  // Makes one switch row bound to a getter and setter of the model, and enters the switch in
  // prepinace_ under its title, where obnov() looks for it.
  auto spinac = [this, v](const QString& titulek, Vazba<bool> vazba) {
    auto* p = new Prepinac;
    p->nastavVzhled(v);
    p->setAccessibleName(titulek);
    connect(p, &QAbstractButton::toggled, this, [this, vazba, p](bool zapnuto) {
      // During obnov() the switch moves because the model said so, so nothing is written back.
      if (obnovuji_) return;
      if (vazba.ziskej() != zapnuto) vazba.nastav(zapnuto);
      // Reads the model again in case it did not take the value. If it stayed off after a press to
      // on, the switch goes back, which emits toggled once more; this time both sides are equal,
      // nothing is written and the chain ends.
      p->setChecked(vazba.ziskej());
    });
    prepinace_[titulek] = p;
    return radek(titulek, p, v);
  };

  // "Diktování"
  {
    auto* obsah = new QWidget;
    auto* l = new QVBoxLayout(obsah);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    klavesa_ = new Kapsle({QStringLiteral("Levý Alt"), QStringLiteral("fn"), QStringLiteral("Vypnuto")});
    klavesa_->nastavVzhled(v);
    connect(klavesa_, &Kapsle::vyberZmenen, this, [this](int i) {
      // In the order of the captions above: index 0 is "Levý Alt", 1 is "fn" and 2 is "Vypnuto".
      // obnov() maps the values back to the same positions, so a change of order must be made in
      // all three places.
      static constexpr DiktovaciKlavesa klavesy[] = {DiktovaciKlavesa::levyOption, DiktovaciKlavesa::fn,
                                                      DiktovaciKlavesa::vypnuto};
      if (i >= 0 && i < 3) data_.bKlavesa().nastav(klavesy[i]);
    });
    l->addWidget(radek(QStringLiteral("Klávesa"), klavesa_, v));
    poznamkaFn_ = text(QString::fromUtf8(kPoznamkaFn), 12, Styl::vedlejsi, v);
    poznamkaFn_->setWordWrap(true);
    poznamkaFn_->setContentsMargins(0, 0, 0, 10);
    l->addWidget(poznamkaFn_);
    l->addWidget(cara(v));
    prepis_ = new Kapsle({QStringLiteral("V počítači"), QStringLiteral("Na serveru"), QStringLiteral("Automaticky")});
    prepis_->nastavVzhled(v);
    connect(prepis_, &Kapsle::vyberZmenen, this, [this](int i) {
      // The same rule as for the key: captions, this table and the mapping in obnov() share one
      // order.
      static constexpr PrepisDiktovani rezimy[] = {PrepisDiktovani::pocitac, PrepisDiktovani::server,
                                                    PrepisDiktovani::automaticky};
      if (i >= 0 && i < 3) data_.bPrepis().nastav(rezimy[i]);
    });
    l->addWidget(radek(QStringLiteral("Přepis"), prepis_, v));
    l->addWidget(cara(v));
    auto* slovnik = noveTlacitko(QStringLiteral("Slovník"));
    connect(slovnik, &QPushButton::clicked, this, [this] { data_.otevriSlovnik(); });
    auto* pruvodce = noveTlacitko(QStringLiteral("Průvodce"));
    pruvodce->setToolTip(QStringLiteral("Průvodce nastavením"));
    connect(pruvodce, &QPushButton::clicked, this, [this] { data_.otevriPruvodce(); });
    l->addWidget(tlacitkoRadek({slovnik, pruvodce}));
    s->addWidget(sekce(QStringLiteral("Diktování"), obsah));
  }

  // "Nahrávání"
  {
    auto* obsah = new QWidget;
    auto* l = new QVBoxLayout(obsah);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(spinac(QStringLiteral("Čištění zvuku"), data_.bCisteni()));
    l->addWidget(cara(v));
    l->addWidget(spinac(QStringLiteral("Zastavit po hovoru"), data_.bSamoZastavit()));
    l->addWidget(cara(v));
    l->addWidget(spinac(QStringLiteral("Mazat staré nahrávky"), data_.bUklid()));
    l->addWidget(cara(v));
    {
      auto* ovladac = new QWidget;
      auto* r = new QHBoxLayout(ovladac);
      r->setContentsMargins(0, 0, 0, 0);
      r->setSpacing(10);
      // This row is put together by hand and not by spinac(), because a status text stands beside
      // the switch. The switch itself follows the same write and read-back steps.
      stavClaude_ = text(QString(), 13, Styl::vedlejsi, v);
      auto* p = new Prepinac;
      p->nastavVzhled(v);
      const QString titulek = QStringLiteral("Shrnutí přes můj Claude");
      p->setAccessibleName(titulek);
      auto vazba = data_.bClaude();
      connect(p, &QAbstractButton::toggled, this, [this, vazba, p](bool zapnuto) {
        if (obnovuji_) return;
        if (vazba.ziskej() != zapnuto) vazba.nastav(zapnuto);
        p->setChecked(vazba.ziskej());
      });
      prepinace_[titulek] = p;
      r->addWidget(stavClaude_);
      r->addWidget(p);
      l->addWidget(radek(titulek, ovladac, v));
    }
    l->addWidget(cara(v));
    uvolnit_ = noveTlacitko(QStringLiteral("Uvolnit místo"));
    connect(uvolnit_, &QPushButton::clicked, this, [this] {
      // Asked at the press as well, and not left to the button being disabled, which happens only
      // at the next obnov().
      if (!data_.uklidBezi()) data_.uvolniMisto();
    });
    auto* soubory = noveTlacitko(QStringLiteral("Soubory"));
    soubory->setToolTip(QStringLiteral("Nahrávky ve správci souborů"));
    connect(soubory, &QPushButton::clicked, this, [this] { data_.otevriFinder(); });
    hlaskaUklidu_ = text(QString(), 12, Styl::vedlejsi, v);
    hlaskaUklidu_->setWordWrap(true);
    // Room for two lines and 2 px more: with a line spacing of 15 that is 32 px. A longer message
    // does not make the row grow further.
    hlaskaUklidu_->setMaximumHeight(QFontMetrics(hlaskaUklidu_->font()).lineSpacing() * 2 + 2);
    auto* radekTl = tlacitkoRadek({uvolnit_, soubory});
    // Position 2 is right after the two buttons and before the closing stretch. The cast holds
    // because tlacitkoRadek() lays its row out with a QHBoxLayout. Adding a button to the row
    // means moving this index.
    static_cast<QHBoxLayout*>(radekTl->layout())->insertWidget(2, hlaskaUklidu_, 1);
    l->addWidget(radekTl);
    s->addWidget(sekce(QStringLiteral("Nahrávání"), obsah));
  }

  // "Oznámení"
  {
    auto* obsah = new QWidget;
    mrizka_ = new QGridLayout(obsah);
    mrizka_->setContentsMargins(0, 0, 0, 0);
    mrizka_->setHorizontalSpacing(28);
    mrizka_->setVerticalSpacing(0);
    // The cells are only collected here, in the order of the list; nastavSloupce() puts them into
    // the grid and can do so again when the width changes.
    for (const auto& [druh, titulek] : oznameniSTitulky()) bunky_.push_back(spinac(titulek, data_.bOznameni(druh)));
    nastavSloupce(2);
    s->addWidget(sekce(QStringLiteral("Oznámení"), obsah));
  }

  // "Účet"
  {
    auto* obsah = new QWidget;
    auto* l = new QVBoxLayout(obsah);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    ucet_ = text(QString(), 13, Styl::text, v);
    auto* ovladac = new QWidget;
    auto* r = new QHBoxLayout(ovladac);
    r->setContentsMargins(0, 0, 0, 0);
    r->setSpacing(8);
    if (okoli_.smazani) {
      // A completed deletion signs out through the settings model, while that model still exists.
      const auto casti = okoli_.smazani(this, v, [model = QPointer<NastaveniData>(&data_)] {
        if (model) model->odhlas();
      });
      // Both parts are tested before they are used, because the deletion control is optional.
      smazat_ = casti.tlacitko;
      krok_ = casti.krok;
    }
    prihlaseni_ = noveTlacitko(QStringLiteral("Odhlásit"));
    // One button with two captions, entered under both, so tlacitko() finds it by either one
    // whatever it currently reads.
    tlacitka_[QStringLiteral("Přihlásit…")] = prihlaseni_;
    // The button asks the model when pressed: signed in it signs out, else it starts the sign-in.
    connect(prihlaseni_, &QPushButton::clicked, this, [this] {
      if (data_.prihlaseno())
        data_.odhlas();
      else
        data_.zmenKod();
    });
    if (smazat_) r->addWidget(smazat_);
    r->addWidget(prihlaseni_);
    // The row gets the label itself and not a title, because obnov() changes its text with the
    // account.
    l->addWidget(radek(ucet_, ovladac));
    if (krok_) l->addWidget(krok_);
    // Kept so that obnov() can hide the line together with the connector row below it.
    konektorCara_ = cara(v);
    l->addWidget(konektorCara_);
    kopirovat_ = noveTlacitko(QStringLiteral("Kopírovat"));
    connect(kopirovat_, &QPushButton::clicked, this, [this] { zkopirujKonektor(); });
    konektorRadek_ = radek(QStringLiteral("Claude konektor"), kopirovat_, v);
    l->addWidget(konektorRadek_);
    s->addWidget(sekce(QStringLiteral("Účet"), obsah));
  }

  // The footer.
  {
    auto* pata = new QWidget;
    auto* r = new QHBoxLayout(pata);
    r->setContentsMargins(4, 0, 4, 0);
    r->setSpacing(14);
    const auto cislo = okoli_.verze();
    // Zero means a build without a number: 0 gives "Verze vývojová", 42 gives "Verze 42".
    verze_ = text(QStringLiteral("Verze ") + (cislo == 0 ? QStringLiteral("vývojová") : QString::number(cislo)), 12,
                  Styl::vedlejsi, v);
    verze_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    r->addWidget(verze_);
    r->addStretch(1);
    puvodni_ = new QCheckBox(QStringLiteral("Původní knihovna"));
    puvodni_->setFont(pismo(12));
    QPalette p = puvodni_->palette();
    p.setColor(QPalette::WindowText, barva(Styl::vedlejsi, v));
    puvodni_->setPalette(p);
    // clicked comes only from a press, not from setChecked(), so refreshing the box does not store
    // the setting.
    connect(puvodni_, &QCheckBox::clicked, this, [this](bool zaskrtnuto) {
      ulozPuvodniKnihovnu(zaskrtnuto);
      // The setting is stored past the NastaveniData model, so the refresh is called here and not
      // left to zmeneno. It reads the stored value back into the box.
      obnov();
    });
    r->addWidget(puvodni_);
    s->addWidget(pata);
  }
  return stranka;
}

// Lays the notice switches out again in n columns, and does nothing when the count is unchanged,
// so resizeEvent() can call it for every step of a resize.
void NastaveniView::nastavSloupce(int n) {
  if (n == sloupcu_) return;
  sloupcu_ = n;
  // Only takes the cell out of the layout; the widget and its switch live on and are added again
  // below.
  for (auto* b : bunky_) mrizka_->removeWidget(b);
  // Fills row by row: cell 3 lands in row 1, column 1 with two columns, and in row 1, column 0
  // with three.
  for (int i = 0; i < static_cast<int>(bunky_.size()); ++i) mrizka_->addWidget(bunky_[i], i / n, i % n);
  // Runs over all three columns even for n = 2; otherwise the third would keep its stretch after a
  // change from three to two and leave an empty strip.
  for (int c = 0; c < 3; ++c) mrizka_->setColumnStretch(c, c < n ? 1 : 0);
}

void NastaveniView::resizeEvent(QResizeEvent* udalost) {
  QWidget::resizeEvent(udalost);
  // Three columns only where the content is at least 900 pt wide (only when embedded in the library).
  const auto okraje = sloupecW_->layout()->contentsMargins();
  // Embedded, the margins are 40 on each side, so a width of 980 leaves 900 and gives three
  // columns. Standalone they are 32: a width of 900 leaves 836, cut to 560, and the column is
  // fixed at 624.
  int sirka = width() - okraje.left() - okraje.right();
  if (!vKnihovne_) {
    sirka = std::min(sirka, kSirkaSloupce);
    sloupecW_->setFixedWidth(sirka + okraje.left() + okraje.right());
  }
  nastavSloupce(sirka >= kTriSloupce ? 3 : 2);
}

void NastaveniView::showEvent(QShowEvent* udalost) {
  QWidget::showEvent(udalost);
  // Covers the screen being opened with the organisation tab already chosen; obnov() handles a
  // switch to it while the screen is visible.
  if (data_.zalozka() == 1 && !vKnihovne_ && nactiOrganizace_) nactiOrganizace_();
  // Set before obnov() runs, which then sees no change of tab and does not load the organisation
  // page a second time.
  posledniZalozka_ = data_.zalozka();
  obnov();
}

void NastaveniView::zkopirujKonektor() {
  // The connector text is asked for at the press, so it is the one valid now and not the one from
  // when the page was built.
  okoli_.doSchranky(okoli_.konektor());
  kopirovat_->setText(QStringLiteral("Zkopírováno"));
  // Every press schedules its own reset: the label is back 1.5 s after the first one.
  QTimer::singleShot(1500, this, [this] { kopirovat_->setText(QStringLiteral("Kopírovat")); });
}

// Copies the whole state of the model into the controls. It may run at any time after construction
// and as often as needed, since it starts no write to the settings.
void NastaveniView::obnov() {
  const int zalozka = data_.zalozka();
  // Embedded in the library there are no tabs, so the general page shows even if the model's tab
  // is 1.
  const bool organizace = !vKnihovne_ && zalozka == 1;
  // The controls follow the model without reporting it back as choices.
  if (zalozky_) {
    const QSignalBlocker b(zalozky_);
    zalozky_->nastavVyber(zalozka == 1 ? 1 : 0);
  }
  obecna_->setVisible(!organizace);
  if (organizace_) organizace_->setVisible(organizace);
  // Loads the organisation page when the user switches to it on a visible screen. While
  // posledniZalozka_ is -1 no tab has been recorded yet, and the first load is left to
  // showEvent().
  if (posledniZalozka_ != -1 && zalozka != posledniZalozka_ && organizace && isVisible() && nactiOrganizace_)
    nactiOrganizace_();
  // A tab changed while the screen is hidden is not recorded here; showEvent() deals with it when
  // the screen opens.
  if (isVisible()) posledniZalozka_ = zalozka;

  const auto k = data_.klavesa();
  // Both blockers last to the end of the method, so nastavVyber() below does not reach the
  // handlers that write to the model.
  const QSignalBlocker bk(klavesa_);
  const QSignalBlocker bp(prepis_);
  klavesa_->nastavVyber(k == DiktovaciKlavesa::levyOption ? 0 : k == DiktovaciKlavesa::fn ? 1 : 2);
  poznamkaFn_->setVisible(k == DiktovaciKlavesa::fn);
  const auto p = data_.prepis();
  prepis_->nastavVyber(p == PrepisDiktovani::pocitac ? 0 : p == PrepisDiktovani::server ? 1 : 2);
  // The switches follow the model; their own signal moves the knob, so it is not blocked, only not written back.
  obnovuji_ = true;
  // at() throws for an unknown title, so the titles used below must match those in obecnaStranka()
  // letter for letter.
  auto nastav = [this](const QString& titulek, bool hodnota) { prepinace_.at(titulek)->setChecked(hodnota); };
  nastav(QStringLiteral("Čištění zvuku"), data_.cisteni());
  nastav(QStringLiteral("Zastavit po hovoru"), data_.samoZastavit());
  nastav(QStringLiteral("Mazat staré nahrávky"), data_.uklid());
  nastav(QStringLiteral("Shrnutí přes můj Claude"), data_.claude());
  for (const auto& [druh, titulek] : oznameniSTitulky()) nastav(titulek, data_.bOznameni(druh).ziskej());
  obnovuji_ = false;
  // The status shows only with the switch on and a text present; this also guards the dereference
  // on the next line.
  const bool stav = data_.claude() && data_.claudeStav();
  stavClaude_->setText(stav ? q(*data_.claudeStav()) : QString());
  stavClaude_->setVisible(stav);

  uvolnit_->setText(data_.uklidBezi() ? QStringLiteral("Uvolňuji…") : QStringLiteral("Uvolnit místo"));
  uvolnit_->setEnabled(!data_.uklidBezi());
  // The two captions differ in length, so the layout is told to ask for the button's size again.
  uvolnit_->updateGeometry();
  hlaskaUklidu_->setText(data_.uklidHlaska() ? q(*data_.uklidHlaska()) : QString());
  hlaskaUklidu_->setVisible(data_.uklidHlaska().has_value());

  const bool prihlaseno = data_.prihlaseno();
  const auto& email = data_.email();
  // An address wins if there is one, even an empty one; without it the text says only whether the
  // user is signed in.
  ucet_->setText(email ? q(*email) : prihlaseno ? QStringLiteral("Přihlášeno") : QStringLiteral("Nepřihlášeno"));
  // Stricter than the label above: deletion is offered only when signed in and with an address
  // that is not empty.
  if (smazat_) smazat_->setVisible(prihlaseno && email && !email->empty());
  prihlaseni_->setText(prihlaseno ? QStringLiteral("Odhlásit") : QStringLiteral("Přihlásit…"));
  prihlaseni_->updateGeometry();

  const bool jenNahravani = okoli_.jenNahravani();
  // In recording-only mode the connector row, its dividing line and the library box are all
  // hidden.
  konektorCara_->setVisible(!jenNahravani);
  konektorRadek_->setVisible(!jenNahravani);
  kopirovat_->setToolTip(q(okoli_.konektor()) + "\n" + QString::fromUtf8(kKonektorNapoveda));
  puvodni_->setVisible(!jenNahravani);
  {
    const QSignalBlocker b(puvodni_);
    puvodni_->setChecked(puvodniKnihovna());
  }
}

void NastaveniView::ulozPuvodniKnihovnu(bool puvodni) {
  // Stored before the message goes out, so a listener that reads the setting on receiving it finds
  // the new value.
  sys::UlozisteNastaveni::sdilene().nastav(std::string(klic::puvodniKnihovna), puvodni);
  sys::Sbernice::sdilena().posli(std::string(zmenaPuvodniKnihovny));
}

// Finds a switch by its title; an unknown title gives null here, unlike the lookup in obnov(),
// which throws.
Prepinac* NastaveniView::prepinac(const QString& titulek) const {
  auto it = prepinace_.find(titulek);
  return it == prepinace_.end() ? nullptr : it->second;
}

// Looks a button up by the caption it was registered with, not by the one it shows: the copy
// button is "Kopírovat" even while it reads "Zkopírováno".
TlacitkoStyl* NastaveniView::tlacitko(const QString& popis) const {
  auto it = tlacitka_.find(popis);
  return it == tlacitka_.end() ? nullptr : it->second;
}

}  // namespace tyrka
