// The team list's rules in Prague time with an injected "today", the move control's rules and alerts, the
// organisation picker, the detail's copy and play buttons, on the test display.

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QDateTime>
#include <QMouseEvent>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "base/PrisnyJson.h"
#include "organizations/OrgVyber.h"
#include "organizations/PresunNahravky.h"
#include "library/KnihovnaData.h"
#include "library/ui/KnihovnaView.h"
#include "library/ui/SeznamNahravek.h"
#include "organizations/ui/OrgNabidka.h"
#include "organizations/ui/PravidlaTymu.h"
#include "organizations/ui/PresunDoOrg.h"
#include "organizations/ui/SlotyOrganizace.h"
#include "organizations/ui/TymDetail.h"
#include "organizations/ui/TymSeznam.h"
#include "organizations/ui/TymVKnihovne.h"
#include "platform/sys/Sbernice.h"
#include "support/DocasnyDomov.h"
#include "support/QtAplikaceTestu.h"

TYRKA_QT_APLIKACE_TESTU("organizations_x11_test");

namespace tyrka {
namespace {

using test::zpracujDokud;
using json = nlohmann::json;

// Prague time for the duration of a test.
class VPraze : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* tz = std::getenv("TZ")) puvodni_ = tz;
    setenv("TZ", "Europe/Prague", 1);
    tzset();
  }
  void TearDown() override {
    if (puvodni_)
      setenv("TZ", puvodni_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  std::optional<std::string> puvodni_;
};

TymNahravka nahravka(const std::string& id, std::optional<std::string> zacatek, std::optional<std::int64_t> delka = {}) {
  TymNahravka n;
  n.typ = "nahravka";
  n.kdo = "u1";
  n.id = id;
  n.autor = "Eva";
  n.nazev = "N" + id;
  n.druh = "schuzka";
  n.zacatek = std::move(zacatek);
  n.delka = delka;
  return n;
}

using VPrazeTest = VPraze;

TEST_F(VPrazeTest, SkupinyPodleDnu) {
  const QDate dnes(2025, 6, 10);
  const std::vector<TymNahravka> v = {
      nahravka("1", "2025-06-10T08:00:00Z"),       // today 10:00 in Prague
      nahravka("2", "2025-06-09T21:59:00Z"),       // yesterday 23:59 in Prague
      nahravka("3", "2025-06-09T22:30:00.5Z"),     // today again (0:30 in Prague): a third group
      nahravka("4", "2025-03-03T12:00:00+01:00"),  // 3 March this year
      nahravka("5", "2023-03-03T12:00:00Z"),       // 3 March another year
      nahravka("6", "2025-03-03T12:00:00"),        // no zone: the distant past
      nahravka("7", std::nullopt),                 // none: the same distant past
  };
  const auto s = skupinyTymu(v, dnes);
  ASSERT_EQ(s.size(), 6u);
  std::vector<std::string> nazvy;
  for (const auto& g : s) nazvy.push_back(g.nazev);
  EXPECT_EQ(nazvy, (std::vector<std::string>{"Dnes", "Včera", "Dnes", "3. 3.", "3. 3. 2023", "1. 1. 1"}));
  EXPECT_EQ(s.back().polozky, (std::vector<std::size_t>{5, 6}));
  EXPECT_TRUE(skupinyTymu({}, dnes).empty());
}

TEST_F(VPrazeTest, Podtitulky) {
  struct Pripad {
    std::optional<std::int64_t> delka;
    std::string text;
  };
  const std::vector<Pripad> pripady = {{45, "9:05 · 45 s · Eva"},  {59, "9:05 · 59 s · Eva"},
                                       {60, "9:05 · 1 min · Eva"}, {89, "9:05 · 1 min · Eva"},
                                       {90, "9:05 · 2 min · Eva"}, {150, "9:05 · 3 min · Eva"},
                                       {0, "9:05 · Eva"},          {std::nullopt, "9:05 · Eva"}};
  for (const auto& p : pripady) {
    SCOPED_TRACE(p.text);
    EXPECT_EQ(podtitulekTymu(nahravka("1", "2025-03-03T08:05:00Z", p.delka)), p.text);
  }
  EXPECT_EQ(datumTymu(nahravka("1", "2025-03-03T08:05:00Z")), "3. března 2025 v 9:05");
}

TEST(TymPravidla, SipkyVSeznamu) {
  const std::vector<TymNahravka> v = {nahravka("1", {}), nahravka("2", {}), nahravka("3", {})};
  struct Pripad {
    const char* nazev;
    std::optional<std::string> vybrana;
    int krok;
    std::optional<std::size_t> cil;
  };
  const std::vector<Pripad> pripady = {
      {"nic vybraneho, dolu", std::nullopt, 1, 0},
      {"nic vybraneho, nahoru", std::nullopt, -1, 0},
      {"prostredni dolu", "2", 1, 2},
      {"posledni dolu", "3", 1, 2},
      {"prvni nahoru", "1", -1, 0},
      {"vybrana zmizela", "9", 1, 0},
  };
  for (const auto& p : pripady) {
    SCOPED_TRACE(p.nazev);
    std::optional<TymNahravka> vybrana;
    if (p.vybrana) vybrana = nahravka(*p.vybrana, {});
    EXPECT_EQ(posunVyberTymu(v, vybrana, p.krok), p.cil);
  }
  EXPECT_FALSE(posunVyberTymu({}, std::nullopt, 1));  // an empty list leaves the key to others
  // Found by key: a renamed selection still counts as that row.
  auto prejmenovana = nahravka("2", {});
  prejmenovana.nazev = "Jiný";
  EXPECT_EQ(posunVyberTymu(v, prejmenovana, 1), 2u);
}

TEST(TymPravidla, KdyJePresunVidet) {
  const std::vector<OrgPolozka> dve = {{"a", "A", "clen", "x"}, {"b", "B", "clen", "x"}};
  const std::map<std::string, std::string> moje = {{"video/1", "a"}, {"nahravka/video-1", "b"}};
  EXPECT_FALSE(cilPresunu({dve[0]}, moje, {"video/1"}));  // one organisation
  EXPECT_FALSE(cilPresunu({}, moje, {"video/1"}));
  EXPECT_FALSE(cilPresunu(dve, moje, {"nahravka/2"}));  // not among the user's own
  const auto cil = cilPresunu(dve, moje, {"video/1", "nahravka/video-1"});
  ASSERT_TRUE(cil);
  EXPECT_EQ(cil->klic, "video/1");  // the first key wins
  EXPECT_EQ(cil->org, "a");
  EXPECT_EQ(cilPresunu(dve, moje, {"nahravka/video-1", "video/1"})->org, "b");
}

TEST(TymPravidla, OdkazPrehrani) {
  const std::vector<std::pair<std::string, bool>> pripady = {
      {"https://app.example/n/1", true}, {"http://127.0.0.1:8080/n/1", true}, {"http://localhost/n", true},
      {"http://app.example/n/1", false}, {"javascript:alert(1)", false},     {"file:///etc/passwd", false},
      {"https://", false},               {"", false}};
  for (const auto& [odkaz, lze] : pripady) EXPECT_EQ(odkazPrehrani(odkaz).has_value(), lze) << odkaz;
  EXPECT_FALSE(odkazPrehrani(std::nullopt));
}

// A chooser whose requests answer from a script.
struct Vyber {
  explicit Vyber(std::function<OrgApi::Vysledek()> odpoved = [] { return OrgApi::Vysledek(std::string("{}")); }) {
    OrgVyber::Zavislosti z;
    z.sbernice = &sbernice;
    z.zavolej = [odpoved](net::Metoda, const std::vector<std::string>&, const std::optional<json>&, std::stop_token) {
      return odpoved();
    };
    v = std::make_unique<OrgVyber>(std::move(z));
  }
  sys::Sbernice sbernice;
  std::unique_ptr<OrgVyber> v;
};

// The library's organisation switch: its row only with two organisations or more, and each showing of the library
// reloads the organisations unless the last load is at most 60 s old.
TEST(TymWidgety, KnihovnaPrepinacJenSViceOrganizacemiANacteniPriZobrazeni) {
  test::DocasnyDomov domov;
  domov.ulozToken("tok");  // signed in: the library, not the not-logged-in view
  std::atomic<int> pozadavku{0};
  auto ted = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  sys::Sbernice sbernice;
  OrgVyber::Zavislosti z;
  z.sbernice = &sbernice;
  z.hodiny = [&ted] { return ted; };
  z.zavolej = [&pozadavku](net::Metoda, const std::vector<std::string>& cesta, const std::optional<json>&,
                           std::stop_token) {
    if (cesta == std::vector<std::string>{"api", "org"}) ++pozadavku;
    return OrgApi::Vysledek(OrgApi::Chyba{"Server nejde zastihnout", 0});
  };
  OrgVyber v(std::move(z));
  SlotyKnihovny sloty = slotyOrganizace(v, {});
  sloty.tym = nullptr;  // the team recordings are not part of this case
  KnihovnaData data;
  data.nastavSlozku(domov / "Movies" / "zrm-nahravky");
  QWidget okno;
  okno.resize(900, 600);
  auto* knihovna = new KnihovnaView(data, nullptr, sloty, OkoliDetailu{}, &okno);
  knihovna->resize(900, 600);
  ASSERT_NE(knihovna->orgRadek(), nullptr);
  okno.show();
  // The first showing loads at once (no load yet).
  ASSERT_TRUE(zpracujDokud([&] { return pozadavku == 1; }));
  struct Pripad {
    std::vector<OrgPolozka> organizace;
    bool radek;
  };
  const std::vector<Pripad> pripady = {
      {{}, false},
      {{{"a", "Alfa", "clen", "x"}}, false},
      {{{"a", "Alfa", "clen", "x"}, {"b", "Beta", "clen", "x"}}, true},
      {{{"a", "Alfa", "clen", "x"}}, false},
      {{{"a", "Alfa", "clen", "x"}, {"b", "Beta", "clen", "x"}, {"c", "Gama", "clen", "x"}}, true},
  };
  for (const auto& p : pripady) {
    SCOPED_TRACE(p.organizace.size());
    v.nastavNahled(p.organizace, "a", {});
    QApplication::processEvents();
    EXPECT_EQ(knihovna->orgRadek()->isVisible(), p.radek);
  }
  // Fewer than two: the list never opens, even when asked to.
  v.nastavNahled({{"a", "Alfa", "clen", "x"}}, "a", {});
  v.nastavOtevreno(true);
  auto* prepinac = knihovna->orgRadek()->findChild<OrgPrepinac*>();
  ASSERT_NE(prepinac, nullptr);
  QApplication::processEvents();
  EXPECT_EQ(prepinac->nabidka(), nullptr);
  v.nastavOtevreno(false);

  // Shown again 30 s later: no load; 61 s after the first: another.
  ted += std::chrono::seconds(30);
  knihovna->hide();
  knihovna->show();
  test::zpracujPo(std::chrono::milliseconds(200));
  EXPECT_EQ(pozadavku, 1);
  ted += std::chrono::seconds(31);
  knihovna->hide();
  knihovna->show();
  EXPECT_TRUE(zpracujDokud([&] { return pozadavku == 2; }));
}

// A library opened on a requested recording keeps the top of the list (the day's label and the newer rows) in
// view when the row fits there; a row further down is scrolled to with its day's label.
TEST(TymWidgety, KnihovnaOtevrenaNaNahravceDrziDenANovejsiVeVidu) {
  test::DocasnyDomov domov;
  domov.ulozToken("tok");  // signed in: the library, not the not-logged-in view
  const std::filesystem::path koren = domov / "Movies" / "zrm-nahravky";
  const QDate dnes = QDate::currentDate();
  std::vector<std::filesystem::path> schuzky;  // newest first
  for (int den = 0; den >= -1; --den)
    for (int hodina = 20; hodina >= 8; hodina -= 2) {
      const QDateTime t(dnes.addDays(den), QTime(hodina, 0));
      const auto slozka = koren / "schuzky" / t.toString("yyyy-MM-dd_HH-mm-ss").toStdString();
      std::filesystem::create_directories(slozka);
      std::ofstream(slozka / "metadata.json") << R"({"status":"completed"})";
      std::ofstream(slozka / "smichano.m4a") << "";
      schuzky.push_back(slozka);
    }
  struct Pripad {
    std::size_t vybrat;
    bool odShora;  // the list stays at its top
  };
  for (const Pripad p : {Pripad{1, true}, Pripad{2, true}, Pripad{7, true}, Pripad{13, false}}) {
    SCOPED_TRACE(p.vybrat);
    KnihovnaData data;
    data.nastavSlozku(koren);
    data.nacti(koren);
    data.nastavVybrat(schuzky[p.vybrat]);
    QWidget okno;
    okno.resize(920, 600);
    auto* knihovna = new KnihovnaView(data, nullptr, SlotyKnihovny{}, OkoliDetailu{}, &okno);
    knihovna->setGeometry(0, 0, 920, 600);
    okno.show();
    ASSERT_TRUE(zpracujDokud([&] { return knihovna->vybrana() && knihovna->vybrana()->id == schuzky[p.vybrat]; }));
    test::zpracujPo(std::chrono::milliseconds(300));
    SeznamNahravek* s = knihovna->seznam();
    const int radek = s->model().radekNahravky(schuzky[p.vybrat]);
    const QRect vid = s->viewport()->rect();
    EXPECT_TRUE(vid.contains(s->obdelnikRadku(radek))) << "the requested row in view";
    if (p.odShora) {
      EXPECT_EQ(s->verticalScrollBar()->value(), 0);
      EXPECT_TRUE(vid.contains(s->obdelnikRadku(0))) << "the label \"Dnes\"";
    } else {
      EXPECT_GT(s->verticalScrollBar()->value(), 0);
    }
    if (s->model().radek(radek - 1).hlavicka) {
      EXPECT_TRUE(vid.contains(s->obdelnikRadku(radek - 1))) << "the day's label with its first row";
    }
  }
}

TEST(TymWidgety, PresunUkazujeUpozorneniZaKazdyNezdar) {
  Vyber vyber([] { return OrgApi::Vysledek(OrgApi::Chyba{"Server nejde zastihnout", 0}); });
  OrgVyber& v = *vyber.v;
  v.nastavNahled({{"a", "Alfa", "clen", "x"}, {"b", "Beta", "clen", "x"}}, "a", {{"nahravka/1", "b"}});
  std::vector<QString> upozorneni;
  const auto hotovo = PresunDoOrg::vychoziHotovo(nullptr, [&](QWidget*, const QString& text) {
    upozorneni.push_back(text);
  });
  PresunDoOrg kapsle(v, {"nahravka/1"}, hotovo);
  EXPECT_FALSE(kapsle.isHidden());
  EXPECT_EQ(kapsle.nazev(), "Beta");
  QMenu menu;
  PresunDoOrg::pridejDoMenu(menu, v, {"nahravka/1"}, hotovo);
  ASSERT_EQ(menu.actions().size(), 1);
  QMenu* pod = menu.actions()[0]->menu();
  ASSERT_TRUE(pod);
  EXPECT_EQ(menu.actions()[0]->text(), "Přesunout do organizace");
  ASSERT_EQ(pod->actions().size(), 2);
  EXPECT_FALSE(pod->actions()[0]->isChecked());
  EXPECT_TRUE(pod->actions()[1]->isChecked());
  pod->actions()[1]->trigger();  // the current one too asks the service
  pod->actions()[0]->trigger();
  ASSERT_TRUE(zpracujDokud([&] { return upozorneni.size() == 2; }));
  EXPECT_EQ(upozorneni[0], "Server nejde zastihnout");

  // An unknown key or a single organisation: nothing to show, no menu entry.
  PresunDoOrg neznama(v, {"video/9"});
  EXPECT_TRUE(neznama.isHidden());
  v.nastavNahled({{"a", "Alfa", "clen", "x"}}, "a", {{"nahravka/1", "a"}});
  EXPECT_TRUE(kapsle.isHidden());
  QMenu prazdne;
  PresunDoOrg::pridejDoMenu(prazdne, v, {"nahravka/1"});
  EXPECT_TRUE(prazdne.isEmpty());
  // A current organisation that is not among the user's: "Organizace".
  v.nastavNahled({{"a", "Alfa", "clen", "x"}, {"b", "Beta", "clen", "x"}}, "a", {{"nahravka/1", "zz"}});
  EXPECT_EQ(kapsle.nazev(), "Organizace");
}

TEST(TymWidgety, VyberOrganizace) {
  Vyber vyber;
  OrgVyber& v = *vyber.v;
  OrgKapsle kapsle(v);
  EXPECT_EQ(kapsle.nazev(), "Organizace");  // before the first load
  v.nastavNahled({{"a", "Alfa", "vlastnik", "x"}, {"b", "Beta s velmi dlouhým názvem organizace", "host", "x"}}, "a",
                 {});
  EXPECT_EQ(kapsle.nazev(), "Alfa");
  QWidget okno;
  okno.resize(600, 400);
  auto* prepinac = new OrgPrepinac(v, &okno);
  okno.show();
  prepinac->click();
  EXPECT_TRUE(v.otevreno());
  ASSERT_TRUE(zpracujDokud([&] { return prepinac->nabidka() != nullptr; }));
  OrgNabidka* n = prepinac->nabidka();
  EXPECT_EQ(n->width(), OrgNabidka::kSirka);
  prepinac->click();
  EXPECT_FALSE(v.otevreno());
  EXPECT_EQ(prepinac->nabidka(), nullptr);
  // Esc closes the open list.
  prepinac->click();
  ASSERT_TRUE(prepinac->nabidka());
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(prepinac, &esc);
  EXPECT_FALSE(v.otevreno());
  // A row chooses its organisation; the current one closes the list and posts nothing.
  int zmen = 0;
  auto odber = vyber.sbernice.prihlas("aktivniOrgZmena", [&](const json&) { ++zmen; });
  prepinac->click();
  n = prepinac->nabidka();
  ASSERT_TRUE(n);
  auto klik = [&](int radek) {
    const QPointF bod = n->radek(radek).center();
    QMouseEvent u(QEvent::MouseButtonRelease, bod, n->mapToGlobal(bod), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(n, &u);
  };
  klik(0);
  EXPECT_FALSE(v.otevreno());
  test::zpracujPo(std::chrono::milliseconds(50));
  EXPECT_EQ(zmen, 0);
  prepinac->click();
  n = prepinac->nabidka();
  ASSERT_TRUE(n);
  klik(1);
  EXPECT_EQ(v.aktivni(), "b");
  ASSERT_TRUE(zpracujDokud([&] { return zmen == 1; }));
}

TEST(TymWidgety, DetailKopirujePresnyPrepisAZalozky) {
  const std::string prepis = "  **Eva:** Dobrý den.\n\nJan: ahoj  \n";
  TymDetail d(nullptr);
  d.nastavNahled(TymDetailData{"", "", "# Shrnutí", prepis, std::nullopt, true, std::nullopt});
  d.resize(700, 500);
  d.show();
  auto n = nahravka("1", "2025-03-03T08:05:00Z");
  n.odkaz = "http://app.example/n/1";  // plain http elsewhere: no play button
  d.nastav(n);
  EXPECT_TRUE(d.maZalozky());
  EXPECT_EQ(d.popisek(), "Předběžné shrnutí");
  EXPECT_FALSE(d.maPrehrat());
  EXPECT_FALSE(d.maSdilet());  // "muze_sdilet" absent
  d.nastavZalozku(1);
  EXPECT_EQ(d.popisek(), "");
  ASSERT_TRUE(d.maKopirovat());
  d.kopiruj();
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), prepis);
  // Another recording opens on the summary.
  auto n2 = nahravka("2", {});
  n2.odkaz = "https://app.example/n/2";
  d.nastav(n2);
  EXPECT_EQ(d.zalozka(), 0);
  EXPECT_TRUE(d.maPrehrat());
  QUrl otevreno;
  d.otevri = [&](const QUrl& u) { otevreno = u; };
  d.prehraj();
  EXPECT_EQ(otevreno.toString(), "https://app.example/n/2");
  // Blank texts: "Čeká na přepis", yet the copy button stays for the untrimmed transcript.
  d.nastavNahled(TymDetailData{"", "", " \n", "\n \n", std::nullopt, std::nullopt, std::nullopt});
  d.nastav(nahravka("3", {}));
  EXPECT_EQ(d.zprava(), "Čeká na přepis");
  EXPECT_TRUE(d.maKopirovat());
}

TEST(TymWidgety, SeznamStavAKlavesy) {
  Vyber vyber;
  TymData data;
  std::optional<TymNahravka> vybrana;
  TymSeznam s(data, [&]() -> const std::optional<TymNahravka>& { return vybrana; },
              [&](const TymNahravka& n) { vybrana = n; }, vyber.v.get());
  s.resize(300, 400);
  s.show();
  EXPECT_TRUE(s.nacita());  // before the first load: only the progress indicator
  EXPECT_FALSE(s.posunVyber(1));  // an empty list: the key is not used
  data.nastavNahled({nahravka("1", {}), nahravka("2", {})});
  EXPECT_FALSE(s.nacita());
  EXPECT_TRUE(s.posunVyber(-1));
  EXPECT_EQ(vybrana->id, "1");
  EXPECT_TRUE(s.posunVyber(1));
  EXPECT_TRUE(s.posunVyber(1));
  EXPECT_EQ(vybrana->id, "2");  // no wrap-around
}

}  // namespace
}  // namespace tyrka
