// The organisation chooser against the fake service's organisation routes, through the real request
// routine: what a signed-in load shows, that a choice travels in the header of the next load, a refused
// stored organisation, a move, and a signed-out user.

#include "organizations/OrgVyber.h"
#include "base/Sluzba.h"

#include "base/AktivniOrg.h"
#include "platform/sys/Sbernice.h"
#include "platform/sys/UlozisteNastaveni.h"

#include <gtest/gtest.h>

#include "support/DomovSeSluzbou.h"
#include "support/QtJadroTestu.h"
#include "support/SluzbaOrg.h"

namespace tyrka {
namespace {

using namespace std::chrono_literals;
using json = nlohmann::json;
using test::zpracujDokud;
using test::zpracujPo;

// Tests share one pattern: SetUp seeds the fake service and the notice counter, novy() builds the
// chooser, and the test processes events until a reply has been published. Replies and notices
// arrive later than the call that causes them, so a result is awaited with zpracujDokud and not
// read straight after the call.
class OrgVyberSluzbaTest : public test::DomovSeSluzbou {
 protected:
  void SetUp() override {
    DomovSeSluzbou::SetUp();
    odber_ = sbernice_.prihlas(std::string(AktivniOrg::zmena), [this](const json&) { ++zmenOrg; });
    org.nastavMoje(json::array({{{"typ", "nahravka"}, {"id", "2025-01-02_10-00-00"}, {"org", "o-osobni"}},
                                {{"typ", "video"}, {"id", "2025-01-03_11-00-00"}, {"org", "o-firma"}}}));
  }
  void TearDown() override {
    for (const auto& r : log.radky()) EXPECT_EQ(r.find("tajny-token"), std::string::npos) << r;
    DomovSeSluzbou::TearDown();
  }
  // zavolej and hodiny stay unset, unlike in the scripted tests, so requests really reach the fake
  // service and carry real headers.
  std::unique_ptr<OrgVyber> novy() {
    OrgVyber::Zavislosti z;
    z.sbernice = &sbernice_;
    z.sluzba = SluzbaTyrky::zeSouboru();
    return std::make_unique<OrgVyber>(std::move(z));
  }

  test::SluzbaOrg org{sluzba};
  int zmenOrg = 0;

 private:
  sys::Sbernice sbernice_;
  // Declared after the bus, so it is destroyed before it and the subscription never outlives
  // sbernice_.
  sys::Odber odber_;
};

TEST_F(OrgVyberSluzbaTest, NacteniVyberANasledujiciNacteni) {
  auto v = novy();
  v->nacti(true);
  // The recordings come from a second request that follows the organisation state, so once both
  // are here the organisations can be checked too.
  ASSERT_TRUE(zpracujDokud([&] { return v->moje().size() == 2; }));
  ASSERT_EQ(v->organizace().size(), 2u);
  EXPECT_EQ(v->organizace()[0].nazev, "Osobní");
  EXPECT_EQ(v->organizace()[1].nazev, "Firma s.r.o.");
  EXPECT_EQ(v->aktivni(), "o-osobni");
  EXPECT_FALSE(v->mcp());
  EXPECT_EQ(v->moje().at("video/2025-01-03_11-00-00"), "o-firma");
  // Nothing is stored yet: "o-osobni" above is the service's own default, and a default is not
  // sent back as a header.
  EXPECT_FALSE(sluzba.posledni("/api/org")->hlavicka("x-uxo-org"));

  v->vyber(v->organizace()[1]);
  EXPECT_EQ(sys::UlozisteNastaveni::sdilene().text("aktivniOrg"), "o-firma");
  v->nacti(true);
  // The first load left mcp empty, so a value here can only come from the second reply.
  ASSERT_TRUE(zpracujDokud([&] { return v->mcp().has_value(); }));
  EXPECT_EQ(v->mcp(), "https://mcp.example/o-firma");
  EXPECT_EQ(v->aktivni(), "o-firma");
  EXPECT_EQ(sluzba.posledni("/api/org")->hlavicka("x-uxo-org"), "o-firma");
  ASSERT_TRUE(zpracujDokud([&] { return zmenOrg == 1; }));
}

TEST_F(OrgVyberSluzbaTest, OdmitnutaOrganizaceSeZahodi) {
  sys::UlozisteNastaveni::sdilene().nastav("aktivniOrg", "o-cizi");
  auto v = novy();
  v->nacti(true);
  // Waits for both, as the published state and the posted notice need not arrive together.
  ASSERT_TRUE(zpracujDokud([&] { return v->aktivni().has_value() && zmenOrg == 1; }));
  EXPECT_EQ(v->aktivni(), "o-osobni");
  EXPECT_FALSE(sys::UlozisteNastaveni::sdilene().obsahuje("aktivniOrg"));
  std::vector<std::optional<std::string>> hlavicky;
  for (const auto& z : sluzba.pozadavky())
    if (z.cesta == "/api/org") hlavicky.push_back(z.hlavicka("x-uxo-org"));
  // The first request names the refused organisation; the repeat carries no header, which lets the
  // service pick its default.
  EXPECT_EQ(hlavicky, (std::vector<std::optional<std::string>>{"o-cizi", std::nullopt}));
}

TEST_F(OrgVyberSluzbaTest, PresunNaSluzbe) {
  auto v = novy();
  // The outer optional tells whether the callback has run, the inner one holds the error, so an
  // inner nullopt means success.
  std::optional<std::optional<std::string>> vysledek;
  v->presun("nahravka/2025-01-02_10-00-00", "o-firma", [&](const std::optional<std::string>& c) { vysledek = c; });
  ASSERT_TRUE(zpracujDokud([&] { return vysledek.has_value(); }));
  EXPECT_EQ(*vysledek, std::nullopt);
  EXPECT_EQ(org.presuny(), std::vector<std::string>{"nahravka/2025-01-02_10-00-00 → o-firma"});
  // No load ran in this test, so the entry was written by the move itself.
  EXPECT_EQ(v->moje().at("nahravka/2025-01-02_10-00-00"), "o-firma");

  // Without the reset the next wait would end at once on the first move's result.
  vysledek.reset();
  v->presun("nahravka/2025-01-02_10-00-00", "o-cizi", [&](const std::optional<std::string>& c) { vysledek = c; });
  ASSERT_TRUE(zpracujDokud([&] { return vysledek.has_value(); }));
  EXPECT_EQ(*vysledek, "Do této organizace nepatříte");
}

TEST_F(OrgVyberSluzbaTest, OdhlasenyNicNeposle) {
  domov.smazToken();
  auto v = novy();
  v->nacti(true);
  // A request that must not happen cannot be awaited, so the test gives it 200 ms to show up.
  zpracujPo(200ms);
  EXPECT_TRUE(sluzba.pozadavky().empty());
  EXPECT_TRUE(v->organizace().empty());
  EXPECT_FALSE(v->aktivni());
}

}  // namespace
}  // namespace tyrka
