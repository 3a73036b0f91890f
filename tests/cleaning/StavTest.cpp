// The cleaning state and the report the uploader sends, on meeting folders made here.

#include <gtest/gtest.h>

#include <fstream>

#include "base/Nastaveni.h"
#include "cleaning/CisteniFronta.h"
#include "FalesnyNastroj.h"
#include "support/DocasnyDomov.h"

namespace tyrka {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;

class Stav : public ::testing::Test {
 protected:
  void SetUp() override {
    domov.nastavPromennou("ZRM_DEEP_FILTER", test::kopirujiciNastroj(domov.tmp()).string());
    nastavCisteniZvuku(true);
  }
  // A meeting folder with its metadata, "mic.m4a" when asked, and "smichano.m4a" written `stari` ago.
  fs::path schuzka(const json& meta, bool mic = true, std::chrono::seconds stari = 0s) {
    const fs::path s = domov.tmp() / ("s" + std::to_string(++pocet));
    fs::create_directories(s);
    std::ofstream(s / "metadata.json") << meta.dump();
    if (mic) std::ofstream(s / "mic.m4a") << "x";
    std::ofstream(s / "smichano.m4a") << "x";
    fs::last_write_time(s / "smichano.m4a", fs::file_time_type::clock::now() - stari);
    return s;
  }
  json zprava(const json& meta, bool mic = true, std::chrono::seconds stari = 0s) {
    return fronta.stavProServer(schuzka(meta, mic, stari), meta);
  }
  CisteniFronta fronta;
  test::DocasnyDomov domov;
  int pocet = 0;
};

TEST_F(Stav, DuvodyZpravyPodlePoradi) {
  struct Pripad {
    json meta;
    bool mic;
    std::chrono::seconds stari;
    std::string stav, kod, duvod;
  };
  const json m0 = {{"status", "completed"}};
  const std::vector<Pripad> pripady = {
      {{{"status", "completed"}, {"cisteni", 1}, {"zvuk_uklizen", true}}, true, 0s, "vycisteno", "vycisteno", "vyčištěno"},
      {{{"status", "recording"}}, true, 0s, "puvodni", "nedokonceno", "nahrávka není dokončená"},
      {{{"status", "completed"}, {"zvuk_uklizen", true}}, true, 0s, "puvodni", "uklizeno",
       "zvuk uklizen (úklid starých nahrávek)"},
      {m0, false, 0s, "puvodni", "chybi-mic", "chybí mic.m4a"},
      {{{"status", "completed"}, {"cisteni_chyba", 3}}, true, 0s, "puvodni", "moc-chyb",
       "čištění selhalo 3×, další pokusy už nebudou"},
      {{{"status", "completed"}, {"cisteni_chyba", 1}}, true, 300s, "cisti", "cisti",
       "ještě se čistí: není ve frontě (zkusí se při hodinovém dohonu); 1. pokus selhal"},
      {{{"status", "completed"}, {"cisteni_chyba", 1}}, true, 1500s, "cisti", "vyprselo",
       "čekání 20 min vypršelo, odesláno nevyčištěné; není ve frontě (zkusí se při hodinovém dohonu); 1. pokus selhal"},
  };
  for (const auto& p : pripady) {
    const auto z = zprava(p.meta, p.mic, p.stari);
    EXPECT_EQ(z.value("stav", ""), p.stav) << p.meta.dump();
    EXPECT_EQ(z.value("duvod_kod", ""), p.kod) << p.meta.dump();
    EXPECT_EQ(z.value("duvod", ""), p.duvod) << p.meta.dump();
  }
  nastavCisteniZvuku(false);
  const auto vypnuto = zprava(m0);
  EXPECT_EQ(vypnuto.value("duvod_kod", ""), "vypnuto");
  EXPECT_EQ(vypnuto.value("zapnuto", true), false);
  nastavCisteniZvuku(true);
  domov.nastavPromennou("ZRM_DEEP_FILTER", (domov.tmp() / "neni").string());
  EXPECT_EQ(zprava(m0).value("duvod_kod", ""), "chybi-deep-filter");
  EXPECT_FALSE(zprava(m0).contains("karantena"));
}

TEST_F(Stav, TextySeRezouPoZnacich) {
  std::string dlouhy;
  for (int i = 0; i < 250; ++i) dlouhy += "e\u0301";  // e with a combining accent: two code points, one letter
  const auto z = zprava({{"status", "completed"}, {"cisteni_zive", true}, {"cisteni_zive_vypnuto", dlouhy}});
  std::string ocekavany;
  for (int i = 0; i < 200; ++i) ocekavany += "e\u0301";
  EXPECT_EQ(z.value("zive_vypnuto", ""), ocekavany);
  EXPECT_EQ(z.value("zive", false), true);
  EXPECT_EQ(z.value("karantena", true), false);
}

TEST_F(Stav, KlicStavu) {
  EXPECT_EQ(CisteniFronta::klicStavu({{"stav", "vycisteno"}, {"chyby", 1}, {"duvod_kod", "vycisteno"}}),
            "vycisteno|1|vycisteno");
  EXPECT_EQ(CisteniFronta::klicStavu(json::object()), "|0|");
  EXPECT_EQ(CisteniFronta::klicStavu({{"stav", 1}, {"chyby", "2"}}), "|0|");
}

TEST_F(Stav, StavSchuzkyProKnihovnu) {
  const json m0 = {{"status", "completed"}};
  const auto ted = std::chrono::system_clock::now();
  EXPECT_EQ(CisteniFronta::stav(schuzka(m0), m0, ted - 29 * 24h), StavCisteni::cisti);
  EXPECT_EQ(CisteniFronta::stav(schuzka(m0), m0, ted - 31 * 24h), StavCisteni::puvodni);
  EXPECT_EQ(CisteniFronta::stav(schuzka(m0), std::nullopt, ted), std::nullopt);
  const json obe = {{"status", "completed"}, {"cisteni", 1}, {"zvuk_uklizen", true}};
  EXPECT_EQ(CisteniFronta::stav(schuzka(obe), obe, ted), std::nullopt);
  nastavCisteniZvuku(false);
  EXPECT_EQ(CisteniFronta::stav(schuzka(m0), m0, ted), StavCisteni::puvodni);
  EXPECT_FALSE(CisteniFronta::maOdesilaniCekat(schuzka(m0), m0));
}

}  // namespace
}  // namespace tyrka
