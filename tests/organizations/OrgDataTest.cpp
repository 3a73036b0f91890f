// The organisation page's model against the fake service's organisation routes (through the real request
// routine): loads and their failures, the four changes with the service's rights, the organisation switch and
// member ids that must stay one path segment; and, on a scripted request routine, that an overtaken reply never
// replaces a newer state and that the busy flag holds while any change runs.

#include "organizations/OrgData.h"
#include "base/Sluzba.h"

#include "base/AktivniOrg.h"
#include "platform/sys/Sbernice.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "support/DomovSeSluzbou.h"
#include "support/QtJadroTestu.h"
#include "support/SluzbaOrg.h"

namespace tyrka {
namespace {

using namespace std::chrono_literals;
using json = nlohmann::json;
using test::OdpovedSluzby;
using test::Porucha;
using test::ZaznamPozadavku;
using test::zpracujDokud;

test::SluzbaOrg::Organizace firma(std::string role) {
  test::SluzbaOrg::Organizace o;
  o.id = "o-firma";
  o.nazev = "Firma s.r.o.";
  o.role = role;
  o.osobni = false;
  o.clenove = json::array({{{"id", "ja"}, {"jmeno", "Jana"}, {"email", "jana@firma.cz"}, {"role", role}},
                           {{"id", "c-sef"}, {"jmeno", "Šéf"}, {"role", "vlastnik"}},
                           {{"id", "c-petr"}, {"email", "petr@firma.cz"}, {"role", "clen"}}});
  return o;
}

class OrgDataTest : public test::DomovSeSluzbou {
 protected:
  void SetUp() override {
    DomovSeSluzbou::SetUp();
    org.nastavOrganizace({firma("admin")});
  }
  void TearDown() override {
    for (const auto& r : log.radky()) EXPECT_EQ(r.find("tajny-token"), std::string::npos) << r;
    DomovSeSluzbou::TearDown();
  }
  std::unique_ptr<OrgData> novy() {
    OrgData::Zavislosti z;
    z.sbernice = &sbernice;
    z.sluzba = SluzbaTyrky::zeSouboru();
    return std::make_unique<OrgData>(std::move(z));
  }
  // Loads and waits for the state.
  std::unique_ptr<OrgData> nacteny() {
    auto d = novy();
    d->nacti();
    EXPECT_TRUE(zpracujDokud([&] { return d->stav().has_value(); }));
    return d;
  }
  // Waits until no change runs and `n` requests reached the service.
  bool pockej(OrgData& d, std::size_t n) {
    return zpracujDokud([&] { return !d.pracuje() && sluzba.pozadavky().size() >= n; });
  }
  const Clen& clen(const OrgData& d, const std::string& id) {
    for (const auto& c : d.stav()->clenove)
      if (c.id == id) return c;
    throw std::runtime_error("není " + id);
  }

  test::SluzbaOrg org{sluzba};
  sys::Sbernice sbernice;
};

TEST_F(OrgDataTest, NacteniUkazeOrganizaciAPrava) {
  auto d = novy();
  EXPECT_FALSE(d->spravce());
  d->nacti();
  ASSERT_TRUE(zpracujDokud([&] { return d->stav().has_value(); }));
  EXPECT_EQ(d->stav()->org.nazev, "Firma s.r.o.");
  EXPECT_EQ(d->stav()->clenove.size(), 3u);
  EXPECT_FALSE(d->chyba());
  EXPECT_TRUE(d->spravce());
  EXPECT_FALSE(d->jsemVlastnik());
  EXPECT_FALSE(d->pracuje());
}

TEST_F(OrgDataTest, NezdaryNacteniNechajiStav) {
  auto d = nacteny();
  const auto puvodni = *d->stav();
  struct Pripad {
    const char* nazev;
    Porucha porucha;
    OdpovedSluzby odpoved;  // used when the fault does not answer itself
    std::string chyba;
  };
  const std::vector<Pripad> pripady = {
      {"nečitelná", {.kolikrat = 0}, OdpovedSluzby::json({{"org", "ne"}}), "Nečitelná odpověď"},
      {"403", {.stav = 403, .telo = R"({"chyba":"do této organizace nepatříte"})", .kolikrat = 1}, {},
       "Do této organizace nepatříte"},
      {"500", {.stav = 500, .kolikrat = 1}, {}, "Chyba 500"},
      {"ticho", {.zavritSpojeni = true, .kolikrat = 2}, {}, "Server nejde zastihnout"},  // a reused connection is tried twice
  };
  for (const auto& p : pripady) {
    SCOPED_TRACE(p.nazev);
    test::FakeService* s = &sluzba;
    if (p.porucha.kolikrat == 0) {
      s->nastav("GET", "/api/org", [o = p.odpoved](const ZaznamPozadavku&) { return o; });
    } else {
      s->nastavPoruchu("GET", "/api/org", p.porucha);
    }
    d->nacti();
    ASSERT_TRUE(zpracujDokud([&] { return d->chyba().has_value(); }));
    EXPECT_EQ(*d->chyba(), p.chyba);
    EXPECT_EQ(*d->stav(), puvodni);
    // The next good load clears the error.
    sluzba.zrusPoruchy();
    sluzba.nastav("GET", "/api/org", [this](const ZaznamPozadavku&) { return OdpovedSluzby::json(org.stav()); });
    d->nacti();
    ASSERT_TRUE(zpracujDokud([&] { return !d->chyba().has_value(); }));
  }
}

TEST_F(OrgDataTest, PridaniPosilaOriznutouAdresuPrazdnouVubec) {
  auto d = nacteny();
  const auto pred = sluzba.pozadavky().size();
  d->nastavNovyEmail(" \t\n ");
  d->pridej();
  EXPECT_FALSE(d->pracuje());
  d->nastavNovyEmail("  nova@firma.cz \n");
  d->pridej();
  EXPECT_TRUE(d->pracuje());
  ASSERT_TRUE(pockej(*d, pred + 1));
  ASSERT_EQ(sluzba.pozadavky().size(), pred + 1);
  const auto z = *sluzba.posledni("/api/org/clenove");
  EXPECT_EQ(z.metoda, "POST");
  EXPECT_EQ(z.json(), json({{"email", "nova@firma.cz"}}));
  EXPECT_EQ(z.hlavicka("x-uxo-org"), std::nullopt);  // the default organisation
  EXPECT_EQ(d->stav()->clenove.size(), 4u);
  EXPECT_EQ(d->novyEmail(), "");
  EXPECT_FALSE(d->chyba());
}

TEST_F(OrgDataTest, ZmenyAPravaSluzby) {
  auto d = nacteny();
  std::size_t n = sluzba.pozadavky().size();
  // The same role sends nothing.
  d->nastavRoli(clen(*d, "c-petr"), "clen");
  EXPECT_FALSE(d->pracuje());
  d->nastavRoli(clen(*d, "c-petr"), "admin");
  ASSERT_TRUE(pockej(*d, ++n));
  EXPECT_EQ(clen(*d, "c-petr").role, "admin");
  EXPECT_EQ(sluzba.posledni("/api/org/clenove/c-petr")->json(), json({{"role", "admin"}}));

  // An admin may not touch an owner: the service refuses, the error shows, nothing changes.
  const auto pred = *d->stav();
  d->odeber(clen(*d, "c-sef"));
  ASSERT_TRUE(pockej(*d, ++n));
  EXPECT_EQ(d->chyba(), "K tomu nemáte oprávnění");
  EXPECT_EQ(*d->stav(), pred);

  d->odeber(clen(*d, "c-petr"));
  ASSERT_TRUE(pockej(*d, ++n));
  EXPECT_EQ(d->stav()->clenove.size(), 2u);
  EXPECT_FALSE(d->chyba());

  d->nastavSdileni(true);
  ASSERT_TRUE(pockej(*d, ++n));
  EXPECT_EQ(d->stav()->ja.sdiletSAdminy, true);
  EXPECT_EQ(sluzba.posledni("/api/org/sdilet-s-adminy")->json(), json({{"sdilet", true}}));
  EXPECT_EQ(org.zmeny(), (std::vector<std::string>{"PATCH /api/org/clenove/c-petr", "DELETE /api/org/clenove/c-petr",
                                                    "POST /api/org/sdilet-s-adminy"}));
}

TEST_F(OrgDataTest, PrazdnaOdpovedNaZmenuNechaStavAVyprazdniPole) {
  auto d = nacteny();
  const auto pred = *d->stav();
  sluzba.nastavPoruchu("GET", "/api/org", {.stav = 500, .kolikrat = 1});
  d->nacti();
  ASSERT_TRUE(zpracujDokud([&] { return d->chyba().has_value(); }));
  sluzba.nastav("POST", "/api/org/clenove", [](const ZaznamPozadavku&) { return OdpovedSluzby{.stav = 200}; });
  d->nastavNovyEmail("nova@firma.cz");
  d->pridej();
  ASSERT_TRUE(zpracujDokud([&] { return !d->pracuje(); }));
  EXPECT_EQ(*d->stav(), pred);
  EXPECT_FALSE(d->chyba());
  EXPECT_EQ(d->novyEmail(), "");
}

TEST_F(OrgDataTest, NezdarenePridaniNechaPole) {
  org.nastavOrganizace({firma("clen")});
  auto d = nacteny();
  d->nastavNovyEmail("nova@firma.cz");
  d->pridej();
  ASSERT_TRUE(zpracujDokud([&] { return !d->pracuje(); }));
  EXPECT_EQ(d->chyba(), "K tomu nemáte oprávnění");
  EXPECT_EQ(d->novyEmail(), "nova@firma.cz");
}

TEST_F(OrgDataTest, ZmenaOrganizaceVycistiANacteZnovu) {
  auto druha = firma("vlastnik");
  druha.id = "o-druha";
  druha.nazev = "Druhá";
  org.nastavOrganizace({firma("admin"), druha});
  auto d = novy();
  sluzba.nastavPoruchu("GET", "/api/org", {.stav = 500, .kolikrat = 1});
  d->nacti();
  ASSERT_TRUE(zpracujDokud([&] { return d->chyba().has_value(); }));
  d->nacti();
  ASSERT_TRUE(zpracujDokud([&] { return d->stav().has_value(); }));
  d->nastavNovyEmail("rozepsano@firma.cz");
  sys::UlozisteNastaveni::sdilene().nastav("aktivniOrg", "o-druha");
  sbernice.posli(std::string(AktivniOrg::zmena));
  ASSERT_TRUE(zpracujDokud([&] { return !d->stav().has_value(); }));
  EXPECT_FALSE(d->chyba());
  ASSERT_TRUE(zpracujDokud([&] { return d->stav().has_value(); }));
  EXPECT_EQ(d->stav()->org.nazev, "Druhá");
  EXPECT_EQ(sluzba.posledni("/api/org")->hlavicka("x-uxo-org"), "o-druha");
  EXPECT_EQ(d->novyEmail(), "rozepsano@firma.cz");
}

TEST_F(OrgDataTest, IdClenaJeJedenUsekCesty) {
  org.nastavOrganizace({firma("vlastnik")});
  auto d = nacteny();
  std::size_t n = sluzba.pozadavky().size();
  Clen zly = clen(*d, "c-petr");
  zly.id = "../ucet";
  d->odeber(zly);
  ASSERT_TRUE(pockej(*d, ++n));
  const auto z = sluzba.pozadavky().back();
  EXPECT_EQ(z.metoda, "DELETE");
  EXPECT_EQ(z.cil, "/api/org/clenove/..%2Fucet");
  EXPECT_EQ(d->chyba(), "Takový člen není");
  for (const char* id : {".", ".."}) {
    zly.id = id;
    d->odeber(zly);
    ASSERT_TRUE(zpracujDokud([&] { return !d->pracuje(); }));
    EXPECT_EQ(d->chyba(), "Neplatný požadavek");
  }
  EXPECT_EQ(sluzba.pozadavky().size(), n);
}

// ---- on a scripted request routine ----

// Requests that wait until the test answers them, in the order sent.
class Scenar {
 public:
  OrgData::Volani volani() {
    return [this](net::Metoda, const std::vector<std::string>& cesta, const std::optional<nlohmann::json>&,
                  std::stop_token stop) -> OrgApi::Vysledek {
      std::unique_lock l(m_);
      const std::size_t moje = cesty_.size();
      cesty_.push_back(cesta.back());
      cv_.notify_all();
      cv_.wait(l, [&] { return odpovedi_.count(moje) > 0 || stop.stop_requested(); });
      if (stop.stop_requested() && !odpovedi_.count(moje)) return OrgApi::Chyba{"zastaveno", 0};
      return odpovedi_.at(moje);
    };
  }
  void odpovez(std::size_t kolikaty, OrgApi::Vysledek v) {
    std::lock_guard l(m_);
    odpovedi_.emplace(kolikaty, std::move(v));
    cv_.notify_all();
  }
  std::size_t poslano() {
    std::lock_guard l(m_);
    return cesty_.size();
  }
  ~Scenar() {
    std::lock_guard l(m_);
    for (std::size_t i = 0; i < 16; ++i) odpovedi_.emplace(i, OrgApi::Chyba{"konec", 0});
    cv_.notify_all();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::vector<std::string> cesty_;
  std::map<std::size_t, OrgApi::Vysledek> odpovedi_;
};

std::string stavS(const std::string& nazev) {
  return json({{"org", {{"id", "o"}, {"nazev", nazev}, {"plan", "business"}}},
               {"ja", {{"id", "ja"}, {"role", "vlastnik"}}},
               {"clenove", json::array({{{"id", "ja"}, {"role", "vlastnik"}}})}})
      .dump();
}

TEST(OrgDataScenar, StarsiOdpovedNeprepiseNovejsiStav) {
  Scenar s;
  sys::Sbernice sbernice;
  OrgData d({.zavolej = s.volani(), .sbernice = &sbernice});
  // Each request reaches the script before the next is sent, so the script numbers them as they were sent.
  d.nacti();
  ASSERT_TRUE(zpracujDokud([&] { return s.poslano() == 1; }));
  d.nacti();
  ASSERT_TRUE(zpracujDokud([&] { return s.poslano() == 2; }));
  s.odpovez(1, stavS("nová"));
  ASSERT_TRUE(zpracujDokud([&] { return d.stav().has_value(); }));
  s.odpovez(0, stavS("stará"));
  test::zpracujPo(200ms);
  EXPECT_EQ(d.stav()->org.nazev, "nová");
  // A failure that was overtaken shows no error either.
  d.nacti();
  ASSERT_TRUE(zpracujDokud([&] { return s.poslano() == 3; }));
  d.nacti();
  ASSERT_TRUE(zpracujDokud([&] { return s.poslano() == 4; }));
  s.odpovez(3, stavS("nejnovější"));
  ASSERT_TRUE(zpracujDokud([&] { return d.stav()->org.nazev == "nejnovější"; }));
  s.odpovez(2, OrgApi::Chyba{"Chyba 500", 500});
  test::zpracujPo(200ms);
  EXPECT_FALSE(d.chyba());
}

TEST(OrgDataScenar, PracujeDokudBeziKterakoliZmena) {
  Scenar s;
  sys::Sbernice sbernice;
  OrgData d({.zavolej = s.volani(), .sbernice = &sbernice});
  Clen c{.id = "c", .role = "clen"};
  d.nastavRoli(c, "admin");
  EXPECT_TRUE(d.pracuje());
  ASSERT_TRUE(zpracujDokud([&] { return s.poslano() == 1; }));
  d.nastavSdileni(true);
  ASSERT_TRUE(zpracujDokud([&] { return s.poslano() == 2; }));
  s.odpovez(0, stavS("první"));
  ASSERT_TRUE(zpracujDokud([&] { return d.stav().has_value(); }));
  EXPECT_TRUE(d.pracuje());
  s.odpovez(1, stavS("druhá"));
  ASSERT_TRUE(zpracujDokud([&] { return !d.pracuje(); }));
  EXPECT_EQ(d.stav()->org.nazev, "druhá");
}

TEST(OrgDataScenar, OdpovedPredZmenouOrganizaceSeZahodi) {
  Scenar s;
  sys::Sbernice sbernice;
  OrgData d({.zavolej = s.volani(), .sbernice = &sbernice});
  d.nacti();
  ASSERT_TRUE(zpracujDokud([&] { return s.poslano() == 1; }));
  sbernice.posli(std::string(AktivniOrg::zmena));
  ASSERT_TRUE(zpracujDokud([&] { return s.poslano() == 2; }));
  s.odpovez(0, stavS("bývalá"));
  test::zpracujPo(200ms);
  EXPECT_FALSE(d.stav());
  s.odpovez(1, stavS("nová"));
  ASSERT_TRUE(zpracujDokud([&] { return d.stav().has_value(); }));
  EXPECT_EQ(d.stav()->org.nazev, "nová");
}

}  // namespace
}  // namespace tyrka
