// When the cleanup runs and what it publishes, with the deletion and the clock replaced.

#include "app/UklidNahravek.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/Cas.h"
#include "base/Nastaveni.h"
#include "cleaning/CisteniFronta.h"
#include "support/DocasnyDomov.h"
#include "support/NastaveniTestPomoc.h"
#include "support/Soubory.h"

namespace tyrka {
namespace {

using namespace std::chrono_literals;
using Hodiny = std::chrono::system_clock;

struct SpousteniUklidu : test::ShellTest {
  Hodiny::time_point ted = Hodiny::time_point(1'800'000'000s);
  bool zaneprazdneno = false;
  std::vector<UklidNahravek::Smazany> smazat;
  std::optional<int64_t> volne = 52'000'000'000;
  std::vector<std::function<void()>> cekajici;  // completions of runs not finished yet
  int behu = 0;
  std::vector<bool> bezi;
  std::vector<std::string> hlasky;
  UklidNahravek u{{
      .proved =
          [this](Hodiny::time_point) {
            ++behu;
            return smazat;
          },
      .volneMisto = [this] { return volne; },
      .lidsky = [](int64_t b) { return std::to_string(b / 1'000'000) + " MB"; },
      .naPozadi = [this](std::function<void()> prace,
                         std::function<void()> potom) { cekajici.push_back([prace, potom] { prace(); potom(); }); },
      .zverejniBezi = [this](bool b) { bezi.push_back(b); },
      .zverejniHlasku = [this](const std::string& h) { hlasky.push_back(h); },
      .zaneprazdneno = [this] { return zaneprazdneno; },
      .ted = [this] { return ted; },
  }};
  void dobehni() {
    auto c = std::move(cekajici);
    cekajici.clear();
    for (auto& f : c) f();
  }
};

TEST_F(SpousteniUklidu, JeCasPoDniKdyzNicNebezi) {
  nastavPosledniUklid(ted - 86'400s);
  EXPECT_FALSE(u.jeCasNaUklid());  // exactly 24 h is not enough
  ted += 1s;
  EXPECT_TRUE(u.jeCasNaUklid());
  zaneprazdneno = true;
  EXPECT_FALSE(u.jeCasNaUklid());
  zaneprazdneno = false;
  nastavAutomatickyUklid(false);
  EXPECT_FALSE(u.jeCasNaUklid());
  nastavAutomatickyUklid(true);
  u.uklid(false);
  EXPECT_FALSE(u.jeCasNaUklid());  // one is running
  dobehni();
  EXPECT_FALSE(u.jeCasNaUklid());  // it just ran
  EXPECT_EQ(posledniUklid(), ted);
}

TEST_F(SpousteniUklidu, NikdyNeuklizenoJeCas) {
  EXPECT_TRUE(u.jeCasNaUklid());
  u.uklidKdyzJeCas();
  EXPECT_EQ(cekajici.size(), 1u);
}

// A second request while a run is in progress starts nothing; an automatic run stores the time but
// publishes no message.
TEST_F(SpousteniUklidu, DruhyPozadavekBehemBehuNicNespusti) {
  u.uklid(false);
  u.uklid(true);
  EXPECT_EQ(cekajici.size(), 1u);
  EXPECT_TRUE(u.uklidBezi());
  dobehni();
  EXPECT_EQ(behu, 1);
  EXPECT_FALSE(u.uklidBezi());
  EXPECT_EQ(bezi, (std::vector<bool>{true, false}));
  EXPECT_TRUE(hlasky.empty());
  EXPECT_EQ(posledniUklid(), ted);
}

TEST_F(SpousteniUklidu, HlaskaRucnihoUklidu) {
  struct Pripad {
    std::vector<UklidNahravek::Smazany> smazat;
    std::optional<int64_t> volne;
    std::string hlaska;
  };
  for (const auto& p : {Pripad{{}, 52'000'000'000, "Není co uklízet · volných 52000 MB"},
                        Pripad{{}, std::nullopt, "Není co uklízet"},
                        Pripad{{{"a.mov", 1'000'000'000}, {"b", 500'000'000}}, std::nullopt, "Uvolněno 1500 MB"},
                        Pripad{{{"a.mov", 7'000'000}}, 9'000'000, "Uvolněno 7 MB · volných 9 MB"}}) {
    smazat = p.smazat;
    volne = p.volne;
    hlasky.clear();
    u.uklid(true);
    dobehni();
    ASSERT_EQ(hlasky.size(), 1u);
    EXPECT_EQ(hlasky[0], p.hlaska);
  }
}

// The run the application makes leaves alone what is in use: the meeting folder and the movie the recorder
// writes, and the meeting and video the cleaning queue holds; the rest of what qualifies goes.
TEST(UklidAplikace, NahravkyVPouzitiZustanou) {
  namespace fs = std::filesystem;
  using Polozka = CisteniFronta::Polozka;
  test::DocasnyDomov domov;
  const fs::path koren = domov / "nahravky";
  const auto ted = Hodiny::now();
  const auto schuzka = [&](std::chrono::hours stari) {
    const fs::path slozka = koren / "schuzky" / casovaZnacka(ted - stari);
    for (const auto zvuk : Uklid::zvukySchuzky) test::zapisSoubor(slozka / zvuk, "zvuk");
    test::zapisSoubor(slozka / "metadata.json",
          nlohmann::json{{"server", "odeslano"}, {"created_at", casIso(ted - stari)}}.dump());
    return slozka;
  };
  const auto video = [&](std::chrono::hours stari) {
    const fs::path film = koren / "videa" / (casovaZnacka(ted - stari) + ".mov");
    test::zapisSoubor(film, "film");
    test::zapisSoubor(fs::path(film.string() + ".odkaz"), "https://tyrka.example/v/" + film.stem().string());
    return film;
  };
  const fs::path nahravana = schuzka(300h), veFronte = schuzka(310h), volna = schuzka(320h);
  const fs::path nahravany = video(300h), cistenyFilm = video(310h), volny = video(320h);

  // The queue holds one meeting and one video: its gate keeps them waiting, its worker sleeps until let go.
  std::mutex zamek;
  std::condition_variable zmena;
  bool pustit = false;
  std::atomic<bool> smi{false};
  CisteniFronta fronta({.smiTed = [&] { return smi.load(); },
                        .poDokonceni = {},
                        .zvukFilmu = {},
                        .uloha = [](const Polozka&, CisteniZvuku::Hlidac&) {},
                        .spi =
                            [&](std::chrono::seconds) {
                              std::unique_lock l(zamek);
                              zmena.wait(l, [&] { return pustit; });
                            },
                        .zapnuto = [] { return true; },
                        .maNastroj = [] { return true; },
                        .naHlavnim = [](std::function<void()> f) { f(); },
                        .koren = [koren] { return koren; }});
  fronta.zarad(Polozka::schuzka(veFronte), false);
  fronta.zarad(Polozka::video(cistenyFilm), false);
  ASSERT_TRUE(fronta.jeVeFronte(Polozka::schuzka(veFronte)));

  Uklid u = UklidNahravek::uklidAplikace(
      koren, ted, [&] { return std::vector<fs::path>{nahravana / "schuzka.mov", nahravany}; }, &fronta);
  std::vector<std::string> overene;
  u.videoNaServeru = [&](const std::string& odkaz) {
    overene.push_back(odkaz);
    return true;
  };
  const auto v = u.proved();
  smi = true;
  {
    std::lock_guard l(zamek);
    pustit = true;
  }
  zmena.notify_all();
  fronta.stavProTest();

  for (const fs::path& zustava : {nahravana, veFronte}) EXPECT_TRUE(fs::exists(zustava / "mic.m4a")) << zustava;
  EXPECT_FALSE(fs::exists(volna / "mic.m4a"));
  EXPECT_TRUE(fs::exists(nahravany));
  EXPECT_TRUE(fs::exists(cistenyFilm));
  EXPECT_FALSE(fs::exists(volny));
  EXPECT_EQ(v.smazane.size(), 6u);
  EXPECT_EQ(overene, std::vector<std::string>{"https://tyrka.example/v/" + volny.stem().string()})
      << "links are read beside the videos; those in use are not even checked";
}

}  // namespace
}  // namespace tyrka
