// The wizard's screen on the test display: the connector page after a choice of organisation shows the chosen
// organisation's address (never the former one's or the built-in one meanwhile), and a browser that would not
// open says why under the button. Pictures of both pages go to TYRKA_TEST_OBRAZKY when set.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include <cstdlib>
#include <filesystem>

#include "account/AdresyUctu.h"
#include "base/Sluzba.h"
#include "account/PruvodceData.h"
#include "account/ui/PruvodceView.h"
#include "app/Sousedstvi.h"
#include "organizations/OrgVyber.h"
#include "platform/sys/Sbernice.h"
#include "platform/sys/UlozisteNastaveni.h"
#include "platform/ui/Obrazek.h"
#include "shell/NastaveniData.h"
#include "support/DocasnyDomov.h"
#include "support/QtAplikaceTestu.h"

TYRKA_QT_APLIKACE_TESTU("account_x11_test");

namespace tyrka {
namespace {

using namespace std::chrono_literals;
using json = nlohmann::json;

// The texts of a page's labels, joined.
std::string texty(QWidget* w) {
  std::string t;
  for (auto* l : w->findChildren<QLabel*>()) t += l->text().toStdString() + "\n";
  return t;
}

void obrazek(QWidget& w, const char* nazev) {
  if (const char* slozka = std::getenv("TYRKA_TEST_OBRAZKY")) ui::ulozPohled(w, std::filesystem::path(slozka) / nazev);
}

TEST(PruvodceViewX11, KonektorPoVolbeOrganizaceAProcSeClaudeNeotevrel) {
  test::DocasnyDomov domov;
  sys::UlozisteNastaveni::nahradSdilene(nullptr);
  sys::Sbernice sbernice;
  // The service: two organisations; only "o-firma" has a connector of its own. Each answer is for the
  // organisation stored when the request is made.
  OrgVyber::Zavislosti zo;
  zo.sbernice = &sbernice;
  zo.zavolej = [](net::Metoda, const std::vector<std::string>& cesta, const std::optional<json>&,
                  std::stop_token) -> OrgApi::Vysledek {
    if (cesta.size() == 3) return std::string("[]");
    const std::string id = sys::UlozisteNastaveni::sdilene().text("aktivniOrg").value_or("o-osobni");
    json s{{"org", {{"id", id}, {"nazev", id}, {"plan", "business"}}},
           {"ja", {{"id", "ja"}}},
           {"clenove", json::array()},
           {"organizace", json::array({{{"id", "o-osobni"}, {"nazev", "Osobní"}, {"role", "vlastnik"}, {"plan", "free"}},
                                       {{"id", "o-firma"}, {"nazev", "Firma"}, {"role", "clen"}, {"plan", "business"}}})}};
    if (id == "o-firma") s["mcp"] = "https://mcp.example/o-firma";
    return s.dump();
  };
  OrgVyber org(std::move(zo));
  PruvodceData::Zavislosti zp;
  zp.sbernice = &sbernice;
  zp.nactiOrganizace = [&org] { org.nacti(true); };
  PruvodceData data(std::move(zp));
  NastaveniData nastaveni({.sluzba = SluzbaTyrky::zeSouboru()});
  std::vector<std::string> otevreno;
  PruvodceView::Okoli okoli;
  okoli.otevriAdresu = [&otevreno](const std::string& adresa, auto hotovo) {
    otevreno.push_back(adresa);
    hotovo(std::string("není nastavený žádný prohlížeč."));
  };
  // The organisations' own list comes from the neighbour once there are two organisations.
  okoli.nabidkaOrganizaci = [](QWidget* rodic, Vzhled) -> QWidget* { return new QLabel("seznam organizací", rodic); };
  PruvodceView view(data, sousedePruvodce(nastaveni, &org), Vzhled::svetly, okoli);
  view.resize(900, 640);
  view.show();
  data.spust(PruvodceKrok::organizace);
  ASSERT_TRUE(test::zpracujDokud([&] { return org.organizace().size() == 2 && !org.nacita(); }, 10s));
  EXPECT_TRUE(test::zpracujDokud([&] { return texty(view.strana()).find("seznam organizací") != std::string::npos; }, 5s))
      << texty(view.strana());

  org.vyber(org.organizace()[1]);
  data.dalsi();
  ASSERT_EQ(data.krok(), PruvodceKrok::konektor);
  // Right after the choice: never the former organisation's or the built-in address.
  EXPECT_EQ(texty(view.strana()).find(std::string(AdresyUctu::adresaKonektoru())), std::string::npos);
  ASSERT_TRUE(test::zpracujDokud([&] { return texty(view.strana()).find("https://mcp.example/o-firma") != std::string::npos; },
                                 10s))
      << texty(view.strana());
  EXPECT_EQ(view.adresaKonektoru(), "https://mcp.example/o-firma");
  test::zpracujPo(100ms);
  obrazek(view, "konektor-firma.png");

  // "Otevřít Claude" with no browser: the page says why.
  QPushButton* otevrit = nullptr;
  for (auto* b : view.strana()->findChildren<QPushButton*>())
    if (b->text() == QStringLiteral("Otevřít Claude")) otevrit = b;
  ASSERT_TRUE(otevrit);
  otevrit->click();
  ASSERT_EQ(otevreno.size(), 1u);
  ASSERT_TRUE(test::zpracujDokud([&] { return texty(view.strana()).find("Claude se neotevřel") != std::string::npos; }, 5s));
  EXPECT_NE(texty(view.strana()).find("není nastavený žádný prohlížeč"), std::string::npos);
  test::zpracujPo(100ms);
  obrazek(view, "konektor-bez-prohlizece.png");
  data.zastav();
  sys::UlozisteNastaveni::nahradSdilene(nullptr);
}

}  // namespace
}  // namespace tyrka
