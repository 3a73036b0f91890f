// Where the page lives and which addresses count as its own: the whole origin decides, only https (http on this
// computer) is accepted, and links leave the page only for https, http and mailto.

#include <gtest/gtest.h>

#include "web-library/AdresaKnihovny.h"

namespace tyrka {
namespace {

TEST(AdresaKnihovny, ZdrojAdresy) {
  EXPECT_EQ(adresaKnihovnyZ("https://web.firma.cz/knihovna?app=mac", "", "https://a.cz").toString(),
            "https://web.firma.cz/knihovna?app=mac");
  // Plain http out there is refused: the build's default, then the service's own address.
  EXPECT_EQ(adresaKnihovnyZ("http://web.firma.cz/knihovna", "https://b.cz/knihovna?app=mac", "https://a.cz").toString(),
            "https://b.cz/knihovna?app=mac");
  EXPECT_EQ(adresaKnihovnyZ("nesmysl", "", "https://a.cz/").toString(), "https://a.cz/knihovna?app=mac");
  EXPECT_EQ(adresaKnihovnyZ(std::nullopt, "", "http://127.0.0.1:5000").toString(),
            "http://127.0.0.1:5000/knihovna?app=mac");
}

TEST(AdresaKnihovny, NavigaceACeleOrigin) {
  const QUrl k("https://web.firma.cz/knihovna?app=mac");
  struct R {
    const char* cil;
    bool hlavni, okno;
    Navigace cekam;
  } radky[] = {
      {"https://web.firma.cz/nahravka/1", true, false, Navigace::povolit},
      {"https://web.firma.cz:443/x", true, false, Navigace::povolit},
      {"https://web.firma.cz:8443/x", true, false, Navigace::venku},   // another port: another origin
      {"http://web.firma.cz/x", true, false, Navigace::venku},         // another scheme
      {"https://jinde.cz/", true, false, Navigace::venku},
      {"https://jinde.cz/", false, false, Navigace::povolit},          // embedded content loads in its frame
      {"about:blank", true, false, Navigace::povolit},
      {"uxotyrka://soubor/abc", true, false, Navigace::povolit},
      {"mailto:a@b.cz", true, false, Navigace::venku},
      {"file:///etc/passwd", true, false, Navigace::zrusit},
      {"javascript:alert(1)", true, false, Navigace::zrusit},
      {"https://web.firma.cz/x", true, true, Navigace::venku},         // a new window goes to the browser
      {"file:///etc/passwd", true, true, Navigace::zrusit},
  };
  for (const auto& r : radky) {
    SCOPED_TRACE(r.cil);
    EXPECT_EQ(rozhodniNavigaci(QUrl(r.cil), r.hlavni, r.okno, k), r.cekam);
  }
  EXPECT_EQ(domenaVyrobce(k), "firma");
}

}  // namespace
}  // namespace tyrka
