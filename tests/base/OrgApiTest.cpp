// The organisation request routine against the fake service: what goes out (headers, path, query, body) and
// how each outcome becomes either the body or one Czech message with its status.

#include "base/OrgApi.h"

#include "base/Sluzba.h"
#include "platform/sys/UlozisteNastaveni.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/DomovSeSluzbou.h"

namespace tyrka {
namespace {

using net::Metoda;
using test::OdpovedSluzby;
using test::Porucha;
using test::ZaznamPozadavku;
using json = nlohmann::json;

class OrgApiTest : public test::DomovSeSluzbou {
 protected:
  void SetUp() override {
    DomovSeSluzbou::SetUp();
    for (const char* metoda : {"GET", "POST", "PATCH", "DELETE"})
      sluzba.nastav(metoda, "/api/org(/.*)?", [](const ZaznamPozadavku&) { return OdpovedSluzby::json({{"ok", true}}); });
  }
  void TearDown() override {
    // Whatever a case did, the token never reached the log.
    for (const auto& r : log.radky()) EXPECT_EQ(r.find("tajny-token"), std::string::npos) << r;
    DomovSeSluzbou::TearDown();
  }
  void nastavAktivni(const std::optional<std::string>& org) {
    auto& u = sys::UlozisteNastaveni::sdilene();
    if (org) u.nastav("aktivniOrg", *org);
    else u.odstran("aktivniOrg");
  }
  ZaznamPozadavku jediny() {
    const auto p = sluzba.pozadavky();
    EXPECT_EQ(p.size(), 1u);
    return p.empty() ? ZaznamPozadavku{} : p.back();
  }
};

TEST_F(OrgApiTest, BezTokenuNicNeodejde) {
  domov.smazToken();
  const auto v = OrgApi::zavolej(SluzbaTyrky::zeSouboru(), Metoda::get, {"api", "org"});
  ASSERT_FALSE(v.jeUspech());
  EXPECT_EQ(v.chyba(), (OrgApi::Chyba{"Nepřihlášeno", 0}));
  // A token that would add header lines is no token either.
  domov.ulozToken("abc\rX-Vlozena: 1");
  EXPECT_EQ(OrgApi::zavolej(SluzbaTyrky::zeSouboru(), Metoda::get, {"api", "org"}).chyba(), (OrgApi::Chyba{"Nepřihlášeno", 0}));
  EXPECT_TRUE(sluzba.pozadavky().empty());
}

TEST_F(OrgApiTest, HlavickyATelo) {
  struct Pripad {
    Metoda metoda;
    std::vector<std::string> cesta;
    std::optional<json> telo;
    std::optional<std::string> aktivni;      // "aktivniOrg" as stored
    std::optional<std::string> hlavickaOrg;  // what "x-uxo-org" must carry
  };
  const Pripad pripady[] = {
      {Metoda::get, {"api", "org"}, std::nullopt, std::nullopt, std::nullopt},
      {Metoda::get, {"api", "org", "moje"}, std::nullopt, "o7", "o7"},
      {Metoda::get, {"api", "org"}, std::nullopt, "", std::nullopt},                       // empty: none
      {Metoda::get, {"api", "org"}, std::nullopt, "o7\r\nX-Vlozena: 1", std::nullopt},     // fails the id check
      {Metoda::post, {"api", "org", "clenove"}, json{{"email", "a@b.cz"}, {"role", "clen"}}, "o-2", "o-2"},
      {Metoda::patch, {"api", "org", "clenove", "c1"}, json{{"role", "admin"}}, std::nullopt, std::nullopt},
      {Metoda::delete_, {"api", "org", "clenove", "c1"}, std::nullopt, "o7", "o7"},
      {Metoda::post, {"api", "org", "presun"}, std::nullopt, std::nullopt, std::nullopt},  // a POST without body
  };
  for (const auto& p : pripady) {
    SCOPED_TRACE(std::string(net::nazevMetody(p.metoda)) + " " + p.cesta.back() + " " + p.aktivni.value_or("-"));
    sluzba.vymazZaznam();
    nastavAktivni(p.aktivni);
    const auto v = OrgApi::zavolej(SluzbaTyrky::zeSouboru(), p.metoda, p.cesta, p.telo);
    ASSERT_TRUE(v.jeUspech());
    EXPECT_EQ(json::parse(v.telo()), json({{"ok", true}}));
    const auto z = jediny();
    EXPECT_EQ(z.metoda, net::nazevMetody(p.metoda));
    EXPECT_EQ(z.hlavicka("X-Uxo-Klient"), "mac/" + std::to_string(verzeTyrky()));
    EXPECT_EQ(z.hlavicka("Authorization"), "Bearer tajny-token");
    EXPECT_EQ(z.hlavicka("x-uxo-org"), p.hlavickaOrg);
    EXPECT_EQ(z.hlavicka("X-Vlozena"), std::nullopt);
    if (p.telo) {
      EXPECT_EQ(z.hlavicka("Content-Type"), "application/json");
      EXPECT_EQ(z.json(), *p.telo);
      EXPECT_EQ(z.telo.find(' '), std::string::npos);  // compact
    } else {
      EXPECT_EQ(z.hlavicka("Content-Type"), std::nullopt);
      EXPECT_EQ(z.velikostTela, 0u);
    }
  }
}

TEST_F(OrgApiTest, TeloKtereNejdeZapsatOdpadne) {
  const auto v = OrgApi::zavolej(SluzbaTyrky::zeSouboru(), Metoda::post, {"api", "org", "presun"}, json{{"id", std::string("\xff")}});
  ASSERT_TRUE(v.jeUspech());
  const auto z = jediny();
  EXPECT_EQ(z.velikostTela, 0u);
  EXPECT_EQ(z.hlavicka("Content-Type"), std::nullopt);
}

TEST_F(OrgApiTest, CestaADotaz) {
  // Query items in key order, keys and values percent-encoded; no "?" without a query.
  OrgApi::zavolej(SluzbaTyrky::zeSouboru(), Metoda::get, {"api", "org", "sdileni"}, std::nullopt, {{"typ", "video"}, {"id", "a b/č&x=1"}});
  EXPECT_EQ(jediny().cil, "/api/org/sdileni?id=a%20b%2F%C4%8D%26x%3D1&typ=video");
  sluzba.vymazZaznam();
  OrgApi::zavolej(SluzbaTyrky::zeSouboru(), Metoda::get, {"api", "org", "sdileni"}, std::nullopt, {{"typ", "video"}, {"id", "7"}, {"a", "1"}});
  EXPECT_EQ(jediny().cil, "/api/org/sdileni?a=1&id=7&typ=video");
  sluzba.vymazZaznam();
  OrgApi::zavolej(SluzbaTyrky::zeSouboru(), Metoda::get, {"api", "org", "moje"});
  EXPECT_EQ(jediny().cil, "/api/org/moje");

  // An id from a reply stays one segment.
  sluzba.vymazZaznam();
  OrgApi::zavolej(SluzbaTyrky::zeSouboru(), Metoda::patch, {"api", "org", "clenove", "a/b?c"}, json{{"role", "clen"}});
  const auto z = jediny();
  EXPECT_EQ(z.cil, "/api/org/clenove/a%2Fb%3Fc");
  EXPECT_EQ(z.cesta, "/api/org/clenove/a/b?c");

  // Segments that would move up or stay put are refused before anything is sent.
  sluzba.vymazZaznam();
  for (const char* spatny : {".", "..", ""}) {
    const auto v = OrgApi::zavolej(SluzbaTyrky::zeSouboru(), Metoda::delete_, {"api", "org", "clenove", spatny});
    ASSERT_FALSE(v.jeUspech()) << spatny;
    EXPECT_EQ(v.chyba(), (OrgApi::Chyba{"Neplatný požadavek", 0}));
  }
  EXPECT_TRUE(sluzba.pozadavky().empty());
}

TEST_F(OrgApiTest, VysledkyOdpovedi) {
  struct Pripad {
    int stav;
    std::string telo;
    std::string typ;
    std::optional<std::string> uspech;  // the body on success
    OrgApi::Chyba chyba;               // otherwise
  };
  const Pripad pripady[] = {
      {200, "", "text/plain", "", {}},
      {200, "[1,2]", "application/json", "[1,2]", {}},
      {200, "neni json", "text/plain", "neni json", {}},
      {204, "", "text/plain", std::nullopt, {"Chyba 204", 204}},
      {201, R"({"ok": true})", "application/json", std::nullopt, {"Chyba 201", 201}},
      {403, R"({"chyba": "ß nejde"})", "application/json", std::nullopt, {"SS nejde", 403}},
      {403, R"({"chyba": "čas vypršel"})", "application/json", std::nullopt, {"Čas vypršel", 403}},
      {404, R"({"chyba": ""})", "application/json", std::nullopt, {"", 404}},
      {400, R"({"chyba": 5})", "application/json", std::nullopt, {"Chyba 400", 400}},
      {409, R"(["chyba"])", "application/json", std::nullopt, {"Chyba 409", 409}},
      {500, "<html><body>chyba</body></html>", "text/html", std::nullopt, {"Chyba 500", 500}},
      {401, "", "text/plain", std::nullopt, {"Chyba 401", 401}},
  };
  for (const auto& p : pripady) {
    SCOPED_TRACE(std::to_string(p.stav) + " " + p.telo);
    sluzba.nastav("GET", "/api/org", [&p](const ZaznamPozadavku&) { return OdpovedSluzby{p.stav, p.telo, p.typ}; });
    const auto v = OrgApi::zavolej(SluzbaTyrky::zeSouboru(), Metoda::get, {"api", "org"});
    ASSERT_EQ(v.jeUspech(), p.uspech.has_value());
    if (p.uspech) EXPECT_EQ(v.telo(), *p.uspech);
    else EXPECT_EQ(v.chyba(), p.chyba);
  }
}

// The service handed in is the one asked: its address, and its token as the source gives it at each request,
// so a sign-out between two requests keeps the second one home.
TEST_F(OrgApiTest, SluzbuATokenBerePodanou) {
  test::FakeService jina;
  jina.nastav("GET", "/api/org", [](const ZaznamPozadavku&) { return OdpovedSluzby::json({{"jina", true}}); });
  std::optional<std::string> token = "prvni";
  int dotazu = 0;
  const SluzbaTyrky podana{jina.adresa(), [&] {
                             ++dotazu;
                             return token;
                           }};

  ASSERT_TRUE(OrgApi::zavolej(podana, Metoda::get, {"api", "org"}).jeUspech());
  token = "druhy";
  ASSERT_TRUE(OrgApi::zavolej(podana, Metoda::get, {"api", "org"}).jeUspech());
  token.reset();
  EXPECT_EQ(OrgApi::zavolej(podana, Metoda::get, {"api", "org"}).chyba(), (OrgApi::Chyba{"Nepřihlášeno", 0}));

  EXPECT_EQ(dotazu, 3);
  const auto p = jina.pozadavky();
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].hlavicka("Authorization"), "Bearer prvni");
  EXPECT_EQ(p[1].hlavicka("Authorization"), "Bearer druhy");
  // The address of the home ("ZRM_SERVER") and its token file were not what counted.
  EXPECT_TRUE(sluzba.pozadavky().empty());
}

TEST_F(OrgApiTest, BezOdpovedi) {
  // Nobody listens.
  domov.nastavServer("http://127.0.0.1:9");
  EXPECT_EQ(OrgApi::zavolej(SluzbaTyrky::zeSouboru(), Metoda::get, {"api", "org"}).chyba(), (OrgApi::Chyba{"Server nejde zastihnout", 0}));
  // The connection closes without an answer.
  domov.nastavServer(sluzba.adresa());
  sluzba.nastavPoruchu("GET", "/api/org", Porucha{.zavritSpojeni = true});
  EXPECT_EQ(OrgApi::zavolej(SluzbaTyrky::zeSouboru(), Metoda::get, {"api", "org"}).chyba(), (OrgApi::Chyba{"Server nejde zastihnout", 0}));
  // Silence past the limit.
  sluzba.zrusPoruchy();
  sluzba.nastavPoruchu("GET", "/api/org", Porucha{.zpozdeni = std::chrono::seconds(30)});
  OrgApi::Volby volby;
  volby.casovyLimit_s = 0.5;
  EXPECT_EQ(OrgApi::zavolej(SluzbaTyrky::zeSouboru(), Metoda::get, {"api", "org"}, std::nullopt, {}, volby).chyba(),
            (OrgApi::Chyba{"Server nejde zastihnout", 0}));
  // A stop ends the wait at once.
  std::stop_source stop;
  volby.casovyLimit_s = 60;
  volby.zastaveni = stop.get_token();
  stop.request_stop();
  EXPECT_EQ(OrgApi::zavolej(SluzbaTyrky::zeSouboru(), Metoda::get, {"api", "org"}, std::nullopt, {}, volby).chyba(),
            (OrgApi::Chyba{"Server nejde zastihnout", 0}));
}

}  // namespace
}  // namespace tyrka
