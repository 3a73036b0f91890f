// The organisation chooser over a scripted request routine on a moved clock: the throttle, what a load
// publishes, the refused stored organisation, choices, moves and replies that a newer load overtook.

#include "organizations/OrgVyber.h"

#include "base/AktivniOrg.h"
#include "platform/sys/Sbernice.h"
#include "platform/sys/UlozisteNastaveni.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>

#include "support/DocasnyDomov.h"
#include "support/QtJadroTestu.h"

namespace tyrka {
namespace {

using namespace std::chrono_literals;
using json = nlohmann::json;
using test::zpracujDokud;
using test::zpracujPo;

// A request as the chooser made it, with the "aktivniOrg" in force when it was made.
struct Volani {
  std::string metoda;
  std::string cesta;
  std::optional<json> telo;
  std::optional<std::string> aktivni;
};

// Answers by path, in order; an answer may be held back until released.
class Skript {
 public:
  void pridej(std::string cesta, OrgApi::Vysledek v, bool zadrz = false) {
    std::lock_guard l(m_);
    odpovedi_.push_back({std::move(cesta), std::move(v), zadrz});
  }
  void pust() {
    {
      std::lock_guard l(m_);
      pusteno_ = true;
    }
    cv_.notify_all();
  }
  std::vector<Volani> volani() const {
    std::lock_guard l(m_);
    return volani_;
  }
  std::size_t pocet(const std::string& cesta) const {
    std::size_t n = 0;
    for (const auto& v : volani()) n += v.cesta == cesta;
    return n;
  }

  OrgVyber::Volani funkce() {
    return [this](net::Metoda metoda, const std::vector<std::string>& cesta, const std::optional<json>& telo,
                  std::stop_token st) -> OrgApi::Vysledek {
      std::string c;
      for (const auto& s : cesta) c += "/" + s;
      std::unique_lock l(m_);
      volani_.push_back({net::nazevMetody(metoda), c, telo,
                         sys::UlozisteNastaveni::sdilene().text("aktivniOrg")});
      for (auto it = odpovedi_.begin(); it != odpovedi_.end(); ++it) {
        if (it->cesta != c) continue;
        auto o = std::move(*it);
        odpovedi_.erase(it);
        if (o.zadrz) cv_.wait(l, st, [this] { return pusteno_; });
        return o.vysledek;
      }
      return OrgApi::Chyba{"Chyba 404", 404};
    };
  }

 private:
  struct Odpoved {
    std::string cesta;
    OrgApi::Vysledek vysledek;
    bool zadrz;
  };
  mutable std::mutex m_;
  std::condition_variable_any cv_;
  bool pusteno_ = false;
  std::deque<Odpoved> odpovedi_;
  std::vector<Volani> volani_;
};

json polozka(const std::string& id, const std::string& nazev) {
  return {{"id", id}, {"nazev", nazev}, {"role", "clen"}, {"plan", "business"}};
}

std::string stav(const std::string& id, json organizace, std::optional<std::string> mcp = std::nullopt) {
  json s{{"org", {{"id", id}, {"nazev", "N " + id}, {"plan", "business"}}},
         {"ja", {{"id", "ja"}}},
         {"clenove", json::array()}};
  if (!organizace.is_null()) s["organizace"] = std::move(organizace);
  if (mcp) s["mcp"] = *mcp;
  return s.dump();
}

class OrgVyberTest : public test::DocasnyDomovFixture {
 protected:
  void SetUp() override {
    sys::UlozisteNastaveni::nahradSdilene(nullptr);
    for (auto nazev : {AktivniOrg::zmena, OrgVyber::presunuto})
      odbery_.push_back(sbernice_.prihlas(std::string(nazev), [this, nazev](const json&) {
        oznameni.push_back(std::string(nazev));
      }));
  }
  void TearDown() override { sys::UlozisteNastaveni::nahradSdilene(nullptr); }

  std::unique_ptr<OrgVyber> novy() {
    OrgVyber::Zavislosti z;
    z.zavolej = skript.funkce();
    z.hodiny = [this] { return cas; };
    z.sbernice = &sbernice_;
    return std::make_unique<OrgVyber>(std::move(z));
  }
  std::chrono::steady_clock::time_point cas{std::chrono::hours(1000)};
  Skript skript;
  std::vector<std::string> oznameni;

 private:
  sys::Sbernice sbernice_;
  std::vector<sys::Odber> odbery_;
};

TEST_F(OrgVyberTest, ZaNejvyseMinutuJedenDotaz) {
  auto v = novy();
  for (int i = 0; i < 6; ++i) skript.pridej("/api/org", OrgApi::Chyba{"Chyba 500", 500});
  // The first load after a start is never throttled; then at most one a minute, 60 s included.
  const std::pair<std::chrono::seconds, std::size_t> kroky[] = {{0s, 1}, {30s, 1}, {60s, 1}, {61s, 2}, {90s, 2}, {122s, 3}};
  const auto zacatek = cas;
  for (const auto& [kdy, ocekavano] : kroky) {
    cas = zacatek + kdy;
    v->nacti(false);
    // A request sent by mistake shows at the latest in the next step's count.
    EXPECT_TRUE(zpracujDokud([&, n = ocekavano] { return skript.pocet("/api/org") == n; })) << kdy.count() << " s";
  }
  v->nacti(true);  // forced: always
  EXPECT_TRUE(zpracujDokud([&] { return skript.pocet("/api/org") == 4; }));
  zpracujPo(50ms);
  EXPECT_EQ(skript.pocet("/api/org"), 4u);
}

TEST_F(OrgVyberTest, NacteniZverejniStav) {
  auto v = novy();
  int zmen = 0;
  QObject::connect(v.get(), &OrgVyber::zmeneno, [&] { ++zmen; });

  // One organisation: no "/api/org/moje".
  skript.pridej("/api/org", stav("o1", json::array({polozka("o1", "Jedna")}), "https://mcp.example/o1"));
  v->nacti(true);
  ASSERT_TRUE(zpracujDokud([&] { return v->aktivni().has_value(); }));
  EXPECT_EQ(v->aktivni(), "o1");
  ASSERT_EQ(v->organizace().size(), 1u);
  EXPECT_EQ(v->organizace()[0].nazev, "Jedna");
  EXPECT_EQ(v->mcp(), "https://mcp.example/o1");
  EXPECT_EQ(v->aktivniPolozka()->id, "o1");
  zpracujPo(50ms);
  EXPECT_EQ(skript.pocet("/api/org/moje"), 0u);
  EXPECT_GE(zmen, 1);

  // Two: the user's recordings follow; of two entries for one key the first wins.
  skript.pridej("/api/org", stav("o2", json::array({polozka("o1", "Jedna"), polozka("o2", "Dvě")})));
  skript.pridej("/api/org/moje", json::array({{{"typ", "nahravka"}, {"id", "a"}, {"org", "o1"}},
                                              {{"typ", "nahravka"}, {"id", "a"}, {"org", "o2"}},
                                              {{"typ", "video"}, {"id", "b"}, {"org", "o2"}}})
                                     .dump());
  v->nacti(true);
  ASSERT_TRUE(zpracujDokud([&] { return !v->moje().empty(); }));
  EXPECT_EQ(v->moje(), (std::map<std::string, std::string>{{"nahravka/a", "o1"}, {"video/b", "o2"}}));
  EXPECT_EQ(v->aktivni(), "o2");
  EXPECT_FALSE(v->mcp());  // a state without "mcp" clears it
  EXPECT_EQ(v->aktivniPolozka()->nazev, "Dvě");

  // A list that is not what the service writes changes nothing.
  skript.pridej("/api/org", stav("o2", json::array({polozka("o1", "Jedna"), polozka("o2", "Dvě")})));
  skript.pridej("/api/org/moje", json::array({{{"typ", "nahravka"}, {"id", 5}, {"org", "o1"}}}).dump());
  v->nacti(true);
  ASSERT_TRUE(zpracujDokud([&] { return skript.pocet("/api/org/moje") == 2; }));
  zpracujPo(50ms);
  EXPECT_EQ(v->moje().size(), 2u);

  // A state without "organizace" empties the list; an unreadable one or a failure changes nothing.
  skript.pridej("/api/org", stav("o3", nullptr));
  v->nacti(true);
  ASSERT_TRUE(zpracujDokud([&] { return v->aktivni() == "o3"; }));
  EXPECT_TRUE(v->organizace().empty());
  EXPECT_FALSE(v->aktivniPolozka());
  for (OrgApi::Vysledek spatny : {OrgApi::Vysledek(std::string(R"({"org": {}})")), OrgApi::Vysledek(OrgApi::Chyba{"Chyba 500", 500})}) {
    skript.pridej("/api/org", spatny);
    const auto pred = skript.pocet("/api/org");
    v->nacti(true);
    ASSERT_TRUE(zpracujDokud([&] { return skript.pocet("/api/org") == pred + 1; }));
    zpracujPo(50ms);
    EXPECT_EQ(v->aktivni(), "o3");
  }
  EXPECT_TRUE(oznameni.empty());
}

TEST_F(OrgVyberTest, OdmitnutaUlozenaOrganizace) {
  auto v = novy();
  auto& u = sys::UlozisteNastaveni::sdilene();

  // Refused while "aktivniOrg" is set: the key goes, the repeat asks without it, the notice follows even when
  // the repeat fails too, and a second refusal is not repeated again.
  u.nastav("aktivniOrg", "o-stara");
  skript.pridej("/api/org", OrgApi::Chyba{"Nepatříte sem", 403});
  skript.pridej("/api/org", OrgApi::Chyba{"Chyba 403", 403});
  v->nacti(true);
  ASSERT_TRUE(zpracujDokud([&] { return oznameni.size() == 1; }));
  EXPECT_EQ(oznameni, std::vector<std::string>{std::string(AktivniOrg::zmena)});
  EXPECT_FALSE(u.obsahuje("aktivniOrg"));
  const auto volani = skript.volani();
  ASSERT_EQ(volani.size(), 2u);
  EXPECT_EQ(volani[0].aktivni, "o-stara");
  EXPECT_EQ(volani[1].aktivni, std::nullopt);
  zpracujPo(50ms);
  EXPECT_EQ(skript.pocet("/api/org"), 2u);
  EXPECT_FALSE(v->aktivni());

  // The repeat that works publishes the service's default.
  oznameni.clear();
  u.nastav("aktivniOrg", "o-stara");
  skript.pridej("/api/org", OrgApi::Chyba{"Nepatříte sem", 403});
  skript.pridej("/api/org", stav("o-vychozi", json::array({polozka("o-vychozi", "Výchozí")})));
  v->nacti(true);
  ASSERT_TRUE(zpracujDokud([&] { return v->aktivni() == "o-vychozi"; }));
  ASSERT_TRUE(zpracujDokud([&] { return oznameni.size() == 1; }));
  EXPECT_FALSE(u.obsahuje("aktivniOrg"));

  // Without a stored organisation a refusal is only a failure.
  oznameni.clear();
  skript.pridej("/api/org", OrgApi::Chyba{"Nepatříte sem", 403});
  const auto pred = skript.pocet("/api/org");
  v->nacti(true);
  zpracujPo(100ms);
  EXPECT_EQ(skript.pocet("/api/org"), pred + 1);
  EXPECT_TRUE(oznameni.empty());
}

TEST_F(OrgVyberTest, VyberUloziOznamiAZavre) {
  auto v = novy();
  auto& u = sys::UlozisteNastaveni::sdilene();
  skript.pridej("/api/org", stav("o1", json::array({polozka("o1", "Jedna"), polozka("o2", "Dvě")})));
  skript.pridej("/api/org/moje", std::string("[]"));
  v->nacti(true);
  ASSERT_TRUE(zpracujDokud([&] { return skript.pocet("/api/org/moje") == 1; }));

  // The current one: the list closes, nothing is stored or posted.
  v->nastavOtevreno(true);
  v->vyber(v->organizace()[0]);
  EXPECT_FALSE(v->otevreno());
  EXPECT_FALSE(u.obsahuje("aktivniOrg"));
  zpracujPo(50ms);
  EXPECT_TRUE(oznameni.empty());

  // Another: stored, current, posted.
  v->nastavOtevreno(true);
  v->vyber(v->organizace()[1]);
  EXPECT_FALSE(v->otevreno());
  EXPECT_EQ(u.text("aktivniOrg"), "o2");
  EXPECT_EQ(v->aktivni(), "o2");
  EXPECT_EQ(v->aktivniPolozka()->nazev, "Dvě");
  ASSERT_TRUE(zpracujDokud([&] { return oznameni.size() == 1; }));
  EXPECT_EQ(oznameni[0], AktivniOrg::zmena);
}

// After a choice the published connector address still belongs to the former organisation: the chooser says so
// (nacita, mcpOrganizace) until a load answers for the chosen one; a failed load ends the wait and keeps the rest.
TEST_F(OrgVyberTest, AdresaKonektoruPatriOrganizaci) {
  auto v = novy();
  skript.pridej("/api/org", stav("o1", json::array({polozka("o1", "Jedna"), polozka("o2", "Dvě")}), "https://mcp/o1"));
  skript.pridej("/api/org/moje", std::string("[]"));
  EXPECT_FALSE(v->nacita());
  v->nacti(true);
  EXPECT_TRUE(v->nacita());
  ASSERT_TRUE(zpracujDokud([&] { return skript.pocet("/api/org/moje") == 1; }));
  EXPECT_FALSE(v->nacita());
  EXPECT_EQ(v->mcp(), "https://mcp/o1");
  EXPECT_EQ(v->mcpOrganizace(), "o1");

  v->vyber(v->organizace()[1]);
  EXPECT_TRUE(v->nacita());
  EXPECT_EQ(v->mcpOrganizace(), "o1");
  skript.pridej("/api/org", stav("o2", json::array({polozka("o1", "Jedna"), polozka("o2", "Dvě")}), "https://mcp/o2"));
  skript.pridej("/api/org/moje", std::string("[]"));
  v->nacti(true);
  ASSERT_TRUE(zpracujDokud([&] { return !v->nacita(); }));
  EXPECT_EQ(skript.volani().back().aktivni, "o2");
  EXPECT_EQ(v->mcp(), "https://mcp/o2");
  EXPECT_EQ(v->mcpOrganizace(), "o2");

  v->vyber(v->organizace()[0]);
  v->nacti(true);  // no answer scripted: 404
  ASSERT_TRUE(zpracujDokud([&] { return !v->nacita(); }));
  EXPECT_EQ(v->aktivni(), "o1");
  EXPECT_EQ(v->mcpOrganizace(), "o2");
}

TEST_F(OrgVyberTest, PredbehnutaOdpovedSeZahodi) {
  auto v = novy();
  // The first load's reply is held back; a second load answers first; the late reply changes nothing.
  skript.pridej("/api/org", stav("o-stary", json::array({polozka("o-stary", "Starý")})), true);
  skript.pridej("/api/org", stav("o-novy", json::array({polozka("o-novy", "Nový")})));
  v->nacti(true);
  ASSERT_TRUE(zpracujDokud([&] { return skript.pocet("/api/org") == 1; }));
  v->nacti(true);
  ASSERT_TRUE(zpracujDokud([&] { return v->aktivni() == "o-novy"; }));
  skript.pust();
  ASSERT_TRUE(zpracujDokud([&] { return skript.volani().size() == 2; }));
  zpracujPo(100ms);
  EXPECT_EQ(v->aktivni(), "o-novy");
  EXPECT_EQ(v->organizace()[0].nazev, "Nový");
}

TEST_F(OrgVyberTest, OdpovedPoVolbeUzivateleSeZahodi) {
  auto v = novy();
  skript.pridej("/api/org", stav("o1", json::array({polozka("o1", "Jedna"), polozka("o2", "Dvě")})));
  skript.pridej("/api/org/moje", std::string("[]"));
  v->nacti(true);
  ASSERT_TRUE(zpracujDokud([&] { return skript.pocet("/api/org/moje") == 1; }));

  // A load on its way answers for the organisation chosen before it; the choice stands.
  skript.pridej("/api/org", stav("o1", json::array({polozka("o1", "Jedna"), polozka("o2", "Dvě")})), true);
  v->nacti(true);
  ASSERT_TRUE(zpracujDokud([&] { return skript.pocet("/api/org") == 2; }));
  v->vyber(v->organizace()[1]);
  skript.pust();
  zpracujPo(150ms);
  EXPECT_EQ(v->aktivni(), "o2");
  EXPECT_EQ(skript.pocet("/api/org/moje"), 1u);
}

TEST_F(OrgVyberTest, Presun) {
  auto v = novy();
  std::vector<std::optional<std::string>> vysledky;
  auto hotovo = [&](const std::optional<std::string>& chyba) { vysledky.push_back(chyba); };

  // Keys that are not a type, a slash and an id: no request.
  for (const char* spatny : {"a", "/a", "a/", "/", "", "./x", "a/..", "../a", "//a"}) v->presun(spatny, "o2", hotovo);
  ASSERT_TRUE(zpracujDokud([&] { return vysledky.size() == 9; }));
  for (const auto& r : vysledky) EXPECT_EQ(r, "Špatná nahrávka");
  EXPECT_TRUE(skript.volani().empty());

  // Split at the first slash after the type.
  vysledky.clear();
  skript.pridej("/api/org/presun", std::string());
  v->presun("a/b/c", "o2", hotovo);
  ASSERT_TRUE(zpracujDokud([&] { return vysledky.size() == 1; }));
  EXPECT_EQ(vysledky[0], std::nullopt);
  ASSERT_EQ(skript.volani().size(), 1u);
  EXPECT_EQ(skript.volani()[0].metoda, "POST");
  EXPECT_EQ(skript.volani()[0].telo, (json{{"typ", "a"}, {"id", "b/c"}, {"org", "o2"}}));
  EXPECT_EQ(v->moje().at("a/b/c"), "o2");
  ASSERT_TRUE(zpracujDokud([&] { return oznameni.size() == 1; }));
  EXPECT_EQ(oznameni[0], OrgVyber::presunuto);

  // A leading slash is dropped; a failure gives the request's message and changes nothing.
  vysledky.clear();
  skript.pridej("/api/org/presun", OrgApi::Chyba{"Nepatříte sem", 403});
  v->presun("/nahravka/x", "o9", hotovo);
  ASSERT_TRUE(zpracujDokud([&] { return vysledky.size() == 1; }));
  EXPECT_EQ(vysledky[0], "Nepatříte sem");
  EXPECT_EQ(skript.volani().back().telo, (json{{"typ", "nahravka"}, {"id", "x"}, {"org", "o9"}}));
  EXPECT_EQ(v->moje().count("/nahravka/x"), 0u);
  zpracujPo(50ms);
  EXPECT_EQ(oznameni.size(), 1u);
}

TEST_F(OrgVyberTest, KliceNahravek) {
  EXPECT_EQ(OrgVyber::klice("/k/schuzky/2025-01-02_10-00-00", false),
            std::vector<std::string>{"nahravka/2025-01-02_10-00-00"});
  EXPECT_EQ(OrgVyber::klice("/k/videa/2025-01-02_10-00-00.mov", true),
            (std::vector<std::string>{"video/2025-01-02_10-00-00", "nahravka/video-2025-01-02_10-00-00"}));
}

TEST_F(OrgVyberTest, KonecVyberuZastaviPozadavky) {
  auto v = novy();
  skript.pridej("/api/org", stav("o1", json::array()), true);  // held until stopped
  v->nacti(true);
  ASSERT_TRUE(zpracujDokud([&] { return skript.pocet("/api/org") == 1; }));
  v.reset();  // returns: the held request saw its stop token
  zpracujPo(50ms);
}

}  // namespace
}  // namespace tyrka
