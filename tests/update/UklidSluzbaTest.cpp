// The cleanup's video check against the fake service on loopback: only a HEAD answer 200 with a stated length
// above 0 that is no web page proves that the service holds a video; the request carries the client header and
// never the token, and nothing waits past the limits.

#include "update/Uklid.h"

#include <gtest/gtest.h>

#include "support/DocasnyDomov.h"
#include "support/FakeService.h"

namespace tyrka {
namespace {

using namespace std::chrono_literals;
using test::OdpovedSluzby;

class UklidSluzbaTest : public ::testing::Test {
 protected:
  UklidSluzbaTest() : domov(sluzba) {
    domov.ulozToken("tajny-token");
    const auto film = [](std::string typ, std::string telo, int stav = 200) {
      return [typ, telo, stav](const test::ZaznamPozadavku&) {
        OdpovedSluzby o;
        o.stav = stav;
        o.typ = typ;
        o.telo = telo;
        return o;
      };
    };
    sluzba.nastav("GET", "/v/ma.mp4", film("video/mp4", std::string(1000, 'x')));
    sluzba.nastav("GET", "/v/prazdny.mp4", film("video/mp4", ""));
    sluzba.nastav("GET", "/v/bezdelky.mp4", [](const test::ZaznamPozadavku&) {
      OdpovedSluzby o;
      o.typ = "video/mp4";
      o.telo = std::string(1000, 'x');
      o.bezDelky = true;
      return o;
    });
    sluzba.nastav("GET", "/v/stranka.mp4", film("text/html; charset=utf-8", "<html>nenalezeno</html>"));
    sluzba.nastav("GET", "/v/chyba.mp4", film("video/mp4", std::string(1000, 'x'), 500));
    sluzba.nastav("GET", "/v/pomaly.mp4", film("video/mp4", std::string(1000, 'x')));
    sluzba.nastavPoruchu("GET", "/v/pomaly.mp4", {.zpozdeni = 3000ms});
  }

  std::string odkaz(const std::string& id) const { return sluzba.adresa() + "/v/" + id; }

  test::FakeService sluzba;
  test::DocasnyDomov domov;
};

TEST_F(UklidSluzbaTest, JenPotvrzeneVideo) {
  const Uklid::LimityOvereni limity{.pozadavek_s = 1.0, .celkem_s = 1.5};
  const struct {
    const char* id;
    bool naServeru;
  } pripady[] = {
      {"ma", true},
      {"prazdny", false},     // length 0
      {"bezdelky", false},    // no length stated
      {"stranka", false},     // a web page
      {"chyba", false},       // 500
      {"nikdy", false},       // 404
      {"pomaly", false},      // answers only after the limit
  };
  for (const auto& p : pripady) EXPECT_EQ(Uklid::overVideo(odkaz(p.id), limity), p.naServeru) << p.id;

  const auto dotaz = sluzba.posledni("/v/ma.mp4");
  ASSERT_TRUE(dotaz.has_value());
  EXPECT_EQ(dotaz->metoda, "HEAD");
  EXPECT_TRUE(dotaz->hlavicka("X-Uxo-Klient").value_or("").starts_with("mac/"));
  for (const auto& z : sluzba.pozadavky()) EXPECT_FALSE(z.hlavicka("Authorization").has_value()) << z.cesta;
}

TEST_F(UklidSluzbaTest, AdresaKteraNeniOdkazem) {
  EXPECT_FALSE(Uklid::overVideo("ftp://tyrka.example/v/x"));
  EXPECT_FALSE(Uklid::overVideo("https://tyrka example/v/x"));
  EXPECT_FALSE(Uklid::overVideo(""));
}

TEST_F(UklidSluzbaTest, ZastaveniUkonciCekani) {
  std::stop_source stop;
  stop.request_stop();
  EXPECT_FALSE(Uklid::overVideo(odkaz("ma"), stop.get_token()));
}

}  // namespace
}  // namespace tyrka
