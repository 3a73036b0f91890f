// The two-step account deletion: its steps on a scripted request routine with the wait after a deletion on an
// injected clock, the code input rule, and the whole road against the fake service's account routes (the log
// line, the local sign-in gone before the wait, the old token refused afterwards, no token, a silent service).

#include "account/SmazaniUctu.h"

#include "base/JenNahravani.h"
#include "base/Nastaveni.h"
#include "base/Sluzba.h"
#include "platform/net/Http.h"
#include "platform/sys/UlozisteNastaveni.h"

#include <gtest/gtest.h>

#include <deque>

#include "support/DomovSeSluzbou.h"
#include "support/QtJadroTestu.h"
#include "support/SluzbaUctu.h"

namespace tyrka {
namespace {

using namespace std::chrono_literals;
using json = nlohmann::json;
using K = SmazaniUctu::Krok;
using test::zpracujDokud;

// Answers in order, recording the bodies; the wait after a deletion is kept to be run by the test.
struct Skript {
  std::deque<SmazaniUctu::Odpoved> odpovedi;
  std::vector<std::map<std::string, std::string>> tela;
  std::vector<std::function<void()>> cekani;
  std::vector<std::chrono::milliseconds> delky;

  SmazaniUctu::Zavislosti zavislosti() {
    return {.zavolej =
                [this](const std::map<std::string, std::string>& telo, std::stop_token) {
                  tela.push_back(telo);
                  auto o = odpovedi.front();
                  odpovedi.pop_front();
                  return o;
                },
            .pozdeji =
                [this](std::chrono::milliseconds za, std::function<void()> co) {
                  delky.push_back(za);
                  cekani.push_back(std::move(co));
                }};
  }
};

class SmazaniUctuTest : public test::DomovSeSluzbou {
 protected:
  void SetUp() override {
    DomovSeSluzbou::SetUp();
    nastavUcetEmail("jana@tyrka-test.invalid");
  }
  void TearDown() override {
    for (const auto& r : log.radky()) {
      EXPECT_EQ(r.find("tajny-token"), std::string::npos) << r;
      for (const auto& [adresa, kod] : ucet.kodySmazani()) EXPECT_EQ(r.find(kod), std::string::npos) << r;
    }
    DomovSeSluzbou::TearDown();
  }
  static bool hotovo(const SmazaniUctu& s) { return !s.pracuje(); }

  test::SluzbaUctu ucet{sluzba};
};

TEST(SmazaniUctuKod, JenCisliceNejvyseSest) {
  const std::vector<std::pair<std::string, std::string>> pripady = {
      {"00a0000x0", "000000"}, {"1234567", "123456"}, {"12 34-5", "12345"}, {"abc", ""},
      {"١٢٣٤٥٦٧", "١٢٣٤٥٦"},  // digits of another script count, and still six of them
  };
  for (const auto& [vstup, cekam] : pripady) EXPECT_EQ(SmazaniUctu::jenCislice(vstup), cekam) << vstup;
  SmazaniUctu s(Skript{}.zavislosti());
  s.nastavKod("00a0000x0");
  EXPECT_EQ(s.kod(), "000000");
}

TEST(SmazaniUctuKroky, Prechody) {
  Skript sk;
  SmazaniUctu s(sk.zavislosti());
  EXPECT_EQ(s.krok(), K::nic);
  s.zacni();
  EXPECT_EQ(s.krok(), K::potvrzeni);
  s.dialogZavren();
  EXPECT_EQ(s.krok(), K::nic);
  s.zacni();
  s.zrus();
  EXPECT_EQ(s.krok(), K::nic);
  EXPECT_TRUE(sk.tela.empty());

  // A first request that fails: the code step without an address, with the error.
  sk.odpovedi.push_back({500, json::object()});
  s.zacni();
  s.posliKod();
  s.posliKod();  // ignored while the first runs
  ASSERT_TRUE(zpracujDokud([&] { return !s.pracuje(); }));
  EXPECT_EQ(sk.tela.size(), 1u);
  EXPECT_EQ(s.krok(), K::kod);
  EXPECT_EQ(s.email(), "");
  EXPECT_EQ(s.chyba(), "Chyba 500");

  // A resend that works, then one that fails: the address and the typed code stay.
  sk.odpovedi.push_back({200, json{{"email", "j***@tyrka-test.invalid"}}});
  s.posliKod();
  ASSERT_TRUE(zpracujDokud([&] { return !s.pracuje(); }));
  EXPECT_EQ(s.email(), "j***@tyrka-test.invalid");
  EXPECT_FALSE(s.chyba());
  s.nastavKod("12345");
  s.smaz();  // five digits: nothing
  EXPECT_FALSE(s.pracuje());
  sk.odpovedi.push_back({429, json{{"chyba", "Zkuste to za chvíli."}}});
  s.posliKod();
  ASSERT_TRUE(zpracujDokud([&] { return !s.pracuje(); }));
  EXPECT_EQ(s.krok(), K::kod);
  EXPECT_EQ(s.email(), "j***@tyrka-test.invalid");
  EXPECT_EQ(s.kod(), "12345");
  EXPECT_EQ(s.chyba(), "Zkuste to za chvíli.");

  // 200 without "ok": error 200, nothing else changes.
  s.nastavKod("123456");
  sk.odpovedi.push_back({200, json::object()});
  s.smaz();
  ASSERT_TRUE(zpracujDokud([&] { return !s.pracuje(); }));
  EXPECT_EQ(s.chyba(), "Chyba 200");
  EXPECT_EQ(s.krok(), K::kod);
  EXPECT_EQ(s.kod(), "123456");
  EXPECT_EQ(sk.tela.back(), (std::map<std::string, std::string>{{"kod", "123456"}}));

  // zrus() while the first request runs: the reply still moves the step.
  sk.odpovedi.push_back({200, json{{"email", 5}}});
  s.zrus();
  s.zacni();
  s.posliKod();
  s.zrus();
  EXPECT_EQ(s.krok(), K::nic);
  ASSERT_TRUE(zpracujDokud([&] { return !s.pracuje(); }));
  EXPECT_EQ(s.krok(), K::kod);
  EXPECT_EQ(s.email(), "");
  EXPECT_TRUE(sk.cekani.empty());
}

TEST_F(SmazaniUctuTest, SmazaniProtiSluzbe) {
  JenNahravani::nastav(std::string("https://hovory.example/stranka"));
  Skript hodiny;  // only its wait
  auto z = hodiny.zavislosti();
  z.zavolej = {};
  z.sluzba = SluzbaTyrky::zeSouboru();
  int odhlaseni = 0;
  z.odhlas = [&] { ++odhlaseni; };
  SmazaniUctu s(std::move(z));
  s.zacni();
  s.posliKod();
  ASSERT_TRUE(zpracujDokud([&] { return hotovo(s); }));
  EXPECT_EQ(s.krok(), K::kod);
  EXPECT_EQ(s.email(), "j***@tyrka-test.invalid");
  EXPECT_EQ(sluzba.posledni("/api/ucet/smazat")->json(), json::object());
  EXPECT_EQ(sluzba.posledni("/api/ucet/smazat")->hlavicka("Authorization"), "Bearer tajny-token");

  s.nastavKod("000000");
  s.smaz();
  ASSERT_TRUE(zpracujDokud([&] { return hotovo(s); }));
  EXPECT_EQ(s.chyba(), "Kód nesedí nebo vypršel.");
  EXPECT_EQ(tokenTyrky(), "tajny-token");

  s.nastavKod(ucet.kodySmazani().at("jana@tyrka-test.invalid"));
  s.smaz();
  ASSERT_TRUE(zpracujDokud([&] { return hotovo(s); }));
  EXPECT_EQ(s.krok(), K::hotovo);
  // Signed out here before the wait starts.
  ASSERT_EQ(hodiny.cekani.size(), 1u);
  EXPECT_EQ(hodiny.delky[0], 1800ms);
  EXPECT_FALSE(std::filesystem::exists(souborTokenuTyrky()));
  EXPECT_FALSE(ucetEmail());
  EXPECT_FALSE(JenNahravani::aktivni());
  EXPECT_EQ(log.pocet("účet smazán"), 1);
  EXPECT_EQ(log.pocet("účet smazán na serveru (data do 2027-01-31)"), 1) << log.text();
  EXPECT_EQ(odhlaseni, 0);
  hodiny.cekani[0]();
  EXPECT_EQ(s.krok(), K::nic);
  EXPECT_EQ(odhlaseni, 1);

  // The service refuses the old token from now on.
  net::Pozadavek p = pozadavekTyrky(sluzba.adresa() + "/api/ja", 10);
  p.hlavicky.push_back({"Authorization", "Bearer tajny-token"});
  EXPECT_EQ(net::proved(p).stav, 401);
}

TEST_F(SmazaniUctuTest, BezTokenuNicNeposle) {
  domov.smazToken();
  SmazaniUctu s(SmazaniUctu::Zavislosti{.sluzba = SluzbaTyrky::zeSouboru()});
  s.zacni();
  s.posliKod();
  ASSERT_TRUE(zpracujDokud([&] { return hotovo(s); }));
  EXPECT_EQ(s.chyba(), "Nepřihlášeno");
  EXPECT_EQ(s.krok(), K::kod);
  EXPECT_TRUE(sluzba.pozadavky().empty());
}

TEST_F(SmazaniUctuTest, MlciciSluzba) {
  sluzba.nastavPoruchu("POST", "/api/ucet/smazat", {.zpozdeni = 5s});
  SmazaniUctu s({.zavolej = [](const std::map<std::string, std::string>& telo, std::stop_token stop) {
    return SmazaniUctu::zavolej(SluzbaTyrky::zeSouboru(), telo, std::move(stop), 0.5);
  }});
  s.posliKod();
  ASSERT_TRUE(zpracujDokud([&] { return hotovo(s); }, 20s));
  EXPECT_EQ(s.chyba(), "Server nejde zastihnout");
  EXPECT_EQ(tokenTyrky(), "tajny-token");
}

TEST(SmazaniUctuLog, JenDatum) {
  EXPECT_EQ(SmazaniUctu::radekLogu(json{{"data_smazana_do", "2027-01-31T00:00:00Z"}}),
            "účet smazán na serveru (data do 2027-01-31T00:00:00Z)");
  EXPECT_EQ(SmazaniUctu::radekLogu(json::object()), "účet smazán na serveru (data do ?)");
  EXPECT_EQ(SmazaniUctu::radekLogu(json{{"data_smazana_do", "token abc"}}), "účet smazán na serveru (data do ?)");
  EXPECT_EQ(SmazaniUctu::radekLogu(json{{"data_smazana_do", 5}}), "účet smazán na serveru (data do ?)");
}

TEST_F(SmazaniUctuTest, Nahled) {
  for (const auto& [hodnota, chyba] : std::vector<std::pair<std::string, std::optional<std::string>>>{
           {"chyba", "Kód nesedí nebo vypršel."}, {"", std::nullopt}}) {
    domov.nastavPromennou(SmazaniUctu::kNahled, hodnota);
    SmazaniUctu s(SmazaniUctu::Zavislosti{.sluzba = SluzbaTyrky::zeSouboru()});
    EXPECT_EQ(s.krok(), K::kod);
    EXPECT_NE(s.email().find("***@"), std::string::npos);
    EXPECT_EQ(s.kod().size(), 4u);
    EXPECT_EQ(s.chyba(), chyba);
  }
  domov.zrusPromennou(SmazaniUctu::kNahled);
  EXPECT_EQ(SmazaniUctu().krok(), K::nic);
  EXPECT_TRUE(sluzba.pozadavky().empty());
}

}  // namespace
}  // namespace tyrka
