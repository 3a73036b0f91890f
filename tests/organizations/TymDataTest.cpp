// The team recordings' model against the fake service's organisation routes through the real request routine,
// on a moved steady clock: the throttle, the failures that keep the old list, and an answer for an organisation
// switched meanwhile. Then the detail and sharing loads: keyed, numbered, the organisation they act for.

#include "organizations/TymData.h"
#include "base/Sluzba.h"
#include "organizations/TymDetailNacteni.h"

#include "platform/sys/HlavniVlakno.h"
#include "platform/sys/UlozisteNastaveni.h"
#include "platform/sys/Vlakna.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "support/DomovSeSluzbou.h"
#include "support/QtJadroTestu.h"
#include "support/SluzbaOrg.h"

namespace tyrka {
namespace {

using namespace std::chrono_literals;
using json = nlohmann::json;
using test::zpracujDokud;

json nahravka(const std::string& id, const std::string& nazev = "Porada") {
  return {{"typ", "nahravka"}, {"kdo", "u1"}, {"id", id}, {"autor", "Eva"}, {"nazev", nazev}, {"druh", "schuzka"}};
}

class TymDataTest : public test::DomovSeSluzbou {
 protected:
  void SetUp() override {
    DomovSeSluzbou::SetUp();
    auto orgs = std::vector<test::SluzbaOrg::Organizace>(2);
    orgs[0].id = "o-osobni";
    orgs[0].nazev = "Osobní";
    orgs[0].nahravky = json::array({nahravka("1"), nahravka("2")});
    orgs[1].id = "o-firma";
    orgs[1].nazev = "Firma";
    orgs[1].nahravky = json::array({nahravka("9", "Firemní")});
    orgs[1].clenove = json::array({{{"id", "ja"}, {"role", "vlastnik"}}, {{"id", "u2"}, {"role", "clen"}},
                                   {{"id", "u3"}, {"jmeno", "Jan"}, {"role", "admin"}}});
    org.nastavOrganizace(orgs);
  }
  std::unique_ptr<TymData> novy() {
    TymData::Zavislosti z;
    z.hodiny = [this] { return ted; };
    z.sluzba = SluzbaTyrky::zeSouboru();
    return std::make_unique<TymData>(std::move(z));
  }
  std::size_t pozadavku() const { return sluzba.pocet("/api/org/nahravky"); }
  bool pockejNa(TymData& t, std::size_t kolik) {
    return zpracujDokud([&] { return pozadavku() >= kolik && t.nacteno(); });
  }

  test::SluzbaOrg org{sluzba};
  std::chrono::steady_clock::time_point ted = std::chrono::steady_clock::time_point{} + 1000h;
};

TEST_F(TymDataTest, StrazTricetiSekund) {
  auto t = novy();
  // Each load that completes publishes once; waiting for that keeps a late reply from overtaking the next step.
  int hotovych = 0;
  QObject::connect(t.get(), &TymData::zmeneno, [&] { ++hotovych; });
  auto pockej = [&](int n) { return zpracujDokud([&] { return hotovych == n; }, std::chrono::seconds(30)); };
  t->nacti(false);  // 0 s: the first load is never throttled
  ASSERT_TRUE(pockej(1));
  EXPECT_EQ(t->nahravky().size(), 2u);
  EXPECT_FALSE(t->chyba());
  ted += 10s;
  t->nacti(false);  // 10 s: none
  ted += 20s;
  t->nacti(false);  // 30 s exactly: none
  test::zpracujPo(100ms);
  EXPECT_EQ(pozadavku(), 1u);
  ted += 1s;
  t->nacti(false);  // 31 s: another
  ASSERT_TRUE(pockej(2));
  EXPECT_EQ(pozadavku(), 2u);
  ted += 1s;
  t->nacti(true);  // at once, whatever the time
  ASSERT_TRUE(pockej(3));
  EXPECT_EQ(pozadavku(), 3u);
  // A failed load restarts the interval too.
  sluzba.nastavPoruchu("GET", "/api/org/nahravky", {.stav = 503, .kolikrat = 1});
  ted += 31s;
  t->nacti(false);
  ASSERT_TRUE(pockej(4));
  EXPECT_EQ(t->chyba(), "Chyba 503");
  EXPECT_EQ(t->nahravky().size(), 2u);  // the old list stays
  ted += 30s;
  t->nacti(false);
  test::zpracujPo(100ms);
  EXPECT_EQ(pozadavku(), 4u);
}

TEST_F(TymDataTest, ChybyPonechajiStarySeznam) {
  auto t = novy();
  t->nacti(true);
  ASSERT_TRUE(pockejNa(*t, 1));
  ASSERT_EQ(t->nahravky().size(), 2u);
  struct Pripad {
    const char* nazev;
    test::OdpovedSluzby odpoved;
    std::string chyba;
  };
  const std::vector<Pripad> pripady = {
      {"pokazeny JSON", test::OdpovedSluzby{200, "[{", "application/json"}, "Nečitelná odpověď"},
      {"objekt misto pole", test::OdpovedSluzby::json({{"nahravky", json::array()}}), "Nečitelná odpověď"},
      {"chybi autor", test::OdpovedSluzby::json(json::array({{{"typ", "a"}, {"kdo", "b"}, {"id", "c"}, {"nazev", "n"},
                                                               {"druh", "d"}}})), "Nečitelná odpověď"},
      {"401", test::OdpovedSluzby::json({{"chyba", "nepřihlášeno, přihlas se"}}, 401), "Nepřihlášeno, přihlas se"},
      {"500 HTML", test::OdpovedSluzby{500, "<html>", "text/html"}, "Chyba 500"},
  };
  // Each load that completes publishes once: the test waits for that, not for the error text, which the cases
  // before may have left the same (a load still on its way would then overlap the next case's).
  int hotovych = 0;
  QObject::connect(t.get(), &TymData::zmeneno, [&] { ++hotovych; });
  std::size_t n = 1;
  for (const auto& p : pripady) {
    SCOPED_TRACE(p.nazev);
    sluzba.nastav("GET", "/api/org/nahravky", [o = p.odpoved](const test::ZaznamPozadavku&) { return o; });
    t->nacti(true);
    ++n;
    ASSERT_TRUE(zpracujDokud([&] { return hotovych == static_cast<int>(n) - 1; }, std::chrono::seconds(30)));
    EXPECT_EQ(pozadavku(), n);
    EXPECT_EQ(t->chyba(), p.chyba);
    EXPECT_EQ(t->nahravky().size(), 2u);
    EXPECT_TRUE(t->nacteno());
  }
  sluzba.nastav("GET", "/api/org/nahravky", [](const test::ZaznamPozadavku&) {
    return test::OdpovedSluzby::json(json::array());
  });
  t->nacti(true);
  ASSERT_TRUE(zpracujDokud([&] { return !t->chyba(); }));
  EXPECT_TRUE(t->nahravky().empty());
}

TEST_F(TymDataTest, PredbehnutaOdpovedNicNemeni) {
  // Two loads side by side; the first one's answer is held back until the second one's has been published.
  std::mutex m;
  std::condition_variable cv;
  bool pustit = false;
  std::atomic<int> volani = 0;
  sluzba.nastav("GET", "/api/org/nahravky", [&](const test::ZaznamPozadavku&) {
    if (volani++ == 0) {
      std::unique_lock l(m);
      cv.wait_for(l, 30s, [&] { return pustit; });
      return test::OdpovedSluzby::json(json::array({nahravka("1", "Stará")}));
    }
    return test::OdpovedSluzby::json(json::array({nahravka("2", "Nová")}));
  });
  // The loads run on the test's own threads, so the test sees when the held answer has been handed over.
  std::atomic<int> dobehlo = 0;
  sys::Vlakna vlakna("tym-test");
  TymData::Zavislosti z;
  z.hodiny = [this] { return ted; };
  z.sluzba = SluzbaTyrky::zeSouboru();
  z.naPozadi = [&](std::string nazev, std::function<void(std::stop_token)> prace) {
    return vlakna.spust(std::move(nazev), [&dobehlo, prace = std::move(prace)](std::stop_token st) {
      prace(st);
      ++dobehlo;
    });
  };
  auto t = std::make_unique<TymData>(std::move(z));
  int zmen = 0;
  QObject::connect(t.get(), &TymData::zmeneno, [&] { ++zmen; });
  t->nacti(true);
  ASSERT_TRUE(zpracujDokud([&] { return volani == 1; }));
  t->nacti(true);
  ASSERT_TRUE(zpracujDokud([&] { return zmen == 1; }));
  ASSERT_EQ(t->nahravky().size(), 1u);
  EXPECT_EQ(t->nahravky()[0].nazev, "Nová");
  {
    std::lock_guard l(m);
    pustit = true;
  }
  cv.notify_all();
  ASSERT_TRUE(zpracujDokud([&] { return dobehlo == 2; }));
  // Posted after the older answer: once this has run on the main thread, so has the answer's handling.
  bool zaOdpovedi = false;
  sys::naHlavnimVlakne([&] { zaOdpovedi = true; });
  ASSERT_TRUE(zpracujDokud([&] { return zaOdpovedi; }));
  EXPECT_EQ(zmen, 1);
  EXPECT_EQ(t->nahravky()[0].nazev, "Nová");
  EXPECT_FALSE(t->chyba());
}

TEST_F(TymDataTest, OdpovedProPrepnutouOrganizaciNicNemeni) {
  // The first answer is held back until the organisation has been switched.
  std::mutex m;
  std::condition_variable cv;
  bool pustit = false;
  std::atomic<int> volani = 0;
  sluzba.nastav("GET", "/api/org/nahravky", [&](const test::ZaznamPozadavku& z) {
    if (volani++ == 0) {
      std::unique_lock l(m);
      cv.wait_for(l, 30s, [&] { return pustit; });
    }
    const bool firma = z.hlavicka("x-uxo-org") == "o-firma";
    return test::OdpovedSluzby::json(json::array({nahravka(firma ? "9" : "1", firma ? "Firemní" : "Osobní")}));
  });
  auto t = novy();
  t->nacti(true);
  ASSERT_TRUE(zpracujDokud([&] { return volani == 1; }));
  sys::UlozisteNastaveni::sdilene().nastav("aktivniOrg", "o-firma");
  t->vyprazdni();
  t->nacti(true);
  ASSERT_TRUE(zpracujDokud([&] { return t->nacteno(); }));
  ASSERT_EQ(t->nahravky().size(), 1u);
  EXPECT_EQ(t->nahravky()[0].nazev, "Firemní");
  {
    std::lock_guard l(m);
    pustit = true;
  }
  cv.notify_all();
  int zmen = 0;
  QObject::connect(t.get(), &TymData::zmeneno, [&] { ++zmen; });
  ASSERT_TRUE(zpracujDokud([&] { return volani == 2 && sluzba.pocet("/api/org/nahravky") == 2; }));
  test::zpracujPo(200ms);
  EXPECT_EQ(zmen, 0);
  EXPECT_EQ(t->nahravky()[0].nazev, "Firemní");
}

TEST_F(TymDataTest, DetailDrziJenVybranouNahravku) {
  org.nastavDetail("nahravka/u1/1", {{"nazev", "Jedna"}, {"autor", "Eva"}, {"prepis", "P1"}});
  org.nastavDetail("nahravka/u1/2", {{"nazev", "Dvě"}, {"autor", "Eva"}, {"prepis", "P2"}});
  std::mutex m;
  std::condition_variable cv;
  bool pustit = false;
  sluzba.nastav("GET", "/api/org/nahravka/nahravka/u1/1", [&](const test::ZaznamPozadavku&) {
    std::unique_lock l(m);
    cv.wait_for(l, 30s, [&] { return pustit; });
    return test::OdpovedSluzby::json({{"nazev", "Jedna"}, {"autor", "Eva"}, {"prepis", "P1"}});
  });
  TymDetailNacteni d({}, {}, SluzbaTyrky::zeSouboru());
  const auto n1 = TymNahravka::z(PrisnyJson(nahravka("1")));
  const auto n2 = TymNahravka::z(PrisnyJson(nahravka("2")));
  d.nacti(n1);
  ASSERT_TRUE(zpracujDokud([&] { return sluzba.pocet("/api/org/nahravka/nahravka/u1/1") == 1; }));
  d.nacti(n2);
  ASSERT_TRUE(zpracujDokud([&] { return d.detail().has_value(); }));
  EXPECT_EQ(d.detail()->prepis, "P2");
  {
    std::lock_guard l(m);
    pustit = true;
  }
  cv.notify_all();
  test::zpracujPo(300ms);
  EXPECT_EQ(d.detail()->prepis, "P2");
  EXPECT_EQ(d.klic(), "nahravka/u1/2");

  // Segments that can name no recording: no request.
  for (const char* id : {".", ".."}) {
    auto n = n1;
    n.id = id;
    const auto pred = sluzba.pozadavky().size();
    d.nacti(n);
    EXPECT_EQ(d.chyba(), "Nečitelná odpověď");
    test::zpracujPo(50ms);
    EXPECT_EQ(sluzba.pozadavky().size(), pred);
  }
  // An id with a slash stays one segment; unknown here, so the service's message shows.
  auto n = n1;
  n.id = "a/b";
  d.nacti(n);
  ASSERT_TRUE(zpracujDokud([&] { return d.chyba().has_value(); }));
  EXPECT_EQ(*d.chyba(), "Nahrávka nenalezena");
  // A reply without author is unreadable.
  org.nastavDetail("nahravka/u1/3", {{"nazev", "Tři"}});
  d.nacti(TymNahravka::z(PrisnyJson(nahravka("3"))));
  ASSERT_TRUE(zpracujDokud([&] { return d.chyba().has_value(); }));
  EXPECT_EQ(*d.chyba(), "Nečitelná odpověď");
}

TEST_F(TymDataTest, SdileniPosilaCelySeznamAKdoJenKdyzJe) {
  sys::UlozisteNastaveni::sdilene().nastav("aktivniOrg", "o-firma");
  org.nastavSdileno("nahravka/u1/9", {"u2"});
  SdileniNahravky s({.sluzba = SluzbaTyrky::zeSouboru()});
  s.nastav("nahravka", "9", std::string("u1"), std::nullopt);
  ASSERT_TRUE(zpracujDokud([&] { return s.stav().has_value(); }));
  EXPECT_EQ(s.stav()->sdileno, std::vector<std::string>{"u2"});
  ASSERT_EQ(s.stav()->clenove.size(), 2u);
  auto dotaz = sluzba.posledni("/api/org/sdileni")->dotaz;
  EXPECT_EQ(dotaz.count("kdo"), 1u);
  EXPECT_EQ(sluzba.posledni("/api/org/sdileni")->hlavicka("x-uxo-org"), "o-firma");

  s.prepni("u3");
  EXPECT_TRUE(s.pracuje());
  EXPECT_EQ(s.stav()->sdileno, std::vector<std::string>{"u2"});  // only the reply changes the boxes
  s.prepni("u2");  // ignored while one is sent
  ASSERT_TRUE(zpracujDokud([&] { return !s.pracuje(); }));
  EXPECT_EQ(s.stav()->sdileno, (std::vector<std::string>{"u2", "u3"}));
  auto telo = json::parse(sluzba.posledni("/api/org/sdileni")->telo);
  EXPECT_EQ(telo, (json{{"typ", "nahravka"}, {"id", "9"}, {"kdo", "u1"}, {"user_ids", {"u2", "u3"}}}));
  s.prepni("u2");
  ASSERT_TRUE(zpracujDokud([&] { return !s.pracuje(); }));
  telo = json::parse(sluzba.posledni("/api/org/sdileni")->telo);
  EXPECT_EQ(telo["user_ids"], json({"u3"}));

  // A failed change shows its message and keeps the boxes.
  sluzba.nastav("POST", "/api/org/sdileni", [](const test::ZaznamPozadavku&) {
    return test::OdpovedSluzby::json({{"chyba", "nemáš právo sdílet"}}, 403);
  });
  s.prepni("u2");
  ASSERT_TRUE(zpracujDokud([&] { return !s.pracuje(); }));
  EXPECT_EQ(s.chyba(), "Nemáš právo sdílet");
  EXPECT_EQ(s.stav()->sdileno, std::vector<std::string>{"u3"});

  // A local recording: no "kdo" anywhere, and its own organisation in the header (none for an empty one).
  sluzba.vymazZaznam();
  SdileniNahravky mistni({.sluzba = SluzbaTyrky::zeSouboru()});
  mistni.nastav("video", "2025-01-02_10-00-00", std::nullopt, std::string("o-osobni"));
  ASSERT_TRUE(zpracujDokud([&] { return mistni.stav().has_value(); }));
  const auto z = sluzba.posledni("/api/org/sdileni");
  EXPECT_EQ(z->dotaz.count("kdo"), 0u);
  EXPECT_EQ(z->hlavicka("x-uxo-org"), "o-osobni");
  mistni.prepni("u2");
  ASSERT_TRUE(zpracujDokud([&] { return !mistni.pracuje(); }));
  EXPECT_FALSE(json::parse(sluzba.posledni("/api/org/sdileni")->telo).contains("kdo"));
  SdileniNahravky bezOrg({.sluzba = SluzbaTyrky::zeSouboru()});
  bezOrg.nastav("nahravka", "x", std::nullopt, std::string());
  ASSERT_TRUE(zpracujDokud([&] { return bezOrg.stav().has_value(); }));
  EXPECT_FALSE(sluzba.posledni("/api/org/sdileni")->hlavicka("x-uxo-org"));
}

TEST_F(TymDataTest, SdileniBezTokenuNicNeposila) {
  domov.ulozToken("");
  SdileniNahravky s({.sluzba = SluzbaTyrky::zeSouboru()});
  s.nastav("nahravka", "9", std::nullopt, std::nullopt);
  test::zpracujPo(100ms);
  EXPECT_FALSE(s.stav());
  EXPECT_EQ(sluzba.pocet("/api/org/sdileni"), 0u);
}

}  // namespace
}  // namespace tyrka
