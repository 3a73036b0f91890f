// The signature check against keys and signatures made by the openssl tool at test time.

#include "platform/crypto/PodpisEd25519.h"

#include <gtest/gtest.h>

#include "support/DocasnyDomov.h"
#include "support/KlicPodpisu.h"

#include <fstream>

namespace tyrka::crypto {
namespace {

namespace fs = std::filesystem;

void zapis(const fs::path& p, const std::string& obsah) {
  std::ofstream(p, std::ios::binary) << obsah;
}

TEST(Base64, RozpoznaPlatnyTextAOdmitneJiny) {
  EXPECT_EQ(zBase64(""), std::string());
  EXPECT_EQ(zBase64("YQ=="), std::string("a"));
  EXPECT_EQ(zBase64("YWI="), std::string("ab"));
  EXPECT_EQ(zBase64("YWJj"), std::string("abc"));
  EXPECT_EQ(zBase64("//8A"), std::string("\xff\xff\x00", 3));
  for (const char* spatne : {"YQ", "YQ=", "Y===", "YQ==YWJj", "YW=j", "YW Jj", "YWJ\n", "YQ-_"})
    EXPECT_FALSE(zBase64(spatne).has_value()) << spatne;
}

TEST(PodpisEd25519, PlatnyPodpisSedíZměnaBajtuNeboJinyKlicNe) {
  test::DocasnyDomov domov;
  const auto archiv = domov / "archiv.bin";
  std::string obsah(100000, 'x');
  obsah[5000] = '\0';
  zapis(archiv, obsah);
  test::KlicPodpisu klic(domov.cesta());
  test::KlicPodpisu jiny(domov.cesta());
  const auto verejny = *zBase64(klic.verejnyBase64());
  const auto podpis = *zBase64(klic.podpisBase64(archiv));
  ASSERT_EQ(verejny.size(), 32u);
  ASSERT_EQ(podpis.size(), 64u);

  EXPECT_TRUE(overEd25519(archiv, verejny, podpis));
  EXPECT_FALSE(overEd25519(archiv, *zBase64(jiny.verejnyBase64()), podpis));
  EXPECT_FALSE(overEd25519(archiv, verejny, *zBase64(jiny.podpisBase64(archiv))));
  EXPECT_FALSE(overEd25519(archiv, verejny, podpis.substr(0, 63)));
  EXPECT_FALSE(overEd25519(archiv, verejny.substr(1), podpis));

  // One byte changed anywhere, or the file cut short, breaks it.
  obsah[77777] = 'y';
  zapis(archiv, obsah);
  EXPECT_FALSE(overEd25519(archiv, verejny, podpis));
  obsah[77777] = 'x';
  zapis(archiv, obsah.substr(0, obsah.size() - 1));
  EXPECT_FALSE(overEd25519(archiv, verejny, podpis));
  zapis(archiv, obsah);
  EXPECT_TRUE(overEd25519(archiv, verejny, podpis));
}

TEST(PodpisEd25519, PrazdnySouborAChybejiciSoubor) {
  test::DocasnyDomov domov;
  const auto prazdny = domov / "prazdny";
  zapis(prazdny, "");
  test::KlicPodpisu klic(domov.cesta());
  const auto jiny = domov / "jiny";
  zapis(jiny, "x");
  EXPECT_FALSE(overEd25519(prazdny, *zBase64(klic.verejnyBase64()), *zBase64(klic.podpisBase64(jiny))));
  try {
    overEd25519(domov / "neni", *zBase64(klic.verejnyBase64()), std::string(64, 'a'));
    FAIL() << "chybějící soubor prošel";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("neni"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace tyrka::crypto
