// A screen video with its levelled sound for the player: the movie's picture and the side file's sound copied
// into one movie in the cache folder, and what happens when it cannot be made.

#include "video/ZvukVidea.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/media/CteckaZvuku.h"
#include "support/DocasnyDomov.h"
#include "support/LogZachyt.h"
#include "support/MalyDisk.h"
#include "support/MediaFixtury.h"
#include "support/Prikaz.h"
#include "support/Signal.h"

namespace tyrka {
namespace {

namespace fs = std::filesystem;

std::vector<float> zvukSouboru(const fs::path& p) {
  media::VolbyCteniZvuku v;
  v.frekvence_hz = 48000;
  v.kanaly = 1;
  return media::nactiZvuk(p, v);
}

// Files in the items' folder (temporary ones included), but the filling of a small disk.
std::vector<fs::path> polozky() {
  std::vector<fs::path> v;
  for (const auto& e : fs::directory_iterator(ZvukVidea::slozkaPolozek()))
    if (e.path().filename() != ".vypln") v.push_back(e.path());
  return v;
}

class PolozkaVideaTest : public test::DocasnyDomovFixture {
 protected:
  fs::path slozka() {
    auto s = domov / "Movies/zrm-nahravky/videa";
    fs::create_directories(s);
    return s;
  }
};

TEST_F(PolozkaVideaTest, ObrazFilmuSeZvukemVedlejsihoSouboruVMezipameti) {
  // A movie whose picture is turned by 90° and starts at 0.5 s, with a 440 Hz sound of its own; the side file
  // says 1 kHz from time zero.
  const auto puvodni = test::udelejVideo(slozka(), "puvodni.mov", {.delka_s = 3.0, .ton_hz = 440});
  const fs::path film = slozka() / "2025-03-01_10-00-00.mov";
  test::spustPrikaz({"ffmpeg", "-v", "error", "-y", "-itsoffset", "0.5", "-i", puvodni.string(), "-i",
                     puvodni.string(), "-map", "0:v", "-map", "1:a", "-c", "copy", "-metadata:s:v:0", "rotate=90",
                     film.string()});
  const auto zvuk = test::udelejTon(slozka(), film.filename().string() + ".zvuk.m4a",
                                    {.frekvence_hz = 1000, .delka_s = 3.0, .kodek = "aac"});

  const auto p = ZvukVidea::polozka(film, zvuk);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->parent_path(), ZvukVidea::slozkaPolozek());
  EXPECT_EQ(p->parent_path(), domov / ".cache/zrm-tyrka/polozky");
  EXPECT_EQ(fs::status(p->parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);

  const auto info = test::ffprobe(*p);
  ASSERT_EQ(info.proudy.size(), 2u);
  ASSERT_TRUE(info.video());
  EXPECT_EQ(info.video()->kodek, "h264");
  ASSERT_TRUE(info.zvuk());
  EXPECT_EQ(info.zvuk()->kodek, "aac");
  // The picture keeps its turn and its start time, the sound starts at zero.
  bool otoceno = false;
  double startObrazu = -1, startZvuku = -1;
  for (const auto& s : info.json["streams"]) {
    if (s["codec_type"] == "video") {
      startObrazu = std::stod(s.value("start_time", "-1"));
      for (const auto& d : s.value("side_data_list", nlohmann::json::array()))
        if (d.contains("rotation")) otoceno = std::abs(std::abs(d["rotation"].get<double>()) - 90) < 0.01;
    } else if (s["codec_type"] == "audio") {
      startZvuku = std::stod(s.value("start_time", "-1"));
    }
  }
  EXPECT_TRUE(otoceno) << info.json.dump();
  EXPECT_NEAR(startObrazu, 0.5, 0.05);
  EXPECT_NEAR(startZvuku, 0.0, 0.05);
  const auto vzorky = zvukSouboru(*p);
  EXPECT_NEAR(test::frekvenceUseku(vzorky, 0.5, 2.5), 1000, 20);

  // Each making is a file of its own; the player removes it when done, and only items are ever removed.
  const auto druha = ZvukVidea::polozka(film, zvuk);
  ASSERT_TRUE(druha);
  EXPECT_NE(*druha, *p);
  ZvukVidea::odstranPolozku(*p);
  EXPECT_FALSE(fs::exists(*p));
  ZvukVidea::odstranPolozku(film);
  EXPECT_TRUE(fs::exists(film));
  // A changed side file gives an item under another identity.
  const auto jinyZvuk = test::udelejTon(slozka(), "jiny.m4a", {.frekvence_hz = 700, .delka_s = 2.0, .kodek = "aac"});
  const auto treti = ZvukVidea::polozka(film, jinyZvuk);
  ASSERT_TRUE(treti);
  EXPECT_NE(treti->filename().string().substr(0, 16), druha->filename().string().substr(0, 16));

  // What an earlier run (another process) left behind goes at the next launch; this run's own items may be
  // playing and stay.
  const fs::path cizi = druha->parent_path() / "0123456789abcdef-1-0.mov";
  fs::rename(*druha, cizi);
  ZvukVidea::uklidPolozky();
  EXPECT_FALSE(fs::exists(cizi));
  EXPECT_TRUE(fs::exists(*treti));
  ZvukVidea::odstranPolozku(*treti);
  EXPECT_TRUE(polozky().empty());
}

TEST_F(PolozkaVideaTest, BezStopyNeboSNecitelnymSouboremNicANicNezustane) {
  test::LogZachyt log;
  const auto film = test::udelejVideo(slozka(), "a.mov", {.delka_s = 1.0});
  const auto bezObrazu = test::udelejTon(slozka(), "jen-zvuk.m4a", {.delka_s = 1.0, .kodek = "aac"});
  const auto bezZvuku = test::udelejVideo(slozka(), "bez-zvuku.mov", {.delka_s = 1.0, .zvuk = false});
  const fs::path rozbity = slozka() / "rozbity.m4a";
  { std::ofstream(rozbity) << "tohle není zvuk"; }

  EXPECT_FALSE(ZvukVidea::polozka(bezObrazu, bezObrazu));
  EXPECT_FALSE(ZvukVidea::polozka(film, bezZvuku));
  EXPECT_FALSE(ZvukVidea::polozka(film, rozbity));
  EXPECT_FALSE(ZvukVidea::polozka(film, slozka() / "neni.m4a"));
  EXPECT_TRUE(polozky().empty());
  // Each failure is one line with its reason.
  const auto radky = log.radky();
  ASSERT_EQ(radky.size(), 4u);
  for (const auto& r : radky) EXPECT_NE(r.find("video "), std::string::npos) << r;
  EXPECT_NE(radky[1].find("nemá zvukovou stopu"), std::string::npos) << radky[1];
}

TEST_F(PolozkaVideaTest, PlnyDiskNenechaZadnyKusSouboru) {
  test::MalyDisk disk(ZvukVidea::slozkaPolozek());
  if (!disk.pripojeno()) GTEST_SKIP() << "mounting a small file system needs root";
  const auto film = test::udelejVideo(slozka(), "a.mov", {.delka_s = 2.0});
  const auto zvuk = test::udelejTon(slozka(), "a.mov.zvuk.m4a", {.delka_s = 2.0, .kodek = "aac"});
  disk.zaplnit();
  test::LogZachyt log;
  EXPECT_FALSE(ZvukVidea::polozka(film, zvuk));
  EXPECT_TRUE(polozky().empty());
  ASSERT_EQ(log.radky().size(), 1u);
  EXPECT_NE(log.radky()[0].find("hraje vlastní zvuk"), std::string::npos) << log.radky()[0];
}

}  // namespace
}  // namespace tyrka
