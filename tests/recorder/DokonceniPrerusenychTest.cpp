// The crash recovery on its own, without a recorder: which folder names count as young enough, a recording
// that starts while a folder is being finished, and a recovery with nothing plugged in.

#include "recorder/DokonceniPrerusenych.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <span>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/Cas.h"
#include "platform/media/ZapisZvuku.h"
#include "platform/sys/Fronta.h"
#include "platform/sys/SdilenyJson.h"
#include "recorder/SlozkaSchuzky.h"
#include "support/DocasnyDomov.h"
#include "support/MediaFixtury.h"
#include "StopySchuzky.h"

namespace tyrka {
namespace {

using testy::precti;
using testy::ton;

namespace fs = std::filesystem;
using namespace std::chrono_literals;



class DokonceniPrerusenychTest : public test::DocasnyDomovFixture {
 protected:
  fs::path schuzky() const { return domov / "schuzky"; }
  // An interrupted meeting of ten minutes ago with both tracks and its movie.
  fs::path prerusena() {
    const auto slozka = schuzky() / casovaZnacka(std::chrono::system_clock::now() - 600s);
    fs::create_directories(slozka);
    ton(slozka / "mic.m4a", 4.3, 300);
    ton(slozka / "system.m4a", 3.5, 700);
    test::udelejTon(slozka, "schuzka.mov", {.delka_s = 4.5, .kodek = "aac"});
    return slozka;
  }
};

struct PripadStari {
  const char* popis;
  std::string nazev;
  bool mlada;
};

TEST(DokonceniPrerusenychPravidla, MladaSlozka) {
  const auto ted = std::chrono::system_clock::now();
  const std::vector<PripadStari> pripady = {
      {"právě teď", casovaZnacka(ted), true},
      {"před 71 h", casovaZnacka(ted - 71h), true},
      {"před 72 h a minutou", casovaZnacka(ted - 72h - 1min), false},
      {"za hodinu", casovaZnacka(ted + 1h), true},
      {"prázdné", "", false},
      {"bez sekund", casovaZnacka(ted).substr(0, 16), false},
      {"s příponou", casovaZnacka(ted) + ".mov", false},
      {"měsíc 13", "2026-13-02_09-15-00", false},
      {"text", "schuzka", false},
  };
  for (const auto& p : pripady) EXPECT_EQ(DokonceniPrerusenych::mladaSlozka(p.nazev, ted), p.mlada) << p.popis;
}

// A recording that starts after the movie's record was written: the mix, "metadata.json" and the cleaning
// wait for the next recovery, which finishes the folder then.
TEST_F(DokonceniPrerusenychTest, NahravaniZacaloBehemObnovyNechaZbytekNaPriste) {
  const auto slozka = prerusena();
  std::atomic<int> dotazu{0};
  std::atomic<bool> nahrava{false};
  std::vector<fs::path> movHotov, cisteni;
  DokonceniPrerusenych obnova({.necinny =
                                   [&] {
                                     ++dotazu;
                                     return !nahrava.load();
                                   },
                               .ted = {},
                               .movHotov =
                                   [&](const fs::path& s) {
                                     movHotov.push_back(s);
                                     nahrava = true;  // the user starts a meeting right now
                                   },
                               .zaradCisteni = [&](const fs::path& s) { cisteni.push_back(s); },
                               .smichej = {}});
  obnova.dokonci(schuzky());
  EXPECT_EQ(movHotov, std::vector<fs::path>{slozka});
  EXPECT_EQ(precti(slozka / "mov.json")["po_preruseni"], true);
  EXPECT_FALSE(fs::exists(slozka / "smichano.m4a"));
  EXPECT_FALSE(fs::exists(slozka / "metadata.json"));
  EXPECT_TRUE(cisteni.empty());
  EXPECT_FALSE(fs::exists(slozka / ".nahravani.zamek"));  // the lock is given back

  // While the recording runs nothing is touched; once idle again the rest is done, the movie not twice.
  obnova.dokonci(schuzky());
  EXPECT_FALSE(fs::exists(slozka / "metadata.json"));
  nahrava = false;
  obnova.dokonci(schuzky());
  EXPECT_EQ(movHotov.size(), 1u);
  EXPECT_EQ(precti(slozka / "metadata.json")["dokonceno_po_preruseni"], true);
  EXPECT_TRUE(fs::exists(slozka / "smichano.m4a"));
  EXPECT_EQ(cisteni, std::vector<fs::path>{slozka});
}

// The recovery on a queue that is asked to stop (the program ends): a mix cut short leaves the folder without
// its record, and a recovery that starts once the stop was asked begins no folder; the next launch finishes it.
TEST_F(DokonceniPrerusenychTest, ZastavenaObnovaNechaSlozkuNaPristi) {
  const auto slozka = prerusena();
  std::atomic<int> smichani{0};
  sys::Fronta fronta("test obnovy");
  DokonceniPrerusenych obnova({.necinny = {},
                               .ted = {},
                               .movHotov = {},
                               .zaradCisteni = {},
                               .smichej =
                                   [&](const fs::path&) {
                                     ++smichani;
                                     fronta.pozadejZastaveni();  // the program ends while the mix runs
                                     return false;
                                   },
                               .videoHotovo = {}});
  fronta.sync([&] { obnova.dokonci(schuzky()); });
  EXPECT_EQ(smichani.load(), 1);
  EXPECT_FALSE(fs::exists(slozka / "metadata.json"));
  EXPECT_FALSE(fs::exists(slozka / ".nahravani.zamek"));  // the lock is given back
  fronta.sync([&] { obnova.dokonci(schuzky()); });
  EXPECT_EQ(smichani.load(), 1) << "a stopped recovery began another folder";

  DokonceniPrerusenych({}).dokonci(schuzky());
  EXPECT_EQ(precti(slozka / "metadata.json")["dokonceno_po_preruseni"], true);
  EXPECT_TRUE(fs::exists(slozka / "smichano.m4a"));
}

// Nothing plugged in: the folder is still finished, nobody is told and nothing is queued.
TEST_F(DokonceniPrerusenychTest, BezNapojeniDokonciSlozku) {
  const auto slozka = prerusena();
  DokonceniPrerusenych({}).dokonci(schuzky());
  const auto meta = precti(slozka / "metadata.json");
  EXPECT_EQ(meta["status"], "completed");
  EXPECT_EQ(meta["duration_seconds"], 4);
  EXPECT_EQ(precti(slozka / "mov.json")["stav"], "ok");
  EXPECT_TRUE(fs::exists(slozka / "smichano.m4a"));
}

// The room a crashed recording kept for a full disk (its reserve file) goes back at the next recovery, whatever
// the folder: an interrupted meeting is finished as usual without taking the file for a track, a finished or
// an old one keeps what it has; only a meeting that a running recording holds keeps its reserve.
TEST_F(DokonceniPrerusenychTest, RezervuPoPadnutiOdstrani) {
  struct Pripad {
    const char* popis;
    bool dokoncena, stara, drzena;
  };
  const auto ted = std::chrono::system_clock::now();
  for (const auto& p : {Pripad{"přerušená", false, false, false}, Pripad{"dokončená", true, false, false},
                        Pripad{"stará", false, true, false}, Pripad{"právě nahrávaná", false, false, true}}) {
    SCOPED_TRACE(p.popis);
    fs::remove_all(schuzky());
    fs::path slozka = prerusena();
    if (p.stara) {
      const auto stara = schuzky() / casovaZnacka(ted - 96h);
      fs::rename(slozka, stara);
      slozka = stara;
    }
    if (p.dokoncena) std::ofstream(slozka / "metadata.json") << R"({"status":"completed","duration_seconds":4})";
    std::ofstream(slozkaSchuzky::rezerva(slozka), std::ios::binary) << std::string(256 * 1024, '\0');
    const int zamek = p.drzena ? slozkaSchuzky::zamkni(slozka) : -1;
    if (p.drzena) {
      ASSERT_GE(zamek, 0);
    }

    DokonceniPrerusenych({}).dokonci(schuzky());

    EXPECT_EQ(fs::exists(slozkaSchuzky::rezerva(slozka)), p.drzena);
    const auto meta = precti(slozka / "metadata.json");
    if (p.dokoncena) {
      EXPECT_EQ(meta, nlohmann::json({{"status", "completed"}, {"duration_seconds", 4}}));
    } else if (p.stara || p.drzena) {
      EXPECT_TRUE(meta.is_null()) << meta.dump();
    } else {
      EXPECT_EQ(meta["status"], "completed");
      EXPECT_EQ(meta["duration_seconds"], 4);
      EXPECT_TRUE(fs::exists(slozka / "smichano.m4a"));
    }
    slozkaSchuzky::odemkni(slozka, zamek);
  }
}

}  // namespace
}  // namespace tyrka

namespace tyrka {
namespace {

// Screen videos a kill interrupted: a movie without its finished marker gets it and goes to the video audio,
// once; a movie a running recording holds, one too short, one too old and the parts of a video are left
// alone.
// A video's reserve a crash left beside its movie (or where no movie was written yet) goes; the reserve of a
// video a running recording holds stays.
TEST_F(DokonceniPrerusenychTest, RezervuVideaPoPadnutiOdstrani) {
  const fs::path videa = domov / "videa";
  fs::create_directories(videa);
  const auto ted = std::chrono::system_clock::now();
  const auto film = test::udelejVideo(videa, casovaZnacka(ted - 600s) + ".mov", {.delka_s = 4.0});
  const auto bezFilmu = videa / (casovaZnacka(ted - 500s) + ".mov");
  const auto drzeny = videa / (casovaZnacka(ted - 400s) + ".mov");
  for (const auto& f : {film, bezFilmu, drzeny}) std::ofstream(slozkaSchuzky::rezervaVidea(f)) << "rezerva";
  EXPECT_EQ(slozkaSchuzky::filmRezervy(slozkaSchuzky::rezervaVidea(film)), film);
  const int zamek = slozkaSchuzky::zamkniVideo(drzeny);
  ASSERT_GE(zamek, 0);

  DokonceniPrerusenych({}).dokonciVidea(videa);

  EXPECT_FALSE(fs::exists(slozkaSchuzky::rezervaVidea(film)));
  EXPECT_FALSE(fs::exists(slozkaSchuzky::rezervaVidea(bezFilmu)));
  EXPECT_TRUE(fs::exists(slozkaSchuzky::rezervaVidea(drzeny)));
  EXPECT_TRUE(fs::exists(film.string() + ".hotovo"));
  EXPECT_FALSE(fs::exists(bezFilmu));
  slozkaSchuzky::odemkniVideo(drzeny, zamek);
}

TEST_F(DokonceniPrerusenychTest, PrerusenaVidea) {
  const fs::path videa = domov / "videa";
  fs::create_directories(videa);
  const auto ted = std::chrono::system_clock::now();
  const auto prerusene = test::udelejVideo(videa, casovaZnacka(ted - 600s) + ".mov", {.delka_s = 4.0});
  const auto hotove = test::udelejVideo(videa, casovaZnacka(ted - 500s) + ".mov", {.delka_s = 4.0});
  std::ofstream(fs::path(hotove.string() + ".hotovo"));
  const auto kratke = test::udelejVideo(videa, casovaZnacka(ted - 400s) + ".mov", {.delka_s = 1.0});
  const auto stare = test::udelejVideo(videa, casovaZnacka(ted - 96h) + ".mov", {.delka_s = 4.0});
  const auto nahravane = test::udelejVideo(videa, casovaZnacka(ted - 300s) + ".mov", {.delka_s = 4.0});
  const auto cast = test::udelejVideo(videa, casovaZnacka(ted - 200s) + ".cast1.mov", {.delka_s = 4.0});
  const int drzeny = slozkaSchuzky::zamkniVideo(nahravane);  // a recording of another instance
  ASSERT_GE(drzeny, 0);

  std::vector<fs::path> pripravene;
  DokonceniPrerusenych obnova({.videoHotovo = [&](const fs::path& f) { pripravene.push_back(f); }});
  obnova.dokonciVidea(videa);
  EXPECT_EQ(pripravene, std::vector<fs::path>{prerusene});
  const auto znacka = [](const fs::path& f) { return fs::exists(f.string() + ".hotovo"); };
  EXPECT_TRUE(znacka(prerusene));
  for (const auto& f : {kratke, stare, nahravane, cast}) EXPECT_FALSE(znacka(f)) << f;
  // The recovery's own lock goes with it; the held one stays.
  EXPECT_FALSE(fs::exists(slozkaSchuzky::zamekVidea(prerusene)));
  EXPECT_TRUE(fs::exists(slozkaSchuzky::zamekVidea(nahravane)));

  // Once the recording is over (its lock released), the next launch finishes it; nothing is done twice.
  slozkaSchuzky::odemkniVideo(nahravane, drzeny);
  pripravene.clear();
  obnova.dokonciVidea(videa);
  EXPECT_EQ(pripravene, std::vector<fs::path>{nahravane});

  // Not while the recorder records.
  const auto dalsi = test::udelejVideo(videa, casovaZnacka(ted - 100s) + ".mov", {.delka_s = 4.0});
  DokonceniPrerusenych behemNahravani({.necinny = [] { return false; },
                                       .videoHotovo = [&](const fs::path& f) { pripravene.push_back(f); }});
  behemNahravani.dokonciVidea(videa);
  EXPECT_FALSE(znacka(dalsi));
}

}  // namespace
}  // namespace tyrka
