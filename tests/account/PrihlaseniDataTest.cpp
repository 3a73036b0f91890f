// The sign-in form's model against the fake service's account routes: the code request and the code check with
// every kind of answer, the code field's rule, the pasted access code, and a token that cannot be stored.

#include "account/PrihlaseniData.h"

#include "account/AdresyUctu.h"
#include "base/Nastaveni.h"
#include "base/Sluzba.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "support/DomovSeSluzbou.h"
#include "support/QtJadroTestu.h"
#include "support/SluzbaUctu.h"

namespace tyrka {
namespace {

using namespace std::chrono_literals;
using test::OdpovedSluzby;
using test::Porucha;
using test::ZaznamPozadavku;
using json = nlohmann::json;
using Krok = PrihlaseniData::Krok;

// Fixture for the sign-in model, started signed out. A call on the model starts a request and
// returns; the answer arrives through the Qt event loop, so tests call pockej() and only then read
// the step, the error line and the fields. The counter hotovo tells how often a sign-in was
// completed.
class PrihlaseniDataTest : public test::DomovSeSluzbou {
 protected:
  void SetUp() override {
    DomovSeSluzbou::SetUp();
    // The token goes before the service is read from the files on the next line, so the model
    // begins without one.
    domov.smazToken();
    data = std::make_unique<PrihlaseniData>(PrihlaseniData::Zavislosti{.hotovo = [this] { ++hotovo; }, .sluzba = SluzbaTyrky::zeSouboru()});
  }
  void TearDown() override {
    // The model is destroyed before the log is read, so lines it writes while ending are checked
    // too.
    data.reset();
    // Neither a code nor a token ever reaches the log.
    for (const auto& r : log.radky()) {
      EXPECT_EQ(r.find("123456"), std::string::npos) << r;
      EXPECT_EQ(r.find(std::string(AdresyUctu::predponaTokenu()) + "-"), std::string::npos) << r;
    }
    DomovSeSluzbou::TearDown();
  }
  // Turns the event loop until the model is no longer busy, for at most 30 s. A fatal failure here
  // leaves only this helper; the calling test goes on.
  void pockej() { ASSERT_TRUE(test::zpracujDokud([this] { return !data->pracuje(); }, 30s)); }
  // Up to the code step for jana@firma.cz.
  void naKod() {
    data->nastavEmail("jana@firma.cz");
    data->posliKod();
    pockej();
    ASSERT_EQ(data->krok(), Krok::kod);
  }
  // The result is dereferenced unchecked, so a request to this path must have been recorded before
  // the call.
  json teloPosledniho(std::string_view cesta) { return json::parse(sluzba.posledni(cesta)->telo); }

  test::SluzbaUctu ucet{sluzba};
  std::unique_ptr<PrihlaseniData> data;
  int hotovo = 0;
};

TEST_F(PrihlaseniDataTest, AdresaOrezanaMalymiAPozvankaJenKdyzJeVidetANeniPrazdna) {
  EXPECT_FALSE(data->emailPlatny());
  // Refused because the part after the at sign has no dot.
  data->nastavEmail("jana@firmacz");
  EXPECT_FALSE(data->emailPlatny());
  data->nastavEmail("  Jana@Firma.CZ \n");
  EXPECT_TRUE(data->emailPlatny());
  EXPECT_EQ(data->normalizovanyEmail(), "jana@firma.cz");

  struct Pripad {
    bool ukazana;
    std::string text;
    std::optional<std::string> poslano;
  };
  // A hidden "UXO-1" is not sent, a shown but blank text is not sent, and the shown " UXO-BETA-1
  // \n" goes out trimmed to "UXO-BETA-1".
  for (const Pripad& p : {Pripad{false, "UXO-1", std::nullopt}, Pripad{true, " \t ", std::nullopt},
                          Pripad{true, " UXO-BETA-1 \n", "UXO-BETA-1"}}) {
    // The round before ended on the code step, so the model is put back to the e-mail step by
    // hand.
    data->nastavKrok(Krok::email);
    data->nastavMamPozvanku(p.ukazana);
    data->nastavPozvanku(p.text);
    data->posliKod();
    pockej();
    const auto telo = teloPosledniho("/api/prihlaseni/kod");
    EXPECT_EQ(telo["email"], "jana@firma.cz");
    if (p.poslano) {
      // The default "" turns a missing field into a failed comparison instead of an exception.
      EXPECT_EQ(telo.value("pozvanka", ""), *p.poslano);
    } else {
      EXPECT_FALSE(telo.contains("pozvanka")) << p.text;
    }
    // A code sent hides and empties the invitation and moves to the code step.
    EXPECT_EQ(data->krok(), Krok::kod);
    EXPECT_FALSE(data->mamPozvanku());
    EXPECT_EQ(data->pozvanka(), "");
  }
}

TEST_F(PrihlaseniDataTest, ZadostOKodKazdaOdpoved) {
  struct Pripad {
    const char* nazev;
    Porucha porucha;
    std::optional<std::string> chyba;  // nothing: the code step
  };
  // A refusal with its own "chyba" text is shown word for word, while a 500 without one reads as
  // no connection. A 200 counts as sent even when its body is not JSON; of the 200 answers here
  // only the one calling the invitation invalid keeps the form on the e-mail step.
  const std::vector<Pripad> pripady = {
      {"bez spojení", Porucha{.zavritSpojeni = true}, PrihlaseniData::kBezSpojeni},
      {"500", Porucha{.stav = 500, .telo = "{}"}, PrihlaseniData::kBezSpojeni},
      {"429 s chybou", Porucha{.stav = 429, .telo = R"({"chyba": "Moc kódů, zkus to za minutu."})"},
       std::string("Moc kódů, zkus to za minutu.")},
      {"pozvánka neplatí", Porucha{.stav = 200, .telo = R"({"pozvanka": "neplatna"})"}, PrihlaseniData::kPozvankaNeplati},
      {"200 bez JSON", Porucha{.stav = 200, .telo = "poslano"}, std::nullopt},
  };
  for (const auto& p : pripady) {
    SCOPED_TRACE(p.nazev);
    // Every request of the case (the client opens a fresh connection once when one drops).
    sluzba.zrusPoruchy();
    sluzba.nastavPoruchu("POST", "/api/prihlaseni/kod", p.porucha);
    data = std::make_unique<PrihlaseniData>(PrihlaseniData::Zavislosti{.sluzba = SluzbaTyrky::zeSouboru()});
    data->nastavEmail("jana@firma.cz");
    data->nastavMamPozvanku(true);
    data->nastavPozvanku("UXO-X");
    data->posliKod();
    // Busy is set inside posliKod() itself. pockej() relies on that, as otherwise it would return
    // before the request had begun.
    EXPECT_TRUE(data->pracuje());
    pockej();
    EXPECT_EQ(data->chyba(), p.chyba);
    // After a failure the address and the invitation stay as typed, so the user can try again
    // without writing them anew.
    if (p.chyba) {
      EXPECT_EQ(data->krok(), Krok::email);
      EXPECT_EQ(data->email(), "jana@firma.cz");
      EXPECT_TRUE(data->mamPozvanku());
      EXPECT_EQ(data->pozvanka(), "UXO-X");
    } else {
      EXPECT_EQ(data->krok(), Krok::kod);
    }
  }
  EXPECT_EQ(hotovo, 0);
  EXPECT_FALSE(tokenTyrky());
}

TEST_F(PrihlaseniDataTest, OvereniKazdaOdpoved) {
  struct Pripad {
    const char* nazev;
    std::optional<Porucha> porucha;
    const char* kod;
    std::string chyba;
    std::string kodPotom;
  };
  // The last column tells whether the code survives. With no usable answer "123456" stays for
  // another try; after a refusal the field is emptied. A 200 with the token "abc-1" counts as a
  // wrong code because the prefix is missing. Unlike in the code request, a 200 with unreadable
  // JSON is a failure here, since it brings no token.
  const std::vector<Pripad> pripady = {
      {"bez spojení", Porucha{.zavritSpojeni = true}, "123456", PrihlaseniData::kBezSpojeni, "123456"},
      {"200 bez JSON", Porucha{.stav = 200, .telo = "{\"token\": "}, "123456", PrihlaseniData::kBezSpojeni, "123456"},
      {"token bez předpony", Porucha{.stav = 200, .telo = R"({"token": "abc-1", "email": "jana@firma.cz"})"}, "123456",
       PrihlaseniData::kSpatnyKod, ""},
      {"odmítnutý kód", std::nullopt, "654321", "Špatný kód.", ""},
      {"odmítnutí s vlastní chybou", Porucha{.stav = 410, .telo = R"({"chyba": "Kód vypršel."})"}, "123456",
       "Kód vypršel.", ""},
  };
  naKod();
  for (const auto& p : pripady) {
    SCOPED_TRACE(p.nazev);
    sluzba.zrusPoruchy();
    if (p.porucha) sluzba.nastavPoruchu("POST", "/api/prihlaseni/over", *p.porucha);
    // The case before may have left the same six digits in the field. Emptying it first makes the
    // next line a real change from nothing to a full code, which starts the check.
    data->nastavKod("");
    data->nastavKod(p.kod);
    EXPECT_TRUE(data->pracuje());
    pockej();
    EXPECT_EQ(data->chyba(), p.chyba);
    EXPECT_EQ(data->kod(), p.kodPotom);
    EXPECT_EQ(data->krok(), Krok::kod);
  }
  EXPECT_EQ(hotovo, 0);
  EXPECT_FALSE(tokenTyrky());
  // The next digit typed clears the error line.
  data->nastavKod("1");
  EXPECT_FALSE(data->chyba());
}

TEST_F(PrihlaseniDataTest, PrijatyKodUloziTokenAEmailZOdpovedi) {
  nastavUcetEmail("stara@firma.cz");
  // Built anew because the model made in SetUp() predates the stored e-mail, which is expected to
  // prefill the address below.
  data = std::make_unique<PrihlaseniData>(PrihlaseniData::Zavislosti{.hotovo = [this] {
    // The token is stored before the completion runs.
    EXPECT_TRUE(tokenTyrky());
    ++hotovo;
  }, .sluzba = SluzbaTyrky::zeSouboru()});
  EXPECT_EQ(data->email(), "stara@firma.cz");
  sluzba.nastav("POST", "/api/prihlaseni/over", [](const ZaznamPozadavku&) {
    // The address differs from the typed one and has capitals, which shows that the service's
    // spelling is stored unchanged.
    return OdpovedSluzby::json({{"token", std::string(AdresyUctu::predponaTokenu()) + "-77"}, {"email", "Jana.Nova@firma.cz"}});
  });
  naKod();
  data->nastavKod("123456");
  pockej();
  EXPECT_EQ(hotovo, 1);
  EXPECT_EQ(tokenTyrky(), std::string(AdresyUctu::predponaTokenu()) + "-77");
  EXPECT_EQ(ucetEmail(), "Jana.Nova@firma.cz");
  struct stat st {};
  ASSERT_EQ(::stat(souborTokenuTyrky().c_str(), &st), 0);
  // The mask drops the file type bits; what remains must let the owner alone read and write the
  // token.
  EXPECT_EQ(st.st_mode & 0777, 0600);
  EXPECT_EQ(teloPosledniho("/api/prihlaseni/over"), (json{{"email", "jana@firma.cz"}, {"kod", "123456"}}));
}

TEST_F(PrihlaseniDataTest, OdpovedBezEmailuUloziNapsanouAdresu) {
  sluzba.nastav("POST", "/api/prihlaseni/over", [](const ZaznamPozadavku&) {
    return OdpovedSluzby::json({{"token", std::string(AdresyUctu::predponaTokenu()) + "-1"}});
  });
  data->nastavEmail(" Jana@Firma.cz ");
  data->posliKod();
  pockej();
  data->nastavKod("123456");
  pockej();
  EXPECT_EQ(hotovo, 1);
  EXPECT_EQ(ucetEmail(), "jana@firma.cz");
}

TEST_F(PrihlaseniDataTest, TokenKteryNejdeUlozitPrihlaseniNedokonci) {
  std::ofstream(domov / "soubor") << "x";
  // The token's path leads through a regular file as if it were a directory, so creating it fails
  // whatever rights the test runs with.
  domov.nastavPromennou("ZRM_TYRKA_TOKEN_SOUBOR", (domov / "soubor" / "token").string());
  naKod();
  data->nastavKod("123456");
  pockej();
  EXPECT_EQ(data->chyba(), PrihlaseniData::kNeulozeno);
  EXPECT_EQ(hotovo, 0);
  // The e-mail must not be stored when the token could not be, or the settings would name an
  // account that is not signed in.
  EXPECT_FALSE(ucetEmail());
}

TEST_F(PrihlaseniDataTest, KodJenCisliceSestaSpustiOvereniJednou) {
  int overeni = 0;
  struct Pripad {
    const char* zapsano;
    const char* zustane;
    int overeni;
  };
  // Non-digits are dropped first and the rest is cut to six: "12345a6" becomes "123456" and starts
  // one check, "1234567" loses its 7, and "12a" leaves two digits, too few to start one.
  for (const Pripad& p : {Pripad{"12a", "12", 0}, Pripad{"12345a6", "123456", 1}, Pripad{"1234567", "123456", 1},
                          Pripad{"123-456", "123456", 1}, Pripad{" 12 34 56 ", "123456", 1}}) {
    SCOPED_TRACE(p.zapsano);
    overeni = 0;
    // With bezSite set the check calls this function instead of the network. No answer ever comes,
    // so the model stays busy, which the steps after the loop depend on.
    data = std::make_unique<PrihlaseniData>(PrihlaseniData::Zavislosti{.bezSite = [&] { ++overeni; }, .sluzba = SluzbaTyrky::zeSouboru()});
    data->nastavKod(p.zapsano);
    EXPECT_EQ(data->kod(), p.zustane);
    EXPECT_EQ(overeni, p.overeni);
  }
  // Typing while the check runs starts no second one; the code stays as typed.
  ASSERT_TRUE(data->pracuje());
  // Goes to the last round's model, whose check is still pending. The field takes the new six
  // digits, but the counter stays at 1.
  data->nastavKod("654321");
  EXPECT_EQ(data->kod(), "654321");
  EXPECT_EQ(overeni, 1);
  EXPECT_EQ(sluzba.pocet("/api/prihlaseni/over"), 0u);
}

TEST_F(PrihlaseniDataTest, VlozenyKod) {
  ucet = test::SluzbaUctu(sluzba, {.pristupoveKody = {"uxo_Pristup.42"}});
  // An e-mail left from an earlier sign-in, stored so that the final check can show that signing
  // in with an access code removes it.
  nastavUcetEmail("jana@firma.cz");
  struct Pripad {
    const char* kod;
    std::optional<Porucha> porucha;
    std::optional<std::string> chyba;  // nothing: signed in
    std::size_t dotazu;                // "/api/ja" asked this many times so far
  };
  // The counts add up over the rounds, as the record is not cleared between them. A blank text is
  // ignored without an error, and an inner space or a control character is refused without asking.
  // "cizi-kod" has a possible form, so the service is asked and turns it down.
  const std::vector<Pripad> pripady = {
      {"   ", std::nullopt, std::nullopt, 0},
      {"uxo Pristup", std::nullopt, PrihlaseniData::kNeplatnyKod, 0},
      {"uxo\x01x", std::nullopt, PrihlaseniData::kNeplatnyKod, 0},
      {"cizi-kod", std::nullopt, PrihlaseniData::kNeplatnyKod, 1},
      {"uxo_Pristup.42", Porucha{.zavritSpojeni = true}, PrihlaseniData::kBezSpojeni, 2},
      {"uxo_Pristup.42", Porucha{.stav = 502, .telo = ""}, PrihlaseniData::kBezSpojeni, 3},
  };
  for (const auto& p : pripady) {
    SCOPED_TRACE(p.kod);
    sluzba.zrusPoruchy();
    if (p.porucha) sluzba.nastavPoruchu("GET", "/api/ja", *p.porucha);
    data->nastavKodCRM(p.kod);
    data->ulozKodCRM();
    // Returns at once in the rounds that send nothing, because the model never became busy.
    pockej();
    EXPECT_EQ(data->chyba(), p.chyba);
    // A code that cannot be one is refused without asking; the others ask (a dropped connection twice).
    if (p.dotazu == 0) {
      EXPECT_EQ(sluzba.pocet("/api/ja"), 0u);
    } else {
      // A lower bound only, since a dropped connection can make the client ask twice.
      EXPECT_GE(sluzba.pocet("/api/ja"), p.dotazu);
    }
    EXPECT_FALSE(tokenTyrky());
    EXPECT_EQ(hotovo, 0);
  }
  sluzba.zrusPoruchy();
  // Spaces and the line break around the code are trimmed, unlike the inner space refused above.
  // The code itself then becomes the stored token.
  data->nastavKodCRM("  uxo_Pristup.42\n");
  data->ulozKodCRM();
  pockej();
  EXPECT_EQ(hotovo, 1);
  EXPECT_EQ(tokenTyrky(), "uxo_Pristup.42");
  // The code is tried as the bearer token of the "/api/ja" request; the failed rounds above show
  // that it is not stored unless the service accepts it.
  EXPECT_EQ(sluzba.posledni("/api/ja")->hlavicka("Authorization"), std::optional<std::string>("Bearer uxo_Pristup.42"));
  EXPECT_FALSE(ucetEmail());
}

}  // namespace
}  // namespace tyrka
