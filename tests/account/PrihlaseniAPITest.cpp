// The account requests and the sign-out against the fake service: the request every account endpoint takes,
// and a sign-out that leaves the user signed out locally whatever the service does, before it answers.

#include "account/PrihlaseniAPI.h"

#include "base/JenNahravani.h"
#include "base/Nastaveni.h"
#include "base/Sluzba.h"
#include "platform/sys/UlozisteNastaveni.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/Cekani.h"
#include "support/DomovSeSluzbou.h"
#include "support/SluzbaUctu.h"

namespace tyrka {
namespace {

using namespace std::chrono_literals;
using test::OdpovedSluzby;
using test::Porucha;
using test::ZaznamPozadavku;
using json = nlohmann::json;

// Fixture that starts signed in: the account e-mail is stored and recording-only mode is on before
// a test body runs. Sign-out is judged by its traces, so overOdhlaseni() reads the token file and
// the stored settings back instead of asking an object, while the fake service keeps a record of
// what was sent.
class PrihlaseniAPITest : public test::DomovSeSluzbou {
 protected:
  void SetUp() override {
    DomovSeSluzbou::SetUp();
    nastavUcetEmail("jana@firma.cz");
    JenNahravani::nastav(std::string("https://hovory.example/stranka"));
    // Without this precondition the last check of overOdhlaseni() could pass on a mode that was
    // never on.
    ASSERT_TRUE(JenNahravani::aktivni());
  }
  void TearDown() override {
    // The log is read before the base is torn down; a single line holding the token's text fails
    // the test that wrote it.
    for (const auto& r : log.radky()) EXPECT_EQ(r.find("tajny-token"), std::string::npos) << r;
    DomovSeSluzbou::TearDown();
  }
  // Signed out here: no token file, no e-mail, recording-only mode off.
  void overOdhlaseni() {
    EXPECT_FALSE(std::filesystem::exists(souborTokenuTyrky()));
    EXPECT_FALSE(tokenTyrky());
    EXPECT_FALSE(ucetEmail());
    EXPECT_FALSE(sys::UlozisteNastaveni::sdilene().obsahuje("hovoryUrl"));
    EXPECT_FALSE(JenNahravani::aktivni());
  }

  // Built with the fixture, so before SetUp(). It answers the account routes until a test replaces
  // one with nastav() or nastavPoruchu().
  test::SluzbaUctu ucet{sluzba};
};

TEST_F(PrihlaseniAPITest, Pozadavek) {
  const auto p = PrihlaseniAPI::pozadavek(serverTyrky(), "api/prihlaseni/over", {{"email", "jana@firma.cz"}, {"kod", "123456"}});
  EXPECT_EQ(p.metoda, net::Metoda::post);
  EXPECT_EQ(p.url, sluzba.adresa() + "/api/prihlaseni/over");
  EXPECT_EQ(p.casovyLimit_s, 20.0);
  // Three headers mean no Authorization when no token is given. The assertion also guards the
  // indexing below, which fixes the order as well.
  ASSERT_EQ(p.hlavicky.size(), 3u);
  EXPECT_EQ(p.hlavicky[0].nazev, "X-Uxo-Klient");
  EXPECT_EQ(p.hlavicky[0].hodnota, "mac/" + std::to_string(verzeTyrky()));
  EXPECT_EQ(p.hlavicky[1].nazev, "Content-Type");
  EXPECT_EQ(p.hlavicky[1].hodnota, "application/json");
  EXPECT_EQ(p.hlavicky[2].nazev, "User-Agent");
  EXPECT_EQ(p.hlavicky[2].hodnota, PrihlaseniAPI::userAgent());
  EXPECT_EQ(json::parse(std::get<std::string>(p.telo)), (json{{"email", "jana@firma.cz"}, {"kod", "123456"}}));

  // With a token a fourth header is appended after the other three, and an empty set of fields
  // still gives the body "{}".
  const auto s = PrihlaseniAPI::pozadavek(serverTyrky(), "api/odhlasit", {}, std::string("tok.en"));
  ASSERT_EQ(s.hlavicky.size(), 4u);
  EXPECT_EQ(s.hlavicky[3].nazev, "Authorization");
  EXPECT_EQ(s.hlavicky[3].hodnota, "Bearer tok.en");
  EXPECT_EQ(std::get<std::string>(s.telo), "{}");

  // A text that is not UTF-8 leaves the body out.
  const auto bez = PrihlaseniAPI::pozadavek(serverTyrky(), "api/prihlaseni/kod", {{"email", "\xff"}});
  // The byte 0xff occurs in no UTF-8 text. The request is still built, holding the variant's empty
  // alternative rather than an empty string.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(bez.telo));

  EXPECT_EQ(PrihlaseniAPI::userAgent(std::nullopt), "Uxo Týrka Mac (Mac)");
  EXPECT_EQ(PrihlaseniAPI::userAgent(std::string("Janin notebook")), "Uxo Týrka Mac (Janin notebook)");
}

TEST_F(PrihlaseniAPITest, PozadavekDojdeJakHoSluzbaChce) {
  auto p = PrihlaseniAPI::pozadavek(serverTyrky(), "api/prihlaseni/kod", {{"email", "jana@firma.cz"}});
  ASSERT_EQ(net::proved(p).stav, 200);
  EXPECT_EQ(ucet.kody(), std::vector<std::string>{"jana@firma.cz"});
  const auto o = net::proved(PrihlaseniAPI::pozadavek(serverTyrky(), "api/prihlaseni/over", {{"email", "jana@firma.cz"}, {"kod", "123456"}}));
  ASSERT_EQ(o.stav, 200);
  EXPECT_EQ(json::parse(o.telo)["token"], "uxo-1");
  const auto z = sluzba.posledni("/api/prihlaseni/over");
  EXPECT_EQ(z->hlavicka("User-Agent"), PrihlaseniAPI::userAgent());
  EXPECT_FALSE(z->hlavicka("Authorization"));
}

TEST_F(PrihlaseniAPITest, OdhlaseniSeTokenem) {
  // The token file is gone while the service handles the request.
  std::atomic<int> tokenPriPozadavku{-1};
  const auto soubor = souborTokenuTyrky();
  sluzba.nastav("POST", "/api/odhlasit", [&](const ZaznamPozadavku&) {
    // The initial -1 would remain if the handler never ran, so the 0 expected later proves both
    // that the request came and that the file was gone by then.
    tokenPriPozadavku = std::filesystem::exists(soubor) ? 1 : 0;
    return OdpovedSluzby::json({{"ok", true}});
  });
  // The token has to be read before its file is removed: the request still carries it although the
  // service no longer finds the file.
  PrihlaseniAPI::odhlas(SluzbaTyrky::zeSouboru());
  overOdhlaseni();
  EXPECT_EQ(tokenPriPozadavku, 0);
  const auto z = sluzba.posledni("/api/odhlasit");
  ASSERT_TRUE(z);
  EXPECT_EQ(z->metoda, "POST");
  EXPECT_EQ(z->hlavicka("Authorization"), "Bearer tajny-token");
  EXPECT_EQ(z->hlavicka("Content-Type"), "application/json");
  EXPECT_EQ(z->telo, "{}");
}

TEST_F(PrihlaseniAPITest, OdhlaseniBezTokenuNicNeposle) {
  domov.smazToken();
  PrihlaseniAPI::odhlas(SluzbaTyrky::zeSouboru());
  overOdhlaseni();
  EXPECT_TRUE(sluzba.pozadavky().empty());
}

TEST_F(PrihlaseniAPITest, OdhlaseniPriSelhaniSluzby) {
  struct Pripad {
    const char* popis;
    Porucha porucha;
    bool nikdoNeposloucha = false;
  };
  const Pripad pripady[] = {
      {"500", Porucha{.stav = 500, .telo = "<html>chyba</html>"}},
      {"zavřené spojení", Porucha{.zavritSpojeni = true}},
      {"nikdo neposlouchá", Porucha{}, true},
  };
  for (const auto& p : pripady) {
    SCOPED_TRACE(p.popis);
    // The previous round's sign-out removed the token and the e-mail. Without storing the token
    // again the next round would send nothing, as the test without a token shows.
    domov.ulozToken("tajny-token");
    nastavUcetEmail("jana@firma.cz");
    sluzba.zrusPoruchy();
    sluzba.vymazZaznam();
    // The address must change before zeSouboru() builds the service for the sign-out.
    if (p.nikdoNeposloucha) domov.nastavServer("http://127.0.0.1:9");
    else sluzba.nastavPoruchu("POST", "/api/odhlasit", p.porucha);
    PrihlaseniAPI::odhlas(SluzbaTyrky::zeSouboru());
    overOdhlaseni();
    // (libcurl sends once more by itself when a reused connection turns out closed)
    if (!p.nikdoNeposloucha) {
      EXPECT_GE(sluzba.pocet("/api/odhlasit"), 1u);
    }
    domov.nastavServer(sluzba.adresa());
  }
}

TEST_F(PrihlaseniAPITest, MlcenlivaSluzbaNenechaUzivatelePrihlaseneho) {
  // The service takes the request and says nothing; the program quits meanwhile (its stop ends the wait).
  sluzba.nastavPoruchu("POST", "/api/odhlasit", Porucha{.zpozdeni = 60s});
  std::stop_source konec;
  std::atomic<bool> vratilo{false};
  // Declared after the stop source and the flag it refers to: locals are destroyed in reverse
  // order and a jthread joins in its destructor, so both outlive the thread.
  std::jthread odhlaseni([&] {
    PrihlaseniAPI::odhlas(SluzbaTyrky::zeSouboru(), konec.get_token());
    vratilo = true;
  });
  // Waiting until the service has the request places the next checks inside the 60 s delay, when
  // no answer can have caused the local sign-out.
  ASSERT_TRUE(test::pockejNa([&] { return sluzba.pocet("/api/odhlasit") == 1; }));
  // While the request hangs, the user is already signed out here.
  overOdhlaseni();
  EXPECT_FALSE(vratilo);
  konec.request_stop();
  ASSERT_TRUE(test::pockejNa([&] { return vratilo.load(); }));
}

}  // namespace
}  // namespace tyrka
