// The meeting and video cleaning jobs as the queue runs them: eligibility, the swap of the cleaned audio,
// the metadata keys, a vanished microphone, a movie touched while it was cleaned, and no work folder left.

#include "cleaning/CisteniFronta.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <regex>
#include <sstream>

#include "FalesnyNastroj.h"
#include "SchuzkaFixtura.h"
#include "cleaning/Chyba.h"
#include "cleaning/Hlidac.h"
#include "support/DocasnyDomov.h"
#include "support/MediaFixtury.h"
#include "support/Prikaz.h"

namespace tyrka {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using CisteniZvuku::Hlidac;

using test::obsah;

// Work folders of the jobs left anywhere under the temporary folder.
int pracovnichSlozek(const fs::path& tmp) {
  int n = 0;
  for (const auto& e : fs::recursive_directory_iterator(tmp))
    if (e.path().filename().string().starts_with("zrm-cisteni-")) ++n;
  return n;
}

TEST(MaBytCisteno, PodminkyVPoradi) {
  test::DocasnyDomov domov;
  const fs::path s = domov.tmp() / "schuzka";
  fs::create_directories(s);
  std::ofstream(s / "mic.m4a") << "x";
  struct Pripad {
    json meta;
    bool ano;
  };
  const std::vector<Pripad> pripady = {
      {{{"status", "completed"}}, true},
      {{{"status", "recording"}}, false},
      {json::object(), false},
      {{{"status", "completed"}, {"cisteni", 1}}, false},
      {{{"status", "completed"}, {"cisteni_chyba", 2}}, true},
      {{{"status", "completed"}, {"cisteni_chyba", 3}}, false},
      {{{"status", "completed"}, {"cisteni_chyba", "3"}}, true},
      {{{"status", "completed"}, {"zvuk_uklizen", false}}, false},
  };
  for (const auto& p : pripady) EXPECT_EQ(CisteniFronta::maBytCisteno(s, p.meta), p.ano) << p.meta.dump();
  fs::remove(s / "mic.m4a");
  EXPECT_FALSE(CisteniFronta::maBytCisteno(s, {{"status", "completed"}}));
}

class Ulohy : public test::DocasnyDomovFixture {
 protected:
  void SetUp() override {
    domov.nastavPromennou("ZRM_DEEP_FILTER", test::skutecnyDeepFilter().string());
    domov.zrusPromennou("ZRM_CISTENI_NECHAT");
  }
};

TEST_F(Ulohy, SchuzkaDostaneCistyMixACtyriKlice) {
  const auto s = test::udelejSchuzku(domov.tmp() / "2025-03-01_10-00-00", 24);
  const std::string puvodni = obsah(s.slozka / "smichano.m4a");
  Hlidac h;
  CisteniFronta::vycistiSchuzku(s.slozka, h);
  EXPECT_NE(obsah(s.slozka / "smichano.m4a"), puvodni);
  EXPECT_FALSE(fs::exists(s.slozka / ".smichano-cisty.m4a"));
  const auto m = CisteniFronta::meta(s.slozka);
  ASSERT_TRUE(m);
  EXPECT_EQ((*m)["status"], "completed");
  EXPECT_EQ((*m)["cisteni"], 1);
  ASSERT_TRUE((*m)["cisteni_cas"].is_string());
  EXPECT_TRUE(std::regex_match((*m)["cisteni_cas"].get<std::string>(),
                               std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z")));
  ASSERT_TRUE((*m)["cisteni_popis"].is_string());
  EXPECT_TRUE((*m)["cisteni_popis"].get<std::string>().starts_with("předzesílení mikrofon "));
  EXPECT_TRUE((*m)["cisteni_trvani"].is_number_integer());
  EXPECT_EQ(pracovnichSlozek(domov.cesta()), 0);

  // Done once: a second run changes nothing.
  const std::string vycisteny = obsah(s.slozka / "smichano.m4a");
  CisteniFronta::vycistiSchuzku(s.slozka, h);
  EXPECT_EQ(obsah(s.slozka / "smichano.m4a"), vycisteny);
}

// A meeting stopped while the program is busy waits in the real queue and is cleaned once it is idle; its
// report moves from "puvodni" (still recording) through "cisti" to "vycisteno".
TEST_F(Ulohy, ZastavenaSchuzkaSeVycistiVPozadiAzJeKlid) {
  const auto m = test::udelejSchuzku(domov / "schuzky" / "2026-03-02_09-15-00", 12);
  std::ofstream(m.slozka / "metadata.json") << R"({"status":"recording"})";
  std::atomic<bool> klid{false};
  std::atomic<int> spanku{0};
  CisteniFronta::Zavislosti zavislosti;
  zavislosti.smiTed = [&] { return klid.load(); };
  zavislosti.spi = [&](std::chrono::seconds) {
    if (++spanku == 2) klid = true;  // the dictation ends while the queue waits
  };
  CisteniFronta fronta(std::move(zavislosti));
  const auto zprava = [&] { return fronta.stavProServer(m.slozka, *CisteniFronta::meta(m.slozka)); };
  EXPECT_EQ(zprava().value("stav", ""), "puvodni");

  std::ofstream(m.slozka / "metadata.json") << R"({"status":"completed"})";  // the recorder's stop
  fronta.zarad(CisteniFronta::Polozka::schuzka(m.slozka), true);
  EXPECT_EQ(zprava().value("stav", ""), "cisti");
  EXPECT_EQ(CisteniFronta::stav(m.slozka, CisteniFronta::meta(m.slozka), std::chrono::system_clock::now()),
            StavCisteni::cisti);
  EXPECT_EQ(fronta.stavProTest(), std::make_pair(0, false));
  EXPECT_EQ(spanku.load(), 2) << "nothing was cleaned while busy";
  const auto z = zprava();
  EXPECT_EQ(z.value("stav", ""), "vycisteno") << z.dump();
  EXPECT_EQ(CisteniFronta::stav(m.slozka, CisteniFronta::meta(m.slozka), std::chrono::system_clock::now()),
            StavCisteni::vycisteno);
}

TEST_F(Ulohy, SchuzkaBezMikrofonuPoCisteniNicNezapise) {
  const auto s = test::udelejSchuzku(domov.tmp() / "2025-03-01_10-00-00", 12);
  const std::string puvodni = obsah(s.slozka / "smichano.m4a");
  // A tool that removes the meeting's microphone track while the job runs (the cleanup did), then works.
  domov.nastavPromennou("ZRM_DEEP_FILTER", test::falesnyNastroj(domov.tmp() / "n", "df",
                                                                "rm -f '" + (s.slozka / "mic.m4a").string() +
                                                                    "'; cp \"$6\" \"$5/$(basename \"$6\")\"")
                                               .string());
  Hlidac h;
  CisteniFronta::vycistiSchuzku(s.slozka, h);
  EXPECT_EQ(obsah(s.slozka / "smichano.m4a"), puvodni);
  EXPECT_FALSE(fs::exists(s.slozka / ".smichano-cisty.m4a"));
  EXPECT_FALSE(CisteniFronta::meta(s.slozka)->contains("cisteni"));
}

TEST_F(Ulohy, NedokoncenaSchuzkaZustaneNetknuta) {
  const auto s = test::udelejSchuzku(domov.tmp() / "2025-03-01_10-00-00", 12);
  std::ofstream(s.slozka / "metadata.json") << R"({"status": "recording"})";
  const std::string puvodni = obsah(s.slozka / "smichano.m4a");
  Hlidac h;
  CisteniFronta::vycistiSchuzku(s.slozka, h);
  EXPECT_EQ(obsah(s.slozka / "smichano.m4a"), puvodni);
  EXPECT_EQ(obsah(s.slozka / "metadata.json"), R"({"status": "recording"})");
}

// The video job against a stand-in of the side-file code: the side file is "<movie>.zvuk.m4a", the mark
// a map, the extraction ffmpeg.
class UlohaVidea : public Ulohy {
 protected:
  void SetUp() override {
    Ulohy::SetUp();
    film = domov.tmp() / "videa" / "2025-03-01_10-00-00.mov";
    fs::create_directories(film.parent_path());
    CisteniFronta::Zavislosti z;
    z.zvukFilmu = CisteniFronta::ZvukFilmu({
        .soubor = [](const fs::path& f) { return fs::path(f.string() + ".zvuk.m4a"); },
        .hotovy = [](const fs::path& f) -> std::optional<fs::path> {
          const fs::path z = f.string() + ".zvuk.m4a";
          if (!fs::exists(z)) return std::nullopt;
          return z;
        },
        .vycisteny = [this](const fs::path& f) { return znacky.contains(f); },
        .oznacCisteni = [this](const fs::path& f, std::string_view h) { znacky[f] = std::string(h); },
        .vytahni =
            [](const fs::path& f, int s, const fs::path& cil) {
              try {
                test::spustPrikaz({"ffmpeg", "-v", "error", "-i", f.string(), "-map", "0:a:" + std::to_string(s),
                                   "-ac", "1", "-ar", "48000", "-c:a", "pcm_f32le", "-y", cil.string()});
                return true;
              } catch (...) {
                return false;
              }
            },
        .priprav = [this](const fs::path& f) { pripraveno.push_back(f); },
    });
    fronta = std::make_unique<CisteniFronta>(std::move(z));
  }
  // A movie with the meeting's two tracks: the computer's sound first, the microphone second.
  void udelejFilm(bool zvuk = true) {
    const auto s = test::udelejSchuzku(domov.tmp() / "zdroj", 12);
    std::vector<std::string> a = {"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=d=12:s=160x120:r=5"};
    if (zvuk) a.insert(a.end(), {"-i", (s.slozka / "system.m4a").string(), "-i", (s.slozka / "mic.m4a").string(),
                                 "-map", "0", "-map", "1", "-map", "2", "-c:a", "copy"});
    a.insert(a.end(), {"-c:v", "libx264", "-preset", "ultrafast", "-y", film.string()});
    test::spustPrikaz(a);
    std::ofstream(film.string() + ".zvuk.m4a") << "nevycisteny";
  }
  fs::path film;
  std::map<fs::path, std::string> znacky;
  std::vector<fs::path> pripraveno;
  std::unique_ptr<CisteniFronta> fronta;
};

TEST_F(UlohaVidea, VycistiZvukAOznaci) {
  udelejFilm();
  Hlidac h;
  fronta->vycistiVideo(film, h);
  EXPECT_EQ(znacky[film], "1");
  EXPECT_NE(obsah(film.string() + ".zvuk.m4a"), "nevycisteny");
  EXPECT_EQ(test::ffprobe(film.string() + ".zvuk.m4a").zvuk()->kodek, "aac");
  EXPECT_EQ(pracovnichSlozek(domov.cesta()), 0);
  // Marked: not cleaned again.
  fs::remove(film.string() + ".zvuk.m4a");
  std::ofstream(film.string() + ".zvuk.m4a") << "znovu";
  fronta->vycistiVideo(film, h);
  EXPECT_EQ(obsah(film.string() + ".zvuk.m4a"), "znovu");
}

TEST_F(UlohaVidea, ZmenenyFilmSeZaradiZnovuABocniSouborZustane) {
  udelejFilm();
  // The tool touches the movie while the job runs (the recording went on).
  domov.nastavPromennou("ZRM_DEEP_FILTER",
                        test::falesnyNastroj(domov.tmp() / "n", "df",
                                             "touch -d '+1 hour' '" + film.string() + "'; cp \"$6\" \"$5/$(basename \"$6\")\"")
                            .string());
  Hlidac h;
  fronta->vycistiVideo(film, h);
  EXPECT_EQ(obsah(film.string() + ".zvuk.m4a"), "nevycisteny");
  EXPECT_TRUE(znacky.empty());
  EXPECT_EQ(pripraveno, std::vector<fs::path>{film}) << "queued again, not dropped";
  EXPECT_EQ(pracovnichSlozek(domov.cesta()), 0);
}

TEST_F(UlohaVidea, VideoBezZvukuSelze) {
  udelejFilm(false);
  Hlidac h;
  try {
    fronta->vycistiVideo(film, h);
    FAIL();
  } catch (const CisteniZvuku::Chyba& e) {
    EXPECT_STREQ(e.what(), "video nemá zvuk");
  }
  EXPECT_EQ(obsah(film.string() + ".zvuk.m4a"), "nevycisteny");
  EXPECT_EQ(pracovnichSlozek(domov.cesta()), 0);
}

}  // namespace
}  // namespace tyrka
