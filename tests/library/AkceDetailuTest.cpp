// The detail's actions on a temporary recordings root: the rename with its title files, the service rename of a
// shared video and the vault heading; "Přesto odeslat" through the merge; the Trash in the temporary home; the
// named audio copy; the announcement on an injected timer; links and the Czech date.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>

#include <QDateTime>

#include "base/BocniSoubory.h"
#include "library/AkceDetailu.h"
#include "platform/sys/DocasnaSlozka.h"
#include "support/DocasnyDomov.h"

namespace tyrka {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

void zapisAkce(const fs::path& p, const std::string& text = "") {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

std::string prectiAkce(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

std::vector<std::string> obsahSlozky(const fs::path& slozka) {
  std::vector<std::string> v;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(slozka, ec)) v.push_back(e.path().filename().string());
  std::sort(v.begin(), v.end());
  return v;
}

class Akce : public test::DocasnyDomovFixture {
 protected:
  void SetUp() override {
    okoli.prejmenujVideo = [this](const fs::path& v, const std::string& nazev) {
      prejmenovano.push_back(v.filename().string() + "=" + nazev);
    };
  }
  Nahravka schuzka(const std::string& jmeno = "2025-03-14_10-00-00") {
    Nahravka n;
    n.id = koren / "schuzky" / jmeno;
    fs::create_directories(n.id);
    return n;
  }
  Nahravka video(const std::string& jmeno = "2025-03-14_11-00-00.mov") {
    Nahravka n;
    n.id = koren / "videa" / jmeno;
    n.druh = Nahravka::Druh::video;
    zapisAkce(n.id, "film");
    return n;
  }
  fs::path kos() const { return domov / ".local/share/Trash"; }

  fs::path koren = domov / "Movies/zrm-nahravky";
  OkoliAkciDetailu okoli;
  std::vector<std::string> prejmenovano;
};

TEST_F(Akce, PrazdnyNeboStejnyNazevNicNezapise) {
  Nahravka n = schuzka();
  zapisAkce(n.id / "nazev.txt", "Porada (2025-03-14)\n");
  const auto pred = obsahSlozky(n.id);
  for (const char* t : {"", "   ", " \t\n", "Porada (2025-03-14)", "Porada", "  Porada  "})
    EXPECT_FALSE(ulozNazev(n, t, okoli)) << "„" << t << "“";
  EXPECT_EQ(prectiAkce(n.id / "nazev.txt"), "Porada (2025-03-14)\n");
  EXPECT_EQ(obsahSlozky(n.id), pred);
}

TEST_F(Akce, NazevSchuzkyAVaultu) {
  Nahravka n = schuzka();
  const fs::path vault = domov / "hovory/2025-03-14_10-00-00.md";
  zapisAkce(vault, "Úvod bez nadpisu\n## Shrnutí\n# Starý\n\n## Přepis\n# Druhý nadpis\n");
  n.vaultSoubor = vault;
  ASSERT_TRUE(ulozNazev(n, "  Cena $1 a \\n & spol.  ", okoli));
  EXPECT_EQ(prectiAkce(n.id / "nazev.txt"), "Cena $1 a \\n & spol.");
  EXPECT_EQ(prectiAkce(vault), "Úvod bez nadpisu\n## Shrnutí\n# Cena $1 a \\n & spol.\n\n## Přepis\n# Druhý nadpis\n")
      << "only the first \"# \" line, taken literally";
  EXPECT_TRUE(prejmenovano.empty()) << "a meeting is renamed on this computer only";

  // A vault without a "# " line stays as it was; "#" without a blank is no heading.
  zapisAkce(vault, "#Nadpis\n## Shrnutí\ntext");
  ASSERT_TRUE(ulozNazev(n, "Další", okoli));
  EXPECT_EQ(prectiAkce(vault), "#Nadpis\n## Shrnutí\ntext");
  // A heading on the last line without a line end.
  zapisAkce(vault, "text\n# Konec");
  ASSERT_TRUE(ulozNazev(n, "Třetí", okoli));
  EXPECT_EQ(prectiAkce(vault), "text\n# Třetí");
}

TEST_F(Akce, NazevVideaNaServerJenSOdkazemAPrihlaseni) {
  struct Pripad {
    const char* popis;
    bool odkaz, token;
    bool poslano;
  } pripady[] = {{"link and token", true, true, true},
                 {"no link", false, true, false},
                 {"signed out", true, false, false}};
  int i = 0;
  for (const auto& p : pripady) {
    SCOPED_TRACE(p.popis);
    prejmenovano.clear();
    Nahravka n = video("v" + std::to_string(i++) + ".mov");
    if (p.odkaz) zapisAkce(bocniSoubor(n.id, "odkaz"), "https://tyrka.example/v/abc\n");
    if (p.token)
      domov.ulozToken("tok");
    else
      domov.smazToken();
    ASSERT_TRUE(ulozNazev(n, "Ukázka", okoli));
    EXPECT_EQ(prectiAkce(bocniSoubor(n.id, "nazev")), "Ukázka");
    EXPECT_EQ(prejmenovano, p.poslano ? std::vector<std::string>{n.id.filename().string() + "=Ukázka"}
                                      : std::vector<std::string>{});
  }
}

TEST_F(Akce, PrestoOdeslatKeepsOtherKeys) {
  Nahravka n = schuzka();
  zapisAkce(n.id / "metadata.json", R"({"soukroma": true, "status": "completed", "cisteni": {"a": 1}})");
  EXPECT_TRUE(odeslatSoukromou(n));
  const auto j = nlohmann::json::parse(prectiAkce(n.id / "metadata.json"));
  EXPECT_EQ(j, nlohmann::json::parse(R"({"soukroma": false, "status": "completed", "cisteni": {"a": 1}})"));

  Nahravka bez = schuzka("2025-03-14_12-00-00");
  EXPECT_FALSE(odeslatSoukromou(bez));
  EXPECT_FALSE(fs::exists(bez.id / "metadata.json")) << "nothing is created";
  zapisAkce(bez.id / "metadata.json", "[1, 2]");
  EXPECT_FALSE(odeslatSoukromou(bez));
  EXPECT_EQ(prectiAkce(bez.id / "metadata.json"), "[1, 2]");
}

TEST_F(Akce, SchuzkaJdeDoKoseJakoJednaPolozka) {
  fs::remove_all(domov / ".local");  // a fresh home: the Trash is made
  Nahravka n = schuzka();
  zapisAkce(n.id / "mic.m4a", "m");
  zapisAkce(n.id / "metadata.json", "{}");
  const fs::path vault = domov / "hovory/2025-03-14_10-00-00.md";
  zapisAkce(vault, "# Porada\n");
  n.vaultSoubor = vault;
  ASSERT_TRUE(presunDoKose(n, okoli));
  EXPECT_FALSE(fs::exists(n.id));
  EXPECT_EQ(obsahSlozky(kos() / "files"), std::vector<std::string>{"2025-03-14_10-00-00"});
  EXPECT_EQ(obsahSlozky(kos() / "files/2025-03-14_10-00-00"), (std::vector<std::string>{"metadata.json", "mic.m4a"}));
  EXPECT_EQ(obsahSlozky(kos() / "info"), std::vector<std::string>{"2025-03-14_10-00-00.trashinfo"});
  EXPECT_EQ(prectiAkce(vault), "# Porada\n") << "the vault transcript stays";
}

// The delete dialog says what the move to the Trash does with the transcript: one in the meeting's folder (a
// private meeting's prepis.md) or a video's own side file goes along; only one kept elsewhere stays, and is named.
TEST_F(Akce, TextSmazaniRikaCoSeStaneSPrepisem) {
  Nahravka s = schuzka();
  EXPECT_EQ(textSmazani(s), "Nahrávka půjde do Koše i s přepisem.");
  zapisAkce(s.id / "prepis.md", "# Soukromá nahrávka\n");
  s.vaultSoubor = s.id / "prepis.md";
  EXPECT_EQ(textSmazani(s), "Nahrávka půjde do Koše i s přepisem.");
  ASSERT_TRUE(presunDoKose(s, okoli));
  EXPECT_FALSE(fs::exists(*s.vaultSoubor)) << "the transcript went with the meeting";

  Nahravka v = video("a.mov");
  zapisAkce(bocniSoubor(v.id, "prepis-zivy.md"), "živě");
  v.vaultSoubor = bocniSoubor(v.id, "prepis-zivy.md");
  EXPECT_EQ(textSmazani(v), "Nahrávka půjde do Koše i s přepisem.");

  Nahravka jinde = schuzka();
  const fs::path vault = domov / "hovory/2025-03-14_10-00-00.md";
  zapisAkce(vault, "# Porada\n");
  jinde.vaultSoubor = vault;
  EXPECT_EQ(textSmazani(jinde), "Nahrávka půjde do Koše. Přepis v " + vault.string() + " zůstane.");
  ASSERT_TRUE(presunDoKose(jinde, okoli));
  EXPECT_TRUE(fs::exists(vault));
  for (const auto& n : {s, v, jinde}) EXPECT_EQ(textSmazani(n).find("vault"), std::string::npos);
}

TEST_F(Akce, VideoJdeDoKoseSeDvaceriBocnimiSoubory) {
  Nahravka n = video("a.mov");
  std::vector<std::string> ocekavane{"a.mov"};
  for (const std::string_view p : kBocniSouboryVidea) {
    zapisAkce(bocniSoubor(n.id, p), std::string(p));
    ocekavane.push_back("a.mov." + std::string(p));
  }
  zapisAkce(koren / "videa/b.mov", "jiné");
  ASSERT_TRUE(presunDoKose(n, okoli));
  std::sort(ocekavane.begin(), ocekavane.end());
  EXPECT_EQ(obsahSlozky(kos() / "files"), ocekavane);
  EXPECT_EQ(obsahSlozky(kos() / "info").size(), 11u);
  EXPECT_EQ(obsahSlozky(koren / "videa"), std::vector<std::string>{"b.mov"});
}

TEST_F(Akce, VideoJenSOdkazemANeuplneBocniSoubory) {
  Nahravka n = video("c.mov");
  fs::remove(n.id);  // the cleanup took the movie, the link stays
  zapisAkce(bocniSoubor(n.id, "odkaz"), "https://tyrka.example/v/c");
  zapisAkce(bocniSoubor(n.id, "nazev"), "C");
  std::vector<fs::path> pokusy;
  okoli.doKose = [&](const fs::path& p) {
    pokusy.push_back(p);
    if (p.filename() == "c.mov.nazev") throw std::runtime_error("Koš: nejde");  // a failure is skipped
    fs::remove(p);
  };
  ASSERT_TRUE(presunDoKose(n, okoli));
  EXPECT_EQ(pokusy, (std::vector<fs::path>{bocniSoubor(n.id, "nazev"), bocniSoubor(n.id, "odkaz")}))
      << "only what exists, in the fixed order";
  EXPECT_FALSE(fs::exists(bocniSoubor(n.id, "odkaz")));
}

TEST_F(Akce, RozpracovanaSeNemaze) {
  Nahravka n = schuzka();
  zapisAkce(n.id / "mic.m4a", "m");
  n.rozpracovana = true;
  EXPECT_FALSE(lzeSmazat(n));
  EXPECT_FALSE(presunDoKose(n, okoli));
  EXPECT_TRUE(fs::exists(n.id / "mic.m4a"));
  EXPECT_FALSE(fs::exists(kos()));
}

TEST_F(Akce, SdilenyZvukPodNazvem) {
  Nahravka n = schuzka();
  zapisAkce(n.id / "smichano.m4a", "zvuk");
  zapisAkce(n.id / "nazev.txt", "Porada: tým/plán\\Q1");
  const fs::path slozka = sys::docasnaSlozka() / "zrm-sdileni/2025-03-14_10-00-00";
  const fs::path u = sdilenyZvuk(n, n.id / "smichano.m4a");
  EXPECT_EQ(u, slozka / "Porada- tým-plán-Q1.m4a");
  EXPECT_EQ(prectiAkce(u), "zvuk");
  zapisAkce(n.id / "nazev.txt", "Nový");
  EXPECT_EQ(sdilenyZvuk(n, n.id / "smichano.m4a"), slozka / "Nový.m4a");
  EXPECT_EQ(obsahSlozky(slozka), std::vector<std::string>{"Nový.m4a"}) << "the old copy is gone";
}

TEST(AkceDetailu, OdkazyProProhlizec) {
  struct Pripad {
    const char* odkaz;
    bool lze;
  } pripady[] = {{"https://tyrka.example/v/abc", true},
                 {"http://127.0.0.1:8080/v/abc", true},
                 {"HTTPS://TYRKA.EXAMPLE/x", true},
                 {"file:///etc/passwd", false},
                 {"javascript:alert(1)", false},
                 {"https://", false},
                 {"není odkaz", false},
                 {"", false}};
  for (const auto& p : pripady) EXPECT_EQ(odkazProProhlizec(p.odkaz).has_value(), p.lze) << p.odkaz;
}

TEST(AkceDetailu, DatumCesky) {
  const char* tz = std::getenv("TZ");
  const std::optional<std::string> puvodni = tz ? std::optional<std::string>(tz) : std::nullopt;
  setenv("TZ", "Europe/Prague", 1);
  tzset();
  const QDateTime t = QDateTime::fromString("2024-03-05 09:05", "yyyy-MM-dd HH:mm");
  EXPECT_EQ(datumDetailu(Nahravka::Datum(std::chrono::seconds(t.toSecsSinceEpoch()))), "5. března 2024 v 9:05");
  if (puvodni)
    setenv("TZ", puvodni->c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

// The announcement on a timer the test runs: each scheduled step with its due time.
TEST(AkceDetailu, OhlasTrvaDveAPulSekundy) {
  std::chrono::milliseconds ted{0};
  std::multimap<std::chrono::milliseconds, std::function<void()>> naplanovano;
  auto dojdi = [&](std::chrono::milliseconds kdy) {
    while (!naplanovano.empty() && naplanovano.begin()->first <= kdy) {
      auto krok = std::move(naplanovano.begin()->second);
      ted = naplanovano.begin()->first;
      naplanovano.erase(naplanovano.begin());
      krok();
    }
    ted = kdy;
  };
  int zmen = 0;
  auto ohlas = std::make_unique<Ohlas>([&] { ++zmen; }, [&](std::chrono::milliseconds za, std::function<void()> k) {
    naplanovano.emplace(ted + za, std::move(k));
  });
  ohlas->ohlas("Přepis zkopírován");
  EXPECT_EQ(ohlas->text(), "Přepis zkopírován");
  dojdi(2499ms);
  EXPECT_EQ(ohlas->text(), "Přepis zkopírován");
  dojdi(2500ms);
  EXPECT_FALSE(ohlas->text());

  // A second one within 2.5 s replaces the first at once and stays its own full time.
  dojdi(10000ms);
  ohlas->ohlas("první");
  dojdi(11000ms);
  ohlas->ohlas("druhý");
  EXPECT_EQ(ohlas->text(), "druhý");
  dojdi(12500ms);  // the first one's timer
  EXPECT_EQ(ohlas->text(), "druhý");
  dojdi(13499ms);
  EXPECT_EQ(ohlas->text(), "druhý");
  dojdi(13500ms);
  EXPECT_FALSE(ohlas->text());

  // Removed when another recording is shown; a timer after the announcer is gone does nothing.
  ohlas->ohlas("třetí");
  ohlas->zrus();
  EXPECT_FALSE(ohlas->text());
  ohlas->ohlas("čtvrtý");
  const int pred = zmen;
  ohlas.reset();
  dojdi(60000ms);
  EXPECT_EQ(zmen, pred);
}

}  // namespace
}  // namespace tyrka
