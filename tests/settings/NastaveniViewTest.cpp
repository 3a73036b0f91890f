// The settings screen on the test display: every control writes its setting and runs the model's callback, the
// notice grid's columns by width, the footer, recording-only mode, the account row and its buttons, the
// organisation page loaded when shown and on switching tabs, the page's rows and removal, and the deletion's
// dialog and code step.

#include "base/Sluzba.h"
#include "shell/ui/NastaveniView.h"

#include "base/Nastaveni.h"
#include "organizations/PravaOrg.h"
#include "platform/sys/UlozisteNastaveni.h"
#include "platform/ui/OknoMimoObrazovku.h"
#include "account/ui/SmazaniUctuView.h"
#include "organizations/ui/OrganizaceView.h"
#include "ui-kit/StylKit.h"
#include "support/NastaveniTestPomoc.h"
#include "support/QtAplikaceTestu.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

// Builds the real settings view in a window placed off the screen and drives it with clicks and
// key events. The fixture's model gets callbacks that append a word to a list, so a test can check
// which were called, how often and in what order; other results are read from the settings store
// and the widgets. Requests for the organisation page and the account deletion go to replaceable
// functions, which a test sets before calling postav(). Answers arrive later, so tests process
// events until a condition holds. The window must go before the model, because the view works on a
// reference to it.
TYRKA_QT_APLIKACE_TESTU("settings_x11_test");

namespace tyrka {
namespace {

using namespace std::chrono_literals;
using json = nlohmann::json;

// A state the organisation page shows: an admin of a business organisation with an owner and a member.
std::string stavFirmy(const std::string& ja = "admin") {
  // The caller's role is repeated in its own entry, in the member list and in the organisation
  // list, so one argument keeps the three consistent. The members cover three forms of a row: name
  // with e-mail, name only, and e-mail only.
  return json({{"org", {{"id", "o-firma"}, {"nazev", "Firma s.r.o."}, {"plan", "business"}, {"osobni", false}}},
               {"ja", {{"id", "ja"}, {"role", ja}}},
               {"clenove", json::array({{{"id", "ja"}, {"jmeno", "Jana"}, {"email", "jana@firma.cz"}, {"role", ja}},
                                        {{"id", "c-sef"}, {"jmeno", "Šéf"}, {"role", "vlastnik"}},
                                        {{"id", "c-petr"}, {"email", "petr@firma.cz"}, {"role", "clen"}}})},
               {"organizace", json::array({{{"id", "o-firma"}, {"nazev", "Firma s.r.o."}, {"role", ja}, {"plan", "business"}},
                                           {{"id", "o-osobni"}, {"nazev", "Osobní"}, {"role", "vlastnik"}, {"plan", "free"}}})}})
      .dump();
}

// Each test gets a fresh model and fresh logs, but no view until it calls postav(), so that it can
// first change the model, the version, the mode or the request functions.
class NastaveniViewTest : public test::ShellTest {
 protected:
  void SetUp() override {
    test::ShellTest::SetUp();
    // Each callback leaves one word in "volani", the cleaning one with the new value as 1 or 0.
    // Comparing the whole list therefore also catches an unwanted or repeated call.
    data = std::make_unique<NastaveniData>(NastaveniData::Zavislosti{
        .poZmeneMotoru = [this] { volani.push_back("motor"); },
        .poZmeneCisteni = [this](bool z) { volani.push_back(std::string("cisteni ") + (z ? "1" : "0")); },
        .otevriSlovnik = [this] { volani.push_back("slovnik"); },
        .otevriPruvodce = [this] { volani.push_back("pruvodce"); },
        .uvolniMisto = [this] { volani.push_back("uvolni"); },
        .otevriFinder = [this] { volani.push_back("soubory"); },
        .zmenKod = [this] { volani.push_back("prihlasit"); },
        .odhlas = [this] { volani.push_back("odhlasit"); },
        .sluzba = SluzbaTyrky::zeSouboru(),
    });
    // Answers every request with the same state and counts it, so the count shows how often the
    // page was loaded.
    org.zavolej = [this](net::Metoda, const std::vector<std::string>& cesta, const std::optional<json>&,
                               std::stop_token) -> OrgApi::Vysledek {
      ++nacteniOrg;
      (void)cesta;
      return std::string(stavFirmy());
    };
    okoli.sluzba = SluzbaTyrky::zeSouboru();
    // The version and the mode are read from the fixture's fields when the view asks, so a test
    // can set them just before building the view.
    okoli.verze = [this] { return verze; };
    okoli.jenNahravani = [this] { return jenNahravani; };
    okoli.konektor = [] { return std::string("https://mcp.example/o-firma"); };
    okoli.doSchranky = [this](const std::string& t) { schranka.push_back(t); };
  }
  // The reverse of the set-up: the window with its view goes first, then the model the view refers
  // to, and the base's environment last.
  void TearDown() override {
    okno.reset();
    data.reset();
    test::ShellTest::TearDown();
  }
  // Builds a new window and view, shows them and lets events run, so sizes and visibility are
  // settled on return. A second call destroys the earlier window with its view, so a reference
  // from the first call must not be used after it.
  NastaveniView& postav(bool vKnihovne = false, int sirka = 920) {
    // The two slots as the program fills them: the organisations' page and the account's deletion, over their
    // own models (kept here to watch them).
    okoli.organizace = [this](Vzhled v) -> NastaveniView::StranaOrganizaci {
      const auto s = OrganizaceView::sModelem(org, v, nullptr);
      orgStrana = s.strana;
      orgData = s.data;
      // The view gets the page together with a function that loads its data, and decides itself
      // when to call it. That is what the loading test counts.
      return {s.strana, [d = s.data] { d->nacti(); }};
    };
    okoli.smazani = [this](QObject* vlastnik, Vzhled v, std::function<void()> odhlas) -> NastaveniView::CastiSmazani {
      // The sign-out function goes into a copy, so the fixture's own set of requests stays
      // unchanged for another postav().
      auto z = smazani;
      z.odhlas = std::move(odhlas);
      casti = castiSmazaniUctu(std::move(z), vlastnik, v);
      return {casti.tlacitko, casti.krok};
    };
    okno = std::make_unique<ui::OknoMimoObrazovku>(QRect(-5000, -5000, sirka, 700));
    auto* l = new QVBoxLayout(okno.get());
    l->setContentsMargins(0, 0, 0, 0);
    // The view is a child of the window, which deletes it; "pohled" only points at it.
    pohled = new NastaveniView(*data, okoli, [this] { volani.push_back("zpet"); }, Vzhled::tmavy, vKnihovne, okno.get());
    l->addWidget(pohled);
    okno->show();
    test::zpracujPo(100ms);
    return *pohled;
  }
  // A null pointer or a widget that is not a button fails the test, but the assertion leaves only
  // this helper and the test goes on. click() does nothing on a disabled button.
  static void klikni(QWidget* w) {
    ASSERT_NE(w, nullptr);
    auto* b = qobject_cast<QAbstractButton*>(w);
    ASSERT_NE(b, nullptr);
    b->click();
  }
  // A click on a segment, as the mouse gives it.
  static void vyber(Kapsle* k, int i) {
    // Press and release hit the same point in the middle of the segment and are delivered at once,
    // so the effect can be checked on the next line. The release reports no button still held, as
    // a real one does.
    const QPointF bod = k->segment(i).center();
    QMouseEvent stisk(QEvent::MouseButtonPress, bod, k->mapToGlobal(bod), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent uvolneni(QEvent::MouseButtonRelease, bod, k->mapToGlobal(bod), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(k, &stisk);
    QApplication::sendEvent(k, &uvolneni);
  }
  // Typing into a field, key by key.
  static void pis(QWidget* pole, const QString& text) {
    for (const QChar z : text) {
      // The key code is 0 and only the text is set, which is enough for a line edit to insert it.
      // Each character goes through the field's filter separately, and the field needs no focus.
      QKeyEvent k(QEvent::KeyPress, 0, Qt::NoModifier, QString(z));
      QApplication::sendEvent(pole, &k);
    }
  }
  static void enter(QWidget* pole) {
    QKeyEvent k(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(pole, &k);
  }

  // Declared before the window, so that even without TearDown the members' reverse destruction
  // order would remove the view before its model.
  std::unique_ptr<NastaveniData> data;
  NastaveniView::Okoli okoli;
  OrgData::Zavislosti org;          // the organisation page's requests
  SmazaniUctu::Zavislosti smazani;  // the deletion's requests
  // This pointer, the next one and the deletion's parts are refilled by postav() and belong to the
  // view built last.
  OrganizaceView* orgStrana = nullptr;
  OrgData* orgData = nullptr;
  CastiSmazaniUctu casti;
  std::unique_ptr<ui::OknoMimoObrazovku> okno;
  NastaveniView* pohled = nullptr;
  std::vector<std::string> volani;
  std::vector<std::string> schranka;
  int nacteniOrg = 0;
  std::int64_t verze = 0;
  bool jenNahravani = false;
};

TEST_F(NastaveniViewTest, OvladaceZapisujiAVolaji) {
  data->nacti();
  auto& v = postav();
  // Segment 2 turns the key off and segment 1 selects fn; the note about fn is visible only for
  // the latter.
  vyber(v.klavesa(), 2);
  EXPECT_EQ(uloziste().text("klavesa"), "vypnuto");
  EXPECT_FALSE(v.poznamkaFn()->isVisible());
  vyber(v.klavesa(), 1);
  EXPECT_EQ(uloziste().text("klavesa"), "fn");
  EXPECT_TRUE(v.poznamkaFn()->isVisible());
  vyber(v.prepis(), 1);
  EXPECT_EQ(uloziste().text("prepisDiktovani"), "server");
  // One call for each of the two key changes and one for the transcription change. The list is
  // cleared afterwards so that the next comparison starts from nothing.
  EXPECT_EQ(volani, (std::vector<std::string>{"motor", "motor", "motor"}));
  volani.clear();

  struct Spinac {
    const char* titulek;
    const char* klic;
  };
  // Every switch starts on although nothing is stored, and one click must write false under its
  // own key. Of these switches only the sound cleaning one has a callback, which the comparison
  // after the loop relies on.
  for (const auto& s : {Spinac{"Čištění zvuku", "cisteniZvuku"}, Spinac{"Zastavit po hovoru", "samoZastavitPoHovoru"},
                        Spinac{"Mazat staré nahrávky", "automatickyUklid"}, Spinac{"Začala schůzka", "oznameni.zacalaSchuzka"},
                        Spinac{"Konec hovoru", "oznameni.konecHovoru"}, Spinac{"Uloženo", "oznameni.ulozeno"},
                        Spinac{"Problémy se zvukem", "oznameni.zvuk"}, Spinac{"Video", "oznameni.video"},
                        Spinac{"Spojení", "oznameni.spojeni"}}) {
    SCOPED_TRACE(s.titulek);
    auto* p = v.prepinac(QString::fromUtf8(s.titulek));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->isChecked());  // on when absent
    klikni(p);
    EXPECT_EQ(uloziste().logicka(s.klic), false);
    EXPECT_FALSE(p->isChecked());
  }
  klikni(v.prepinac("Čištění zvuku"));
  EXPECT_EQ(uloziste().logicka("cisteniZvuku"), true);
  // The first entry comes from the click in the loop, the second from switching it back on. The
  // other switches must have added nothing.
  EXPECT_EQ(volani, (std::vector<std::string>{"cisteni 0", "cisteni 1"}));
  volani.clear();

  for (const char* t : {"Slovník", "Průvodce", "Uvolnit místo", "Soubory"}) klikni(v.tlacitko(QString::fromUtf8(t)));
  EXPECT_EQ(volani, (std::vector<std::string>{"slovnik", "pruvodce", "uvolni", "soubory"}));
  EXPECT_EQ(v.tlacitko("Soubory")->toolTip(), "Nahrávky ve správci souborů");

  // The cleanup running: the button waits, its result shows afterwards.
  data->nastavUklidBezi(true);
  EXPECT_EQ(v.tlacitko("Uvolnit místo")->text(), "Uvolňuji…");
  EXPECT_FALSE(v.tlacitko("Uvolnit místo")->isEnabled());
  data->nastavUklidBezi(false);
  data->nastavUklidHlasku("Není co uklízet");
  EXPECT_EQ(v.hlaskaUklidu()->text(), "Není co uklízet");

  klikni(v.tlacitko("Kopírovat"));
  EXPECT_EQ(schranka, (std::vector<std::string>{"https://mcp.example/o-firma"}));
  EXPECT_EQ(v.tlacitko("Kopírovat")->text(), "Zkopírováno");
  // The label goes back by itself after a while, so events are processed until it does, for at
  // most 5 seconds.
  EXPECT_TRUE(test::zpracujDokud([&] { return v.tlacitko("Kopírovat")->text() == "Kopírovat"; }, 5s));

  klikni(v.puvodni());
  EXPECT_TRUE(puvodniKnihovna());
}

TEST_F(NastaveniViewTest, Claude) {
  data->nacti();
  auto& v = postav();
  EXPECT_FALSE(v.stavClaude()->isVisible());
  // The status text is handed to the model directly; until then its label stays hidden.
  data->nahledClaude("Nalezen");
  EXPECT_TRUE(v.stavClaude()->isVisible());
  EXPECT_EQ(v.stavClaude()->text(), "Nalezen");
  EXPECT_TRUE(v.prepinac("Shrnutí přes můj Claude")->isChecked());
}

TEST_F(NastaveniViewTest, SloupceOznameniPodleSirky) {
  EXPECT_EQ(postav(false, 920).sloupcuOznameni(), 2);  // the standalone column is at most 560 pt
  // In the library the notices use the width given: 640 still makes two columns and 1000 makes
  // three. The standalone view stays at two even in a window of 920.
  EXPECT_EQ(postav(true, 640).sloupcuOznameni(), 2);
  EXPECT_EQ(postav(true, 1000).sloupcuOznameni(), 3);
  // "pohled" is now the last view built, the one for the library, and it has no tabs of its own.
  EXPECT_FALSE(pohled->zalozky());
}

TEST_F(NastaveniViewTest, PataAJenNahravani) {
  // Zero stands for a development build and is shown as a word; any other number here is printed
  // as it is.
  verze = 0;
  auto& v = postav();
  EXPECT_EQ(v.verze()->text(), "Verze vývojová");
  EXPECT_TRUE(v.konektor()->isVisible());
  EXPECT_TRUE(v.puvodni()->isVisible());
  verze = 214;
  jenNahravani = true;
  // The changed fields take effect in a newly built view. This call destroys the first one, so "v"
  // is not used below.
  auto& w = postav();
  EXPECT_EQ(w.verze()->text(), "Verze 214");
  EXPECT_FALSE(w.konektor()->isVisible());
  EXPECT_FALSE(w.puvodni()->isVisible());
}

TEST_F(NastaveniViewTest, UcetPrihlasitNikdyNeodhlasi) {
  data->nacti();
  auto& v = postav();
  EXPECT_EQ(v.ucet()->text(), "Nepřihlášeno");
  EXPECT_FALSE(casti.tlacitko->isVisible());
  klikni(v.tlacitko("Přihlásit…"));
  EXPECT_EQ(volani, (std::vector<std::string>{"prihlasit"}));

  domov.ulozToken("tajny-token");
  // The view follows the model, not the store, so the model has to load again after the token or
  // the e-mail changes.
  data->nacti();
  EXPECT_EQ(v.ucet()->text(), "Přihlášeno");
  // Signed in without a known e-mail shows only a general text and no deletion button; the button
  // appears once the e-mail is there too.
  EXPECT_FALSE(casti.tlacitko->isVisible());
  nastavUcetEmail("jana@firma.cz");
  data->nacti();
  EXPECT_EQ(v.ucet()->text(), "jana@firma.cz");
  EXPECT_TRUE(casti.tlacitko->isVisible());
  EXPECT_EQ(v.tlacitko("Odhlásit")->text(), "Odhlásit");
  klikni(v.tlacitko("Odhlásit"));
  // The list was not cleared, so it proves that each button called its own function exactly once
  // and never the other's.
  EXPECT_EQ(volani, (std::vector<std::string>{"prihlasit", "odhlasit"}));
}

TEST_F(NastaveniViewTest, OrganizaceNactenaPriUkazaniAPrepnuti) {
  // This model has no callbacks, only the service, and replaces the fixture's before any view
  // refers to it. The tab is chosen before building, so the view has to open on it without a
  // click.
  data = std::make_unique<NastaveniData>(NastaveniData::Zavislosti{.sluzba = SluzbaTyrky::zeSouboru()});
  data->nastavZalozku(1);  // the settings screen opens on the organisation tab
  auto& v = postav();
  EXPECT_TRUE(test::zpracujDokud([&] { return orgData->stav().has_value(); }));
  // Showing the page loads it exactly once. Returning to the tab must load it again, which the
  // second wait checks.
  EXPECT_EQ(nacteniOrg, 1);
  EXPECT_TRUE(v.organizace()->isVisible());
  EXPECT_FALSE(v.obecna()->isVisible());
  vyber(v.zalozky(), 0);
  EXPECT_EQ(data->zalozka(), 0);
  EXPECT_TRUE(v.obecna()->isVisible());
  vyber(v.zalozky(), 1);
  EXPECT_TRUE(test::zpracujDokud([&] { return nacteniOrg == 2; }));
  // Another value shows the general page.
  data->nastavZalozku(7);
  EXPECT_TRUE(v.obecna()->isVisible());
  EXPECT_FALSE(v.organizace()->isVisible());
}

TEST_F(NastaveniViewTest, StrankaOrganizace) {
  data->nastavZalozku(1);
  std::vector<std::string> zmeny;
  // Set before postav(), which hands the functions on. Only changes are noted, as method, last
  // part of the path and body; loads are answered but not recorded. The answer stays the same, so
  // Petr's row is still there after his removal and his role can be changed next.
  org.zavolej = [&](net::Metoda m, const std::vector<std::string>& cesta, const std::optional<json>& telo,
                          std::stop_token) -> OrgApi::Vysledek {
    if (m != net::Metoda::get) zmeny.push_back(std::string(net::nazevMetody(m)) + " " + cesta.back() + (telo ? " " + telo->dump() : ""));
    return std::string(stavFirmy());
  };
  postav();
  ASSERT_TRUE(test::zpracujDokud([&] { return orgData->stav().has_value(); }));
  test::zpracujPo(50ms);
  auto* o = orgStrana;
  // A row shows the name, with a mark for the user's own, or the e-mail when there is no name.
  EXPECT_EQ(o->radky(), (QStringList{"Jana (ty)", "Šéf", "petr@firma.cz"}));
  // A row with an e-mail line: its two lines centred in the row, clear of the card's outline above the first
  // row; a row of one line centred the same way.
  for (const QString& jmeno : {QStringLiteral("Jana (ty)"), QStringLiteral("Šéf")}) {
    SCOPED_TRACE(jmeno.toStdString());
    QLabel* nahore = nullptr;
    for (auto* l : o->findChildren<QLabel*>())
      if (l->text() == jmeno) nahore = l;
    ASSERT_NE(nahore, nullptr);
    QWidget* blok = nahore->parentWidget();
    QWidget* radek = blok->parentWidget();
    // QRect::bottom() is the last row of pixels inside, hence the extra 1 in the space below. In a
    // row 48 high, a block at 8 with height 32 ends at 39, leaving 48 - 1 - 39 = 8 on both sides.
    // One pixel of difference is allowed for odd heights.
    const QRect b(blok->mapTo(radek, QPoint(0, 0)), blok->size());
    const int nad = b.top();
    const int pod = radek->height() - 1 - b.bottom();
    EXPECT_LE(std::abs(nad - pod), 1) << nad << " / " << pod;
    EXPECT_GE(nad, 8);
    // The block's lines lie inside it, as tall as their text.
    for (auto* l : blok->findChildren<QLabel*>())
      EXPECT_LE(l->height(), l->sizeHint().height() + 1) << l->text().toStdString();
  }
  // An admin: no menu on the owner's row, none of the owner role in the menus, the own row not removable.
  EXPECT_EQ(o->menuRole("c-sef"), nullptr);
  ASSERT_NE(o->menuRole("c-petr"), nullptr);
  QStringList volby;
  for (auto* a : o->menuRole("c-petr")->menu()->actions()) volby << a->text();
  EXPECT_EQ(volby, (QStringList{"Admin", "Člen"}));
  // The button exists on the user's own row too, but is both hidden and disabled.
  EXPECT_FALSE(o->odebrat("ja")->isVisible());
  EXPECT_FALSE(o->odebrat("ja")->isEnabled());
  ASSERT_NE(o->menuOrganizace(), nullptr);
  ASSERT_NE(o->sdileni(), nullptr);

  QString otazka;
  // Replaces the question dialog, which would otherwise wait for an answer. Refusing must send
  // nothing.
  o->potvrd = [&](QWidget*, const QString& t) {
    otazka = t;
    return false;
  };
  klikni(o->odebrat("c-petr"));
  EXPECT_EQ(otazka, "Odebrat petr@firma.cz?");
  o->potvrd = [](QWidget*, const QString&) { return true; };
  klikni(o->odebrat("c-petr"));
  o->menuRole("c-petr")->menu()->actions()[0]->trigger();  // "Admin"
  o->menuRole("c-petr")->menu()->actions()[1]->trigger();  // the current role: nothing
  // Exactly two changes are expected, the confirmed removal and the new role. A request from the
  // refused removal or from picking the current role would make it more and the wait would fail.
  // The list is looked at only when the model reports no work running.
  ASSERT_TRUE(test::zpracujDokud([&] { return !orgData->pracuje() && zmeny.size() == 2; }));

  // "Přidat člena" only with a character in the field.
  EXPECT_FALSE(o->pridat()->isEnabled());
  pis(o->pole(), "  ");
  EXPECT_FALSE(o->pridat()->isEnabled());
  // The field now starts with the two spaces typed before, yet the address sent below has none, so
  // it is trimmed on the way.
  pis(o->pole(), "nova@firma.cz");
  EXPECT_TRUE(o->pridat()->isEnabled());
  enter(o->pole());
  ASSERT_TRUE(test::zpracujDokud([&] { return !orgData->pracuje() && zmeny.size() == 3; }));
  // The removal and the role change ran side by side: either may reach the service first.
  std::sort(zmeny.begin(), zmeny.end());
  EXPECT_EQ(zmeny, (std::vector<std::string>{"DELETE c-petr", "PATCH c-petr {\"role\":\"admin\"}",
                                             "POST clenove {\"email\":\"nova@firma.cz\"}"}));
}

TEST_F(NastaveniViewTest, SmazaniDialogAKrok) {
  domov.ulozToken("tajny-token");
  nastavUcetEmail("jana@firma.cz");
  data->nacti();
  std::vector<std::map<std::string, std::string>> tela;
  // Keeps each request body and answers at once with success and a masked address. It must be set
  // before postav(), where the requests are copied.
  smazani.zavolej = [&](const std::map<std::string, std::string>& telo, std::stop_token) {
    tela.push_back(telo);
    return SmazaniUctu::Odpoved{200, json{{"email", "j***@firma.cz"}}};
  };
  postav();
  // Escape: nothing sent, back to the start.
  casti.tlacitko->dialog = [](QWidget*, const QString& t, const QString&) {
    EXPECT_EQ(t, "Smazat účet?");
    return SmazaniUctuTlacitko::Volba::zavreno;
  };
  klikni(casti.tlacitko->tlacitko());
  EXPECT_EQ(casti.data->krok(), SmazaniUctu::Krok::nic);
  EXPECT_TRUE(tela.empty());
  casti.tlacitko->dialog = [](QWidget*, const QString&, const QString&) { return SmazaniUctuTlacitko::Volba::smazat; };
  klikni(casti.tlacitko->tlacitko());
  // The confirmed dialog sends the first request, and its answer moves the model to the code step.
  // The starting button stays disabled until that step ends.
  ASSERT_TRUE(test::zpracujDokud([&] { return casti.data->krok() == SmazaniUctu::Krok::kod; }));
  EXPECT_FALSE(casti.tlacitko->tlacitko()->isEnabled());
  auto* k = casti.krok;
  ASSERT_NE(k->pole(), nullptr);
  // The field keeps digits only, so seven typed characters leave five. That is one short of a full
  // code: the button stays disabled and Enter sends nothing, so there is still only the first
  // request.
  pis(k->pole(), "12a34x5");
  EXPECT_EQ(k->pole()->text(), "12345");
  EXPECT_FALSE(k->potvrdit()->isEnabled());
  enter(k->pole());
  EXPECT_EQ(tela.size(), 1u);
  // The 6 completes the code and the 7 is dropped, because the field takes no more than six
  // digits.
  pis(k->pole(), "67");
  EXPECT_EQ(k->pole()->text(), "123456");
  EXPECT_TRUE(k->potvrdit()->isEnabled());
  klikni(k->zrusit());
  EXPECT_EQ(casti.data->krok(), SmazaniUctu::Krok::nic);
  EXPECT_TRUE(casti.tlacitko->tlacitko()->isEnabled());
}

}  // namespace
}  // namespace tyrka
