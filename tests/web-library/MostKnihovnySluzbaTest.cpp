// The bridge's two service calls against the fake service: the login hand-over code and a colleague's recording
// audio, with their headers, their refusals and the folder a download leaves.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "base/Sluzba.h"
#include "support/DomovSeSluzbou.h"
#include "support/SluzbaWebu.h"
#include "web-library/MostKnihovny.h"

namespace tyrka {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

class MostSluzba : public test::DomovSeSluzbou {
 protected:
  std::string chyba(const std::function<void()>& f) {
    try {
      f();
    } catch (const ChybaMostu& c) {
      return c.text();
    }
    return "(bez chyby)";
  }
  std::string obsah(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  test::SluzbaWebu web{sluzba};
};

TEST_F(MostSluzba, Predani) {
  EXPECT_EQ(MostKnihovny::predani(SluzbaTyrky::zeSouboru()), "kod-123");
  const auto z = sluzba.posledni("/api/web/predani");
  ASSERT_TRUE(z);
  EXPECT_EQ(z->metoda, "POST");
  EXPECT_EQ(z->hlavicka("Authorization"), std::optional<std::string>("Bearer tajny-token"));
  EXPECT_TRUE(z->hlavicka("X-Uxo-Klient").value_or("").starts_with("mac/"));
  // Anything but 200 with a string "kod" brings no code.
  const std::pair<int, json> spatne[] = {{401, {{"kod", "x"}}}, {200, {{"kod", 5}}}, {200, json::array()}, {500, {}}};
  for (const auto& [stav, telo] : spatne) {
    sluzba.nastav("POST", "/api/web/predani", [s = stav, t = telo](const test::ZaznamPozadavku&) {
      return test::OdpovedSluzby::json(t, s);
    });
    EXPECT_EQ(chyba([] { MostKnihovny::predani(SluzbaTyrky::zeSouboru()); }), "kód nepřišel") << stav << " " << telo.dump();
  }
  sluzba.nastavPoruchu("POST", "/api/web/predani", {.zavritSpojeni = true});
  EXPECT_EQ(chyba([] { MostKnihovny::predani(SluzbaTyrky::zeSouboru()); }), "kód nepřišel");
}

TEST_F(MostSluzba, StazeniZvukuKolegy) {
  web.nastavZvuk("nahravka-1", "první");
  const fs::path tmp = domov.tmp();
  fs::path f = MostKnihovny::stahniZvuk(SluzbaTyrky::zeSouboru(), "jana", "nahravka-1", std::nullopt, "Porada: tým/plán", {}, tmp);
  EXPECT_EQ(f, tmp / "zrm-sdileni" / "server-nahravka-1" / "Porada- tým-plán.m4a");
  EXPECT_EQ(obsah(f), "první");
  auto z = sluzba.posledni("/api/org/zvuk/jana/nahravka-1");
  ASSERT_TRUE(z);
  EXPECT_EQ(z->hlavicka("x-uxo-org"), std::nullopt);  // no organisation anywhere
  // A second download of the same id replaces the first, whatever its title.
  web.nastavZvuk("nahravka-1", "druhá");
  f = MostKnihovny::stahniZvuk(SluzbaTyrky::zeSouboru(), "jana", "nahravka-1", std::string("firma"), "Jiný název", {}, tmp);
  EXPECT_EQ(obsah(f), "druhá");
  std::size_t souboru = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(f.parent_path())) ++souboru;
  EXPECT_EQ(souboru, 1u);
  EXPECT_EQ(sluzba.posledni("/api/org/zvuk/jana/nahravka-1")->hlavicka("x-uxo-org"),
            std::optional<std::string>("firma"));
  // An organisation that could add header lines never travels.
  MostKnihovny::stahniZvuk(SluzbaTyrky::zeSouboru(), "jana", "nahravka-1", std::string("a\r\nX: y"), "x", {}, tmp);
  EXPECT_EQ(sluzba.posledni("/api/org/zvuk/jana/nahravka-1")->hlavicka("x-uxo-org"), std::nullopt);

  // Refusals: ids of the wrong form send nothing; 404, an empty body or a dropped connection download nothing.
  const std::size_t pred = sluzba.pozadavky().size();
  EXPECT_EQ(chyba([&] { MostKnihovny::stahniZvuk(SluzbaTyrky::zeSouboru(), "j", "nahravka-1", std::nullopt, "x", {}, tmp); }), "špatná nahrávka");
  EXPECT_EQ(chyba([&] { MostKnihovny::stahniZvuk(SluzbaTyrky::zeSouboru(), "jana", "n-1", std::nullopt, "x", {}, tmp); }), "špatná nahrávka");
  EXPECT_EQ(chyba([&] { MostKnihovny::stahniZvuk(SluzbaTyrky::zeSouboru(), "jana", "../../etc", std::nullopt, "x", {}, tmp); }),
            "špatná nahrávka");
  EXPECT_EQ(sluzba.pozadavky().size(), pred);
  EXPECT_EQ(chyba([&] { MostKnihovny::stahniZvuk(SluzbaTyrky::zeSouboru(), "jana", "neni-tady", std::nullopt, "x", {}, tmp); }),
            "zvuk nejde stáhnout");
  web.nastavZvuk("prazdna", "");
  EXPECT_EQ(chyba([&] { MostKnihovny::stahniZvuk(SluzbaTyrky::zeSouboru(), "jana", "prazdna", std::nullopt, "x", {}, tmp); }),
            "zvuk nejde stáhnout");
  sluzba.nastavPoruchu("GET", "/api/org/zvuk/.*", {.zavritSpojeni = true});
  EXPECT_EQ(chyba([&] { MostKnihovny::stahniZvuk(SluzbaTyrky::zeSouboru(), "jana", "nahravka-1", std::nullopt, "x", {}, tmp); }),
            "zvuk nejde stáhnout");
  domov.smazToken();
  EXPECT_EQ(chyba([&] { MostKnihovny::stahniZvuk(SluzbaTyrky::zeSouboru(), "jana", "nahravka-1", std::nullopt, "x", {}, tmp); }),
            "špatná nahrávka");
  EXPECT_EQ(chyba([] { MostKnihovny::predani(SluzbaTyrky::zeSouboru()); }), "nepřihlášeno");
}

}  // namespace
}  // namespace tyrka
