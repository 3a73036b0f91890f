// The player on the test sound server through Qt Multimedia: a meeting's audio plays and its time advances; a
// screen video whose own sound is 440 Hz switches to its 1 kHz levelled side file at 2 s, heard on the default
// output's monitor, going on from 2 s while it played and staying paused while it was paused; a video known only by
// its link plays over http from the fake service; a screen video whose tone tells the time is heard from its first
// second on when played to the end and again, also after a meeting played first.

#include <gtest/gtest.h>

#include <QMediaPlayer>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <mutex>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <thread>

#include "library/ZvukPrehravac.h"
#include "library/ui/MotorQt.h"
#include "library/ui/ObrazVidea.h"
#include "library/ui/VideoView.h"
#include "library/ui/ZvukView.h"
#include "platform/media/CteckaZvuku.h"
#include "platform/sys/Proces.h"
#include "support/DocasnyDomov.h"
#include "support/FakeService.h"
#include "support/MediaFixtury.h"
#include "support/Prikaz.h"
#include "support/QtAplikaceTestu.h"
#include "support/Signal.h"
#include "video/ZvukVidea.h"

TYRKA_QT_APLIKACE_TESTU("library_pulse_test");

namespace tyrka {
namespace {

// The sound server's client libraries that Qt Multimedia and GStreamer load are torn down by static destruction
// after the last test, and libpulse sometimes aborts there ("io_events_please_scan"), failing a run whose tests all
// passed. The process ends right after the tests instead, with their result.
class KonecBezUklidu final : public ::testing::Environment {
 public:
  void TearDown() override {
    std::fflush(nullptr);
    std::cout.flush();
    std::_Exit(::testing::UnitTest::GetInstance()->Passed() ? 0 : 1);
  }
};
[[maybe_unused]] const auto* const konecBezUklidu = ::testing::AddGlobalTestEnvironment(new KonecBezUklidu);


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
      // A short latency: parecord otherwise asks for the server's whole buffer (about two seconds) at a time, and
      // what was played in the last stretch before the stop never reaches the file.
      p.argumenty = {"parecord", "--device=@DEFAULT_MONITOR@", "--latency-msec=50", "--rate=48000", "--channels=1",
                     "--format=float32le", "--file-format=wav", soubor_.string()};
      p.limit = 60s;
      sys::spust(p, stop);
    });
  }
  ~ZaznamVystupu() { zastav(); }
  // Whether the recording holds at least `sekund` (float samples after a header of a hundred bytes or less): a
  // loaded sound server starts recording its output late, and a play started before it would be heard only in part.
  bool drzi(double sekund) const {
    std::error_code ec;
    const auto n = fs::file_size(soubor_, ec);
    return !ec && n >= 100 + static_cast<std::uintmax_t>(sekund * 48000 * 4);
  }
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
  ASSERT_TRUE(zpracujDokud([&] { return pred->drzi(0.1); }, 30s)) << "the output's recording never started";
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

// A screen video as the recorder writes it: the computer's sound and the microphone as two tracks of the movie
// (here the computer was silent and the microphone says 440 Hz), and its levelled side file (1 kHz).
Video videoSeDvemaStopami(const fs::path& slozka, double delka_s = 6) {
  Video v;
  v.film = slozka / "2025-03-01_11-00-00.mov";
  const std::string d = std::to_string(delka_s);
  test::spustPrikaz({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                     "testsrc=size=320x240:rate=30:duration=" + d, "-f", "lavfi", "-i",
                     "anullsrc=r=48000:cl=mono:d=" + d, "-f", "lavfi", "-i",
                     "sine=frequency=440:sample_rate=48000:duration=" + d, "-map", "0:v", "-map", "1:a", "-map", "2:a",
                     "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-t", d,
                     v.film.string()});
  const auto ton =
      test::udelejTon(slozka, "ton1k.m4a", {.frekvence_hz = 1000, .delka_s = delka_s, .kodek = "aac"});
  v.zvuk = ZvukVidea::soubor(v.film);
  fs::rename(ton, v.zvuk);
  return v;
}

// The switch to the side file's sound held back until the test lets it go, as a long movie's copy takes time.
struct ZadrzenaVymena {
  std::mutex m;
  std::condition_variable_any cv;
  bool pusteno = false;
  void pust() {
    {
      std::lock_guard l(m);
      pusteno = true;
    }
    cv.notify_all();
  }
  OkoliPrehravace okoli() {
    OkoliPrehravace o = okoliSeZvukem();
    o.polozka = [this, udelej = o.polozka](const fs::path& video, const fs::path& zvuk, std::stop_token stop) {
      {
        std::unique_lock l(m);
        cv.wait(l, stop, [this] { return pusteno; });
      }
      return udelej(video, zvuk, stop);
    };
    return o;
  }
};

// How much of a recording has the side file's sound, in seconds, and its frequency.
test::ZvucneUseky zvuk(const std::vector<float>& x) {
  return test::zvucneUseky(x, 0, static_cast<double>(x.size()) / 48000, 0.02);
}

double sekundy(const std::vector<float>& x, const test::ZvucneUseky& z) {
  return z.podil * static_cast<double>(x.size()) / 48000;
}

// Play pressed before the switch to the levelled sound is ready: the movie alone would play only its first
// track (the silent computer sound), so the start waits, shown as playing, and the sound is there from 0:00;
// a second play from the start has it too.
TEST_F(PrehravacPulseTest, VideoSeZvukemOdNulyPriKazdemPrehrani) {
  const auto v = videoSeDvemaStopami(domov.cesta());
  ZadrzenaVymena vymena;
  VideoView pane(vymena.okoli(), url(v.film), v.zvuk, StavCisteni::vycisteno);
  pane.resize(640, 414);
  pane.show();
  auto& p = *pane.prehravac();
  ASSERT_TRUE(zpracujDokud([&] { return p.delka() > 0; }, 30s)) << "the length never came";

  p.prepni();
  EXPECT_TRUE(p.hraje()) << "the button shows the start was taken";
  zpracujPo(1000ms);
  p.aktualizuj();
  EXPECT_TRUE(p.hraje());
  EXPECT_EQ(p.motor().rychlost(), 0.0f) << "nothing plays the movie's first track alone";
  EXPECT_LT(p.cas(), 0.1);

  auto prvni = std::make_unique<ZaznamVystupu>(domov.cesta() / "prvni.wav");
  ASSERT_TRUE(zpracujDokud([&] { return prvni->drzi(0.1); }, 30s)) << "the output's recording never started";
  vymena.pust();
  ASSERT_TRUE(zpracujDokud([&] { return hrajePolozku(p) && p.motor().rychlost() != 0; }, 30s));
  EXPECT_LT(p.motor().cas_s(), 0.5) << "it starts from the beginning, not where the silent track got to";
  ASSERT_TRUE(zpracujDokud([&] { return p.cas() >= 2.5; }, 30s)) << "the time stood at " << p.cas();
  const auto x1 = prvni->zastav();
  const auto z1 = zvuk(x1);
  EXPECT_GT(sekundy(x1, z1), 1.0) << "seconds with sound of the first play";
  EXPECT_NEAR(z1.frekvence, 1000, 200);

  p.prepni();
  EXPECT_FALSE(p.hraje());
  p.skoc(0);
  zpracujPo(500ms);
  ZaznamVystupu druhy(domov.cesta() / "druhy.wav");
  ASSERT_TRUE(zpracujDokud([&] { return druhy.drzi(0.1); }, 30s)) << "the output's recording never started";
  p.prepni();
  ASSERT_TRUE(zpracujDokud([&] { return p.cas() >= 2.5; }, 30s)) << "the time stood at " << p.cas();
  const auto x2 = druhy.zastav();
  const auto z2 = zvuk(x2);
  EXPECT_GT(sekundy(x2, z2), 1.0) << "seconds with sound of the second play";
  EXPECT_NEAR(z2.frekvence, 1000, 200);
}

// A pause pressed while the start waits for the switch wins: the switch done, the video stands.
TEST_F(PrehravacPulseTest, PauzaBehemCekaniNaZvukVyhraje) {
  const auto v = videoSeDvemaStopami(domov.cesta(), 4);
  ZadrzenaVymena vymena;
  VideoView pane(vymena.okoli(), url(v.film), v.zvuk, std::nullopt);
  pane.resize(640, 414);
  pane.show();
  auto& p = *pane.prehravac();
  ASSERT_TRUE(zpracujDokud([&] { return p.delka() > 0; }, 30s));
  p.prepni();
  p.prepni();
  EXPECT_FALSE(p.hraje());
  vymena.pust();
  ASSERT_TRUE(zpracujDokud([&] { return hrajePolozku(p); }, 30s));
  zpracujPo(1000ms);
  p.aktualizuj();
  EXPECT_FALSE(p.hraje());
  EXPECT_EQ(p.motor().rychlost(), 0.0f);
}

// A meeting played first, then a screen video played, full-window and back: the video's sound is heard on
// every play.
TEST_F(PrehravacPulseTest, VideoPoSchuzceACeleObrazovceMaZvuk) {
  const auto audio = test::udelejTon(domov.cesta(), "smichano.m4a", {.delka_s = 4, .kodek = "aac"});
  {
    ZvukView schuzka({}, url(audio), 0, StavCisteni::vycisteno);
    schuzka.resize(600, 64);
    schuzka.show();
    auto& p = *schuzka.prehravac();
    ASSERT_TRUE(zpracujDokud([&] { return p.delka() > 0; }, 30s));
    p.prepni();
    ASSERT_TRUE(zpracujDokud([&] { return p.cas() >= 1.0; }, 30s));
    p.prepni();
  }
  const auto v = videoSeDvemaStopami(domov.cesta());
  for (int kolo = 0; kolo < 2; ++kolo) {
    VideoView pane(okoliSeZvukem(), url(v.film), v.zvuk, StavCisteni::vycisteno);
    pane.resize(640, 414);
    pane.show();
    auto& p = *pane.prehravac();
    ASSERT_TRUE(zpracujDokud([&] { return p.delka() > 0; }, 30s));
    // The second round plays on the full-window surface, over the same player.
    std::unique_ptr<ObrazVidea> velke;
    if (kolo == 1) {
      velke = std::make_unique<ObrazVidea>(pane.prehravac());
      velke->resize(800, 600);
      velke->show();
    }
    ZaznamVystupu zaznam(domov.cesta() / ("kolo" + std::to_string(kolo) + ".wav"));
    ASSERT_TRUE(zpracujDokud([&] { return zaznam.drzi(0.1); }, 30s)) << "the output's recording never started";
    p.prepni();
    // Whether each play is heard at all (the fault left whole plays silent): four of the six seconds played.
    ASSERT_TRUE(zpracujDokud([&] { return p.cas() >= 4.0; }, 30s)) << "the time stood at " << p.cas();
    const auto x = zaznam.zastav();
    const auto z = zvuk(x);
    EXPECT_GT(sekundy(x, z), 1.0) << "round " << kolo;
    EXPECT_NEAR(z.frekvence, 1000, 200) << "round " << kolo;
    p.prepni();
  }
}

// A tone that tells the time of the file it plays from: 500 Hz in its first second, 250 Hz higher in every next one
// (six seconds: up to 1750 Hz), as a mono AAC file made with ffmpeg.
constexpr double kTonZacatku_hz = 500, kTonKrok_hz = 250;
constexpr int kSekundCasovehoTonu = 6;

std::string vyrazCasovehoTonu() {
  return "0.5*sin(2*PI*(" + std::to_string(static_cast<int>(kTonZacatku_hz)) + "+" +
         std::to_string(static_cast<int>(kTonKrok_hz)) + "*floor(t))*t)";
}

fs::path udelejCasovyTon(const fs::path& slozka, const std::string& nazev) {
  const auto cil = slozka / nazev;
  test::spustPrikaz({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                     "aevalsrc=exprs='" + vyrazCasovehoTonu() + "':s=48000:d=" + std::to_string(kSekundCasovehoTonu),
                     "-c:a", "aac", "-b:a", "128k", cil.string()});
  return cil;
}

// A screen video whose sound tells the time: with `sVedlejsim` as the recorder writes it (a silent computer
// sound first, the microphone with the timed tone second) beside its levelled side file (the timed tone), else
// a movie whose only sound track is the timed tone.
Video videoSCasovymTonem(const fs::path& slozka, bool sVedlejsim) {
  Video v;
  v.film = slozka / "2025-03-01_12-00-00.mov";
  const std::string d = std::to_string(kSekundCasovehoTonu);
  std::vector<std::string> a = {"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                "testsrc=size=320x240:rate=30:duration=" + d};
  if (sVedlejsim) a.insert(a.end(), {"-f", "lavfi", "-i", "anullsrc=r=48000:cl=mono:d=" + d});
  a.insert(a.end(), {"-f", "lavfi", "-i", "aevalsrc=exprs='" + vyrazCasovehoTonu() + "':s=48000:d=" + d, "-map",
                     "0:v", "-map", "1:a"});
  if (sVedlejsim) a.insert(a.end(), {"-map", "2:a"});
  a.insert(a.end(), {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-t", d,
                     v.film.string()});
  test::spustPrikaz(a);
  if (sVedlejsim) {
    v.zvuk = ZvukVidea::soubor(v.film);
    fs::rename(udelejCasovyTon(slozka, "casovy-ton.m4a"), v.zvuk);
  }
  return v;
}

// What a recording of the output heard of the timed tone, in 50 ms windows that have sound: how long each second
// of the file was heard, which second was heard first and when (seconds after `od_s` in the recording), and how
// long it went silent between the first and the last sound heard. The first second heard is the first one heard
// for 0.15 s on end: a play that starts after a seek may let a window of what stood there before through.
struct SlysenyCas {
  std::vector<double> sekund = std::vector<double>(kSekundCasovehoTonu, 0.0);
  int prvni = -1;
  double nastup_s = -1;
  double ticho_s = 0;
};

SlysenyCas coBylaSlyset(const std::vector<float>& x, double od_s) {
  SlysenyCas s;
  constexpr double okno = 0.05;
  const double konec = static_cast<double>(x.size()) / 48000;
  double tichoOdPosledniho = 0;
  int rada = -1, oken = 0;  // the second of the file the last windows heard, and how many on end
  double zacatekRady = 0;
  for (double t = std::max(0.0, od_s); t + okno <= konec; t += okno) {
    if (test::rmsUseku(x, t, t + okno) <= 0.02) {
      if (s.prvni >= 0) tichoOdPosledniho += okno;
      rada = -1;
      continue;
    }
    s.ticho_s += tichoOdPosledniho;
    tichoOdPosledniho = 0;
    const double f = test::frekvenceUseku(x, t, t + okno);
    const int k = static_cast<int>(std::lround((f - kTonZacatku_hz) / kTonKrok_hz));
    // A window across the change of two seconds reads between their tones and counts for neither.
    if (k < 0 || k >= kSekundCasovehoTonu || std::fabs(f - (kTonZacatku_hz + kTonKrok_hz * k)) > 60) continue;
    s.sekund[static_cast<size_t>(k)] += okno;
    if (k != rada) {
      rada = k;
      zacatekRady = t;
      oken = 0;
    }
    if (++oken == 3 && s.prvni < 0) {
      s.prvni = k;
      s.nastup_s = zacatekRady - od_s;
    }
  }
  return s;
}

std::string popis(const SlysenyCas& s) {
  char t[256];
  std::snprintf(t, sizeof t, "first heard second %d, %.2f s after the start; heard per second of the file:", s.prvni,
                s.nastup_s);
  std::string text = t;
  for (double d : s.sekund) {
    std::snprintf(t, sizeof t, " %.2f", d);
    text += t;
  }
  std::snprintf(t, sizeof t, "; silent in between %.2f s", s.ticho_s);
  return text + t;
}

// The media system's own state, for a play that stands.
std::string stavMedia(ZvukPrehravac& p) {
  const auto& m = mediaPlayer(p);
  return "media player state " + std::to_string(static_cast<int>(m.playbackState())) + ", status " +
         std::to_string(static_cast<int>(m.mediaStatus())) + ", position " + std::to_string(m.position()) + " ms";
}

// Seconds the recording holds so far (float samples after a WAV header of about 44 bytes).
double drziSekund(const fs::path& wav) {
  std::error_code ec;
  const auto n = fs::file_size(wav, ec);
  return ec || n < 44 ? 0.0 : static_cast<double>(n - 44) / (48000.0 * 4);
}

struct PrehraniVidea {
  const char* nazev;
  bool sVedlejsim;     // the levelled side file is ready when the pane opens
  bool schuzkaPredtim;  // a meeting played (and its pane closed) before the video
};

class VideoOdNuly : public test::DocasnyDomovFixture, public ::testing::WithParamInterface<PrehraniVidea> {};

// A screen video played to its end and once more (the play button starts it again from 0:00): both plays are heard
// from the file's first second on, every one of its first four seconds for most of its length. A fixed delay of the
// output before the first sound is allowed; the first thing heard must still be the file's start.
TEST_P(VideoOdNuly, ZvukOdNulyPriKazdemPrehrani) {
  const auto& c = GetParam();
  if (c.schuzkaPredtim) {
    const auto audio = test::udelejTon(domov.cesta(), "smichano.m4a", {.delka_s = 4, .kodek = "aac"});
    ZvukView schuzka({}, url(audio), 0, StavCisteni::vycisteno);
    schuzka.resize(600, 64);
    schuzka.show();
    auto& p = *schuzka.prehravac();
    ASSERT_TRUE(zpracujDokud([&] { return p.delka() > 0; }, 30s));
    p.prepni();
    ASSERT_TRUE(zpracujDokud([&] { return p.cas() >= 1.0; }, 30s));
    p.prepni();
  }
  const auto v = videoSCasovymTonem(domov.cesta(), c.sVedlejsim);
  VideoView pane(okoliSeZvukem(), url(v.film), c.sVedlejsim ? std::optional(v.zvuk) : std::nullopt,
                 StavCisteni::vycisteno);
  pane.resize(640, 414);
  pane.show();
  auto& p = *pane.prehravac();
  ASSERT_TRUE(zpracujDokud([&] { return p.delka() > 0; }, 30s)) << "the length never came";
  for (int kolo = 0; kolo < 2; ++kolo) {
    const auto wav = domov.cesta() / ("prehrani" + std::to_string(kolo) + ".wav");
    ZaznamVystupu zaznam(wav);
    ASSERT_TRUE(zpracujDokud([&] { return zaznam.drzi(0.2); }, 30s)) << "the output's recording never started";
    const double start = drziSekund(wav);
    p.prepni();
    EXPECT_TRUE(p.hraje());
    // To the end: the player stops there by itself.
    ASSERT_TRUE(zpracujDokud(
        [&] {
          p.aktualizuj();
          return !p.hraje() && p.cas() >= p.delka() - 0.5;
        },
        60s))
        << "play " << kolo << " stood at " << p.cas() << ", " << stavMedia(p);
    // What the output still holds of the last seconds.
    const double doKonce = drziSekund(wav) + 3.0;
    ASSERT_TRUE(zpracujDokud([&] { return drziSekund(wav) >= doKonce; }, 30s));
    const auto x = zaznam.zastav();
    const auto s = coBylaSlyset(x, start);
    std::cout << c.nazev << ", play " << kolo << ": " << popis(s) << "\n";
    EXPECT_EQ(s.prvni, 0) << "play " << kolo << ": " << popis(s);
    for (int k = 0; k < 4; ++k)
      EXPECT_GT(s.sekund[static_cast<size_t>(k)], 0.5) << "play " << kolo << ", second " << k << ": " << popis(s);
  }
}

INSTANTIATE_TEST_SUITE_P(Prehrani, VideoOdNuly,
                         ::testing::Values(PrehraniVidea{"VlastniZvuk", false, false},
                                           PrehraniVidea{"VyrovnanyZvuk", true, false},
                                           PrehraniVidea{"PoSchuzce", true, true}),
                         [](const auto& i) { return std::string(i.param.nazev); });

// A seek made while paused and a pause in the middle keep the sound: the play after the seek to 2 s is heard from the
// file's third second, and the play after a pause from where it stood.
TEST_F(PrehravacPulseTest, SkokVPauzeAPauzaZvukDrzi) {
  const auto v = videoSCasovymTonem(domov.cesta(), false);
  VideoView pane(okoliSeZvukem(), url(v.film), std::nullopt, std::nullopt);
  pane.resize(640, 414);
  pane.show();
  auto& p = *pane.prehravac();
  ASSERT_TRUE(zpracujDokud([&] { return p.delka() > 0; }, 30s)) << "the length never came";
  p.skoc(2.0);
  zpracujPo(500ms);

  const auto wav1 = domov.cesta() / "po-skoku.wav";
  auto zaznam = std::make_unique<ZaznamVystupu>(wav1);
  ASSERT_TRUE(zpracujDokud([&] { return zaznam->drzi(0.2); }, 30s)) << "the output's recording never started";
  double start = drziSekund(wav1);
  p.prepni();
  ASSERT_TRUE(zpracujDokud([&] { return p.cas() >= 3.7; }, 30s)) << "the time stood at " << p.cas();
  p.prepni();
  EXPECT_FALSE(p.hraje());
  double doKonce = drziSekund(wav1) + 3.0;
  ASSERT_TRUE(zpracujDokud([&] { return drziSekund(wav1) >= doKonce; }, 30s));
  auto s = coBylaSlyset(zaznam->zastav(), start);
  std::cout << "after the seek in pause: " << popis(s) << "\n";
  EXPECT_EQ(s.prvni, 2) << popis(s);
  EXPECT_LT(s.sekund[0] + s.sekund[1], 0.2) << "nothing from before the seek: " << popis(s);
  EXPECT_GT(s.sekund[2], 0.5) << popis(s);
  EXPECT_GT(s.sekund[3], 0.5) << popis(s);
  const double stala = p.cas();
  EXPECT_GE(stala, 3.5);

  const auto wav2 = domov.cesta() / "po-pauze.wav";
  zaznam = std::make_unique<ZaznamVystupu>(wav2);
  ASSERT_TRUE(zpracujDokud([&] { return zaznam->drzi(0.2); }, 30s)) << "the output's recording never started";
  start = drziSekund(wav2);
  p.prepni();
  ASSERT_TRUE(zpracujDokud(
      [&] {
        p.aktualizuj();
        return !p.hraje() && p.cas() >= p.delka() - 0.5;
      },
      60s))
      << "the play stood at " << p.cas() << ", " << stavMedia(p);
  doKonce = drziSekund(wav2) + 3.0;
  ASSERT_TRUE(zpracujDokud([&] { return drziSekund(wav2) >= doKonce; }, 30s));
  s = coBylaSlyset(zaznam->zastav(), start);
  std::cout << "after the pause at " << stala << " s: " << popis(s) << "\n";
  // The position shown may trail what was heard by a moment: at a pause just before a new second, that one.
  EXPECT_GE(s.prvni, static_cast<int>(stala)) << popis(s);
  EXPECT_LE(s.prvni, static_cast<int>(stala + 0.3)) << popis(s);
  EXPECT_LT(s.sekund[0] + s.sekund[1] + s.sekund[2], 0.2) << "not again from the start: " << popis(s);
  EXPECT_GT(s.sekund[5], 0.5) << popis(s);
}

// A file that stood paused for a long while after a seek (as a user reads before pressing play) starts where it stood
// without standing that long first: its sound output's clock does not count the wait (it did, and the position and
// the sound stood for the whole wait) before the sought second is heard.
TEST_F(PrehravacPulseTest, DlouhoStalaPoSkokuHrajeHned) {
  constexpr auto kCekani = 20s;
  const auto v = videoSCasovymTonem(domov.cesta(), false);
  VideoView pane(okoliSeZvukem(), url(v.film), std::nullopt, std::nullopt);
  pane.resize(640, 414);
  pane.show();
  auto& p = *pane.prehravac();
  ASSERT_TRUE(zpracujDokud([&] { return p.delka() > 0; }, 30s)) << "the length never came";
  p.skoc(1.0);
  zpracujPo(kCekani);

  const auto wav = domov.cesta() / "po-cekani.wav";
  ZaznamVystupu zaznam(wav);
  ASSERT_TRUE(zpracujDokud([&] { return zaznam.drzi(0.2); }, 30s)) << "the output's recording never started";
  const double start = drziSekund(wav);
  p.prepni();
  ASSERT_TRUE(zpracujDokud([&] { return p.cas() >= 2.7; }, 30s)) << "the time stood at " << p.cas();
  p.prepni();
  const double doKonce = drziSekund(wav) + 3.0;
  ASSERT_TRUE(zpracujDokud([&] { return drziSekund(wav) >= doKonce; }, 30s));
  const auto s = coBylaSlyset(zaznam.zastav(), start);
  std::cout << "after " << std::chrono::duration<double>(kCekani).count() << " s paused at 1 s: " << popis(s) << "\n";
  EXPECT_EQ(s.prvni, 1) << popis(s);
  EXPECT_GT(s.sekund[1], 0.5) << popis(s);
  // Short of the wait: a delay of the output (loading again, a starved sound server: up to about 10 s on a busy
  // 2-core machine) is allowed, standing for the whole wait is not.
  EXPECT_LT(s.nastup_s, std::chrono::duration<double>(kCekani).count() * 3 / 4) << popis(s);
}

// After the end, a seek in pause and a play: the player stands at the place sought at once and is heard from there
// (the file loaded again after its end plays from that place, not from its start or its end).
TEST_F(PrehravacPulseTest, SkokPoKonciHrajeOdtamtud) {
  const auto v = videoSCasovymTonem(domov.cesta(), false);
  VideoView pane(okoliSeZvukem(), url(v.film), std::nullopt, std::nullopt);
  pane.resize(640, 414);
  pane.show();
  auto& p = *pane.prehravac();
  ASSERT_TRUE(zpracujDokud([&] { return p.delka() > 0; }, 30s)) << "the length never came";
  p.skoc(p.delka() - 1.0);
  zpracujPo(500ms);
  p.prepni();
  ASSERT_TRUE(zpracujDokud(
      [&] {
        p.aktualizuj();
        return !p.hraje() && p.cas() >= p.delka() - 0.5;
      },
      60s))
      << "the first play stood at " << p.cas() << ", " << stavMedia(p);

  p.skoc(3.0);
  p.aktualizuj();
  EXPECT_NEAR(p.cas(), 3.0, 0.3) << "it stands where it was sent";
  EXPECT_FALSE(p.hraje());
  zpracujPo(500ms);
  p.aktualizuj();
  EXPECT_NEAR(p.cas(), 3.0, 0.3) << "and stays there while paused";

  const auto wav = domov.cesta() / "po-konci.wav";
  ZaznamVystupu zaznam(wav);
  ASSERT_TRUE(zpracujDokud([&] { return zaznam.drzi(0.2); }, 30s)) << "the output's recording never started";
  const double start = drziSekund(wav);
  p.prepni();
  EXPECT_TRUE(p.hraje());
  ASSERT_TRUE(zpracujDokud(
      [&] {
        p.aktualizuj();
        return !p.hraje() && p.cas() >= p.delka() - 0.5;
      },
      60s))
      << "the play after the end stood at " << p.cas() << ", " << stavMedia(p);
  const double doKonce = drziSekund(wav) + 3.0;
  ASSERT_TRUE(zpracujDokud([&] { return drziSekund(wav) >= doKonce; }, 30s));
  const auto s = coBylaSlyset(zaznam.zastav(), start);
  std::cout << "after the end and a seek to 3 s: " << popis(s) << "\n";
  EXPECT_EQ(s.prvni, 3) << popis(s);
  EXPECT_LT(s.sekund[0] + s.sekund[1] + s.sekund[2], 0.2) << "not from the start: " << popis(s);
  EXPECT_GT(s.sekund[3], 0.5) << popis(s);
  EXPECT_GT(s.sekund[4], 0.5) << popis(s);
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
