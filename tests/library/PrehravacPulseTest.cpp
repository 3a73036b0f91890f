// The player on the test sound server through Qt Multimedia: a meeting's audio plays and its time advances; a
// screen video whose own sound is 440 Hz switches to its 1 kHz levelled side file at 2 s, heard on the default
// output's monitor, going on from 2 s while it played and staying paused while it was paused; a video known only by
// its link plays over http from the fake service.

#include <gtest/gtest.h>

#include <QMediaPlayer>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "library/ZvukPrehravac.h"
#include "library/ui/MotorQt.h"
#include "library/ui/VideoView.h"
#include "library/ui/ZvukView.h"
#include "platform/media/CteckaZvuku.h"
#include "platform/sys/Proces.h"
#include "support/DocasnyDomov.h"
#include "support/FakeService.h"
#include "support/MediaFixtury.h"
#include "support/QtAplikaceTestu.h"
#include "support/Signal.h"
#include "video/ZvukVidea.h"

TYRKA_QT_APLIKACE_TESTU("library_pulse_test");

namespace tyrka {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::zpracujDokud;
using test::zpracujPo;

// What the default output plays, recorded from its monitor into a WAV file until zastav().
class ZaznamVystupu final {
 public:
  explicit ZaznamVystupu(fs::path soubor) : soubor_(std::move(soubor)) {
    vlakno_ = std::jthread([this](std::stop_token stop) {
      sys::Prikaz p;
      p.argumenty = {"parecord", "--device=@DEFAULT_MONITOR@", "--rate=48000", "--channels=1",
                     "--format=float32le", "--file-format=wav", soubor_.string()};
      p.limit = 60s;
      sys::spust(p, stop);
    });
  }
  ~ZaznamVystupu() { zastav(); }
  // Stops recording and returns the samples (48 kHz mono).
  std::vector<float> zastav() {
    vlakno_.request_stop();
    if (vlakno_.joinable()) vlakno_.join();
    std::error_code ec;
    if (!fs::exists(soubor_, ec)) return {};
    media::VolbyCteniZvuku v;
    v.frekvence_hz = 48000;
    v.kanaly = 1;
    try {
      return media::nactiZvuk(soubor_, v);
    } catch (const std::exception&) {
      return {};
    }
  }

 private:
  fs::path soubor_;
  std::jthread vlakno_;
};

// The frequency of the last `delka_s` seconds of a recording (its last 0.1 s left out), from the parts that have
// sound: a sound server starved on a busy machine leaves holes of silence in what its monitor records, and a
// count of sign changes over the whole stretch read a 440 Hz tone with such holes as 337 Hz.
double frekvenceKonce(const std::vector<float>& x, double delka_s) {
  const double konec = static_cast<double>(x.size()) / 48000 - 0.1;
  return test::zvucneUseky(x, std::max(0.0, konec - delka_s), konec, 0.02).frekvence;
}

QMediaPlayer& mediaPlayer(ZvukPrehravac& p) { return dynamic_cast<MotorQt&>(p.motor()).player(); }

bool hrajePolozku(ZvukPrehravac& p) {
  const fs::path zdroj = mediaPlayer(p).source().toLocalFile().toStdString();
  return !zdroj.empty() && zdroj.parent_path() == ZvukVidea::slozkaPolozek();
}

OkoliPrehravace okoliSeZvukem() {
  OkoliPrehravace o;
  o.polozka = [](const fs::path& video, const fs::path& zvuk, std::stop_token stop) {
    return ZvukVidea::polozka(video, zvuk, stop);
  };
  o.odstranPolozku = [](const fs::path& polozka) { ZvukVidea::odstranPolozku(polozka); };
  return o;
}

QUrl url(const fs::path& p) { return QUrl::fromLocalFile(QString::fromStdString(p.string())); }

class PrehravacPulseTest : public test::DocasnyDomovFixture {};

TEST_F(PrehravacPulseTest, SchuzkaHrajeACasBezi) {
  const auto audio = test::udelejTon(domov.cesta(), "smichano.m4a", {.delka_s = 6, .kodek = "aac"});
  ZvukView pane({}, url(audio), 0, StavCisteni::vycisteno);
  pane.resize(600, 64);
  pane.show();
  auto& p = *pane.prehravac();
  ASSERT_TRUE(zpracujDokud([&] { return p.delka() > 0; }, 30s)) << "the length never came";
  EXPECT_NEAR(p.delka(), 6, 0.2);
  const auto wav = domov.cesta() / "vystup.wav";
  ZaznamVystupu zaznam(wav);
  p.prepni();
  EXPECT_TRUE(p.hraje());
  ASSERT_TRUE(zpracujDokud([&] { return p.cas() >= 1.5; }, 30s)) << "the time stood at " << p.cas();
  EXPECT_TRUE(p.hraje());
  // A loaded sound server starts the recording of its output late: wait until it holds half a second (float
  // samples after a header of a hundred bytes or less), while the six-second file still plays.
  EXPECT_TRUE(zpracujDokud(
      [&] {
        std::error_code ec;
        const auto n = fs::file_size(wav, ec);
        return !ec && n >= 100 + 48000 * 4 / 2;
      },
      30s));
  const auto x = zaznam.zastav();
  // Which file plays: 440 Hz here, over whatever of the recording has sound; the margin tells the files apart
  // rather than measuring the tone.
  const auto zvuk = test::zvucneUseky(x, 0, static_cast<double>(x.size()) / 48000, 0.02);
  EXPECT_GT(zvuk.podil * static_cast<double>(x.size()) / 48000, 0.2) << "seconds with sound";
  EXPECT_NEAR(zvuk.frekvence, 440, 100);
  p.prepni();
  EXPECT_FALSE(p.hraje());
}

struct Video {
  fs::path film, zvuk;
};

Video video440s1kHz(const fs::path& slozka) {
  Video v;
  v.film = test::udelejVideo(slozka, "2025-03-01_10-00-00.mov", {.delka_s = 8, .ton_hz = 440});
  const auto ton = test::udelejTon(slozka, "ton.m4a", {.frekvence_hz = 1000, .delka_s = 8, .kodek = "aac"});
  v.zvuk = ZvukVidea::soubor(v.film);
  fs::rename(ton, v.zvuk);
  return v;
}

TEST_F(PrehravacPulseTest, VymenaZvukuZa2SBehemHrani) {
  const auto v = video440s1kHz(domov.cesta());
  VideoView pane(okoliSeZvukem(), url(v.film), std::nullopt, StavCisteni::cisti);
  pane.resize(640, 414);
  pane.show();
  auto& p = *pane.prehravac();
  ASSERT_TRUE(zpracujDokud([&] { return p.delka() > 0; }, 30s)) << "the length never came";

  auto pred = std::make_unique<ZaznamVystupu>(domov.cesta() / "pred.wav");
  p.prepni();
  ASSERT_TRUE(zpracujDokud([&] { return p.cas() >= 2.0; }, 30s)) << "the time stood at " << p.cas();
  const auto x440 = pred->zastav();
  ASSERT_GT(x440.size(), 48000u / 4);
  EXPECT_NEAR(frekvenceKonce(x440, 0.2), 440, 100) << "the movie's own sound before the switch";

  const auto zacatek = std::chrono::steady_clock::now();
  pane.nastavZvuk(v.zvuk);
  ASSERT_TRUE(zpracujDokud([&] { return hrajePolozku(p) && p.motor().rychlost() != 0; }, 30s));
  zpracujPo(300ms);
  const double uplynulo = std::chrono::duration<double>(std::chrono::steady_clock::now() - zacatek).count();
  p.aktualizuj();
  EXPECT_GE(p.cas(), 2.0 - 0.3) << "it goes on from where it was, not from the start";
  EXPECT_LE(p.cas(), 2.0 + uplynulo + 0.3);
  EXPECT_TRUE(p.hraje());

  ZaznamVystupu po(domov.cesta() / "po.wav");
  const double od = p.cas();
  ASSERT_TRUE(zpracujDokud([&] { return p.cas() >= od + 2.0; }, 30s));
  const auto x1k = po.zastav();
  ASSERT_GT(x1k.size(), 48000u * 3 / 10);
  EXPECT_NEAR(frekvenceKonce(x1k, 0.25), 1000, 200) << "the levelled side file's sound after the switch";
  EXPECT_NEAR(p.delka(), 8, 0.3);

  // The same side file again changes nothing.
  const auto zdroj = mediaPlayer(p).source();
  pane.nastavZvuk(v.zvuk);
  zpracujPo(300ms);
  EXPECT_EQ(mediaPlayer(p).source(), zdroj);
}

TEST_F(PrehravacPulseTest, VymenaZvukuVPauzeZustanePozastavena) {
  const auto v = video440s1kHz(domov.cesta());
  VideoView pane(okoliSeZvukem(), url(v.film), std::nullopt, std::nullopt);
  pane.resize(640, 414);
  pane.show();
  auto& p = *pane.prehravac();
  ASSERT_TRUE(zpracujDokud([&] { return p.delka() > 0; }, 30s)) << "the length never came";
  p.skoc(2.0);
  zpracujPo(500ms);
  pane.nastavZvuk(v.zvuk);
  ASSERT_TRUE(zpracujDokud([&] { return hrajePolozku(p); }, 30s));
  // Loaded, sought and standing: the position holds for a while.
  ASSERT_TRUE(zpracujDokud([&] { return std::fabs(p.motor().cas_s() - 2.0) <= 0.3; }, 30s))
      << "position " << p.motor().cas_s();
  zpracujPo(1000ms);
  p.aktualizuj();
  EXPECT_FALSE(p.hraje());
  EXPECT_NEAR(p.cas(), 2.0, 0.3);
  EXPECT_NE(mediaPlayer(p).playbackState(), QMediaPlayer::PlayingState);
}

TEST_F(PrehravacPulseTest, VideoJenSOdkazemHrajePresHttp) {
  test::FakeService sluzba;
  const auto film = test::udelejVideo(domov.cesta(), "ukazka.mp4", {.delka_s = 5});
  std::string data;
  {
    std::ifstream f(film, std::ios::binary);
    data.assign(std::istreambuf_iterator<char>(f), {});
  }
  // The body, or the byte range asked for ("bytes=a-" or "bytes=a-b").
  sluzba.nastav("GET", "/video/ukazka.mp4", [data](const test::ZaznamPozadavku& z) {
    test::OdpovedSluzby o;
    o.typ = "video/mp4";
    o.hlavicky.push_back({"Accept-Ranges", "bytes"});
    const auto rozsah = z.hlavicka("Range");
    std::size_t a = 0, b = data.size() - 1;
    if (rozsah && rozsah->rfind("bytes=", 0) == 0) {
      const std::string r = rozsah->substr(6);
      const auto pomlcka = r.find('-');
      a = std::stoull(r.substr(0, pomlcka));
      if (pomlcka + 1 < r.size()) b = std::min(b, static_cast<std::size_t>(std::stoull(r.substr(pomlcka + 1))));
      if (a >= data.size()) return test::OdpovedSluzby{.stav = 416};
      o.stav = 206;
      o.hlavicky.push_back(
          {"Content-Range", "bytes " + std::to_string(a) + "-" + std::to_string(b) + "/" + std::to_string(data.size())});
    }
    o.telo = data.substr(a, b - a + 1);
    return o;
  });
  const QUrl adresa(QString::fromStdString(sluzba.adresa() + "/video/ukazka.mp4"));
  VideoView pane({}, adresa, std::nullopt, std::nullopt);
  pane.resize(640, 414);
  pane.show();
  auto& p = *pane.prehravac();
  ASSERT_TRUE(zpracujDokud([&] { return p.delka() > 0; }, 30s)) << "the length never came";
  EXPECT_NEAR(p.delka(), 5, 0.3);
  p.prepni();
  ASSERT_TRUE(zpracujDokud([&] { return p.cas() >= 1.0; }, 30s)) << "the time stood at " << p.cas();
  EXPECT_TRUE(p.hraje());
  EXPECT_GE(sluzba.pocet("/video/ukazka.mp4"), 1u);
  EXPECT_FALSE(p.vlna());
}

}  // namespace
}  // namespace tyrka
