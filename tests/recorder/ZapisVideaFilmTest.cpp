// The video writer with the real encoders: the movie it writes, the repeater, the time guard, the rescue
// into a new part after a writer failure, and the size the application's watchdogs read.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <regex>
#include <thread>
#include <tuple>

#include "platform/media/CteckaZvuku.h"
#include "platform/media/InfoMedia.h"
#include "platform/sys/Fronta.h"
#include "support/LogZachyt.h"
#include "recorder/ZapisVidea.h"
#include "recorder/ZapisVideaPomoc.h"
#include "support/Cekani.h"
#include "support/DocasnyDomov.h"

namespace tyrka {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Cas = ZapisVidea::Cas;

class ZapisVideaFilm : public test::DocasnyDomovFixture {
 protected:
  sys::Fronta fronta{"cz.zubrovnik.tyrka.audio"};
  std::unique_ptr<ZapisVidea> zv;
  std::atomic<int> selhani{0};
  fs::path film = domov.tmp() / "2026-03-02_14-05-09.mov";

  void vytvor(ZapisVidea::Napojeni n = {}) {
    if (!n.zapisSelhal) n.zapisSelhal = [this] { ++selhani; };
    // Once krm() feeds the writer, its host clock is the time fed so far: what the repeater decides then
    // depends on the samples, not on how fast the machine encodes them.
    if (!n.hodiny) {
      n.hodiny = [this] {
        const int64_t t = krmenoDo_.load();
        return t ? Cas(t) : test::hostTed();
      };
    }
    zv = std::make_unique<ZapisVidea>(fronta, std::move(n));
  }
  void TearDown() override { zv.reset(); }

  // Feeds the writer as the capture stream would, at most in real time: 20 ms sound blocks of the computer
  // sound (stereo 440 Hz) and the microphone (mono 880 Hz at 44.1 kHz), frames of a moving picture at 24 fps.
  // A frame is sent once the encoder has room for it, and the writer's clock is the time fed so far, so a
  // slow encoder delays the feeding instead of losing frames: what is written does not depend on the
  // machine's speed. `poKroku` runs after each step (off the queue) with the seconds fed so far.
  void krm(double sekund, int sirka, int vyska, const std::function<void(double)>& poKroku = {}) {
    const auto start = std::chrono::steady_clock::now();
    const Cas start_cas = std::chrono::duration_cast<Cas>(start.time_since_epoch());
    const int kroku = static_cast<int>(std::lround(sekund / 0.02));
    int n = 0;  // frames of this call
    for (int i = 0; i < kroku; ++i) {
      std::this_thread::sleep_until(start + i * 20ms);
      const Cas t = start_cas + i * 20ms;
      krmenoDo_.store(t.count());
      auto sys = test::tonovyBlok(t, 440, 48000, 2, 0.02);
      auto mik = test::tonovyBlok(t, 880, 44100, 1, 0.02);
      const bool sMikrofonem = i * 0.02 >= mikrofonOd_;
      fronta.async([this, sys = std::move(sys), mik = std::move(mik), sMikrofonem] {
        zv->zvukPocitace(sys);
        if (sMikrofonem) zv->mikrofon(mik);
      });
      while (casSnimku(n) <= i * 0.02) {
        pockejNaMistoProSnimek();
        auto s = test::pohyblivySnimek(sirka, vyska, start_cas + test::sekundy(casSnimku(n)), snimku_);
        fronta.async([this, s = std::move(s)] { zv->snimek(s); });
        ++n;
        ++snimku_;  // the picture keeps moving across calls
      }
      if (poKroku) poKroku(i * 0.02);
    }
    fronta.pockej();
  }
  // Until the writer's picture input takes a frame (or there is no writer to take it yet). Only the
  // encoder empties that queue, so the room found here is still there when the frame arrives.
  void pockejNaMistoProSnimek() {
    fronta.pockej();
    ASSERT_TRUE(test::pockejNa(
        [&] {
          const auto p = zv->prehled();
          return !p.maZapisovac || p.stavZapisovace != 1 || p.videoPripraveno;
        },
        60s));
  }
  int snimku_ = 0;
  // Seconds into a krm() call of its n-th frame: 24 a second unless a test says otherwise.
  std::function<double(int)> casSnimku = [](int n) { return n / 24.0; };
  double mikrofonOd_ = 0;  // seconds into each krm() call before the microphone sends anything
  std::atomic<int64_t> krmenoDo_{0};  // host time fed so far, 0 before the first krm()
};

TEST_F(ZapisVideaFilm, WritesHevcAndTwoAacTracksAtTheFrameSizeReadableWhileItGrows) {
  vytvor();
  zv->zacni(film);
  const fs::path kopie = domov.tmp() / "kopie.mov";
  bool zkopirovano = false;
  krm(5.0, 320, 240, [&](double s) {
    if (s >= 4.5 && !zkopirovano) {
      fs::copy_file(film, kopie);
      zkopirovano = true;
    }
  });
  const auto p = zv->prehled();
  const auto casti = zv->zastav();
  ASSERT_EQ(casti, std::vector<fs::path>{film});
  EXPECT_EQ(p.zahozenoSnimkuCas, 0);
  EXPECT_EQ(p.castiPoSelhani, 0);
  EXPECT_EQ(p.velikostZapisu, std::make_pair(320, 240));

  const auto info = media::zjistiInfo(film, {.projitPakety = true});
  ASSERT_EQ(info.stopy.size(), 3u);
  EXPECT_EQ(info.stopy[0].druh, media::DruhStopy::video);
  EXPECT_EQ(info.stopy[0].kodek, "hevc");
  EXPECT_EQ(info.stopy[0].sirka, 320);
  EXPECT_EQ(info.stopy[0].vyska, 240);
  for (int i : {1, 2}) {
    EXPECT_EQ(info.stopy[i].kodek, "aac");
    EXPECT_EQ(info.stopy[i].frekvence_hz, 48000);
    EXPECT_EQ(info.stopy[i].kanaly, 1);
  }
  ASSERT_TRUE(info.delka_s);
  EXPECT_NEAR(*info.delka_s, 5.0, 0.5);
  ASSERT_TRUE(info.stopy[0].delka_s);
  // Every frame sent was taken (each waited for room in the encoder) and is in the file, none repeated:
  // 24 a second while the picture moves.
  EXPECT_EQ(p.zapsanoSnimku, 120);
  EXPECT_EQ(p.zahozenoSnimkuNepripraven, 0);
  EXPECT_EQ(p.opakovanychSnimku, 0);
  EXPECT_EQ(info.stopy[0].paketu, 120);
  EXPECT_NEAR(info.stopy[0].paketu / *info.stopy[0].delka_s, 24.0, 0.5);
  EXPECT_EQ(p.zahozenoZvuku, 0);

  // Computer sound first, then the microphone, each at the length of the recording. The tone is measured
  // away from the track's start (the sound before the first frame is not written, and the codec's
  // near-silence there crosses zero at random) and its end.
  const auto sys = media::nactiZvuk(film, {.stopa = 0});
  const auto mik = media::nactiZvuk(film, {.stopa = 1});
  auto stred = [](const std::vector<float>& v) {
    return v.size() < 48000 ? v : std::vector<float>(v.begin() + 12000, v.end() - 12000);
  };
  EXPECT_NEAR(test::frekvenceTonu(stred(sys), 48000), 440, 5);
  EXPECT_NEAR(test::frekvenceTonu(stred(mik), 48000), 880, 5);
  EXPECT_NEAR(sys.size() / 48000.0, 5.0, 0.5);
  EXPECT_NEAR(mik.size() / 48000.0, 5.0, 0.5);

  // The copy taken at 4.5 s reads up to its last fragment (a key frame every 2 s cuts one).
  ASSERT_TRUE(zkopirovano);
  const auto infoKopie = media::zjistiInfo(kopie);
  EXPECT_EQ(infoKopie.stopy.size(), 3u);
  EXPECT_GE(infoKopie.delka_s.value_or(0), 1.9);
}

// A busy machine captures few frames: the first key frame comes after the 10-second cut, so the movie's first
// fragment holds 10 s of sound beside a few pictures. Such a movie is read back whole, with each track's tone.
TEST_F(ZapisVideaFilm, AMovieWithFewFramesReadsBackItsWholeSound) {
  vytvor();
  zv->zacni(film);
  casSnimku = [](int n) { return n < 12 ? n / 24.0 : 0.5 + (n - 12) * 0.8; };
  mikrofonOd_ = 1.5;
  krm(11.0, 320, 240);
  ASSERT_EQ(zv->zastav(), std::vector<fs::path>{film});
  const auto info = media::zjistiInfo(film, {.projitPakety = true});
  ASSERT_EQ(info.stopy.size(), 3u);
  for (const auto& [stopa, hz, od] : {std::tuple{0, 440.0, 0.5}, std::tuple{1, 880.0, 2.0}}) {
    SCOPED_TRACE(stopa);
    // Where the sound ends, not where the picture's last frame does.
    EXPECT_NEAR(info.stopy[static_cast<size_t>(stopa) + 1].konec_s.value_or(-1), 11.0, 0.1);
    const auto v = media::nactiZvuk(film, {.stopa = stopa});
    EXPECT_NEAR(v.size() / 48000.0, 11.0, 0.3);
    if (v.size() < 11 * 48000) continue;
    EXPECT_NEAR(test::frekvenceTonu(std::vector<float>(v.begin() + static_cast<std::ptrdiff_t>(od * 48000),
                                                       v.begin() + 10 * 48000),
                                    48000),
                hz, 5);
  }
}

// A microphone that sends nothing, or starts late, holds nothing back: the movie reaches the disk while it is
// recorded with every track in it, and the microphone's sound lies at the time it was taken, silence before.
TEST_F(ZapisVideaFilm, ASilentOrLateMicrophoneHoldsNothingBack) {
  struct Pripad {
    const char* nazev;
    double mikrofonOd;
  };
  for (const Pripad& p : {Pripad{"mikrofon mlčí", 1e9}, Pripad{"mikrofon začne po 3 s", 3.0}}) {
    SCOPED_TRACE(p.nazev);
    vytvor();
    const fs::path f = domov.tmp() / (std::string(p.nazev) + ".mov");
    const fs::path kopie = domov.tmp() / (std::string(p.nazev) + " kopie.mov");
    zv->zacni(f);
    mikrofonOd_ = p.mikrofonOd;
    bool zkopirovano = false;
    krm(6.0, 160, 120, [&](double s) {
      if (s >= 4.5 && !zkopirovano) {
        fs::copy_file(f, kopie);
        zkopirovano = true;
      }
    });
    ASSERT_EQ(zv->zastav(), std::vector<fs::path>{f});

    // The copy taken at 4.5 s holds the fragments cut by the key frames at 0, 2 and 4 s (the silent track
    // is no reason to wait).
    EXPECT_GE(media::delkaSouboru(kopie).value_or(0), 1.9);
    const auto info = media::zjistiInfo(f);
    ASSERT_EQ(info.stopy.size(), 3u);
    const auto mik = media::nactiZvuk(f, {.stopa = 1});
    EXPECT_NEAR(mik.size() / 48000.0, 6.0, 0.3);
    auto usek = [&](double od, double po) {
      return std::vector<float>(mik.begin() + static_cast<std::ptrdiff_t>(std::min(od * 48000, double(mik.size()))),
                                mik.begin() + static_cast<std::ptrdiff_t>(std::min(po * 48000, double(mik.size()))));
    };
    const double ticho = std::min(p.mikrofonOd, 6.0) - 0.3;
    float nejvic = 0;
    for (float x : usek(0.0, ticho)) nejvic = std::max(nejvic, std::fabs(x));
    EXPECT_LT(nejvic, 0.01) << "silence until the microphone starts";
    if (p.mikrofonOd < 6.0) {
      EXPECT_NEAR(test::frekvenceTonu(usek(p.mikrofonOd + 0.3, 5.5), 48000), 880, 5);
    }
    mikrofonOd_ = 0;
  }
}

// The repeater's rules with a clock of the test's choosing: ticks by hand, one frame received and written.
TEST_F(ZapisVideaFilm, RepeaterRulesAsATable) {
  struct Pripad {
    const char* nazev;
    bool ochrana;
    Cas posun;            // pause shift in force (frames and ticks alike)
    Cas prijemPoSnimku;   // when the frame arrived, after its own time
    std::vector<Cas> tiky;  // tick times after the frame's host time
    int opakovanych;
    Cas posledni;         // time of the last written frame after the ticks, after the frame's shifted time
  };
  const Pripad pripady[] = {
      {"po sekundě jednou, pak každou sekundu", true, 0s, 0s, {500ms, 1000ms, 1500ms, 2000ms}, 2, 2000ms},
      {"zadrhnutý kodér: snímek přišel před chvílí", true, 0s, 1200ms, {1500ms}, 0, 0ms},
      {"bez ochrany rozhoduje jen poslední zapsaný", false, 0s, 1200ms, {1500ms}, 1, 1500ms},
      // 0.5 s after the frame (shifted) nothing is due; unshifted the present would be 5.5 s on
      {"po pauze se přítomnost posouvá také", false, 5s, 0s, {500ms, 1000ms}, 1, 1000ms},
  };
  for (const auto& p : pripady) {
    SCOPED_TRACE(p.nazev);
    Cas hodiny{0};
    std::mutex m;
    ZapisVidea::StavPauzy pauza{false, p.posun, Cas{0}};
    vytvor({.pauza = [&] { return pauza; },
            .hodiny = [&] {
              std::lock_guard l(m);
              return hodiny;
            }});
    zv->nastavBezCasovaceOpakovace(true);
    zv->nastavOchranuCasu(p.ochrana);
    zv->zacni(domov.tmp() / (std::string("opakovac-") + std::to_string(&p - pripady) + ".mov"));
    const Cas t = test::hostTed();
    {
      std::lock_guard l(m);
      hodiny = t + p.prijemPoSnimku;
    }
    fronta.sync([&] { zv->snimek(test::pohyblivySnimek(64, 64, t, 0)); });
    for (const Cas tik : p.tiky) {
      fronta.sync([&] { zv->tikOpakovace(t + tik); });
    }
    const auto s = zv->prehled();
    EXPECT_EQ(s.opakovanychSnimku, p.opakovanych);
    EXPECT_EQ(s.zapsanoSnimku, 1 + p.opakovanych);
    ASSERT_TRUE(s.posledniCasSnimku);
    EXPECT_EQ(*s.posledniCasSnimku - (t - p.posun), p.posledni);
    zv->zastav();
    zv.reset();
  }
}

TEST_F(ZapisVideaFilm, TheRepeaterTimerFillsAStillScreen) {
  vytvor();
  zv->zacni(film);
  const Cas t = test::hostTed();
  fronta.sync([&] { zv->snimek(test::pohyblivySnimek(64, 64, t, 0)); });
  EXPECT_TRUE(zv->prehled().opakovacBezi);
  // Ticks every 0.5 s from 1 s on; the first repeat comes once a full second has passed.
  EXPECT_TRUE(test::pockejNa([&] { return zv->prehled().opakovanychSnimku >= 1; }, 5s));
  const auto p = zv->prehled();
  EXPECT_GE(*p.posledniCasSnimku - t, 1s);
  zv->zastav();
  EXPECT_FALSE(zv->prehled().opakovacBezi);
}

TEST_F(ZapisVideaFilm, TheTimeGuardDropsFramesThatGoBackInTime) {
  // Frame times in ms after a start; the guard on drops every frame not later than the last written one.
  const std::vector<int> casy = {0, 40, 40, 20, 80, 80, 60, 120};
  struct Pripad {
    bool ochrana;
    int zahozeno;
    int logovano;
    int castiPoSelhani;
  };
  // Without the guard the writer fails at each repeated time (40, 80) and the recording goes on in a new part.
  for (const Pripad p : {Pripad{true, 4, 3, 0}, Pripad{false, 0, 0, 2}}) {
    SCOPED_TRACE(p.ochrana);
    test::LogZachyt log;
    vytvor();
    zv->nastavOchranuCasu(p.ochrana);
    zv->zacni(domov.tmp() / (p.ochrana ? "s-ochranou.mov" : "bez-ochrany.mov"));
    const Cas t = test::hostTed();
    for (int ms : casy) {
      fronta.sync([&] { zv->snimek(test::pohyblivySnimek(64, 64, t + ms * 1ms, ms)); });
    }
    const auto s = zv->prehled();
    EXPECT_EQ(s.zahozenoSnimkuCas, p.zahozeno);
    EXPECT_EQ(s.castiPoSelhani, p.castiPoSelhani);
    EXPECT_EQ(s.stavZapisovace, 1);  // the guarded writer, or the next part's writer, is writing
    int logovano = 0;
    for (const auto& r : log.radky()) {
      if (r.find("ms starší než poslední zapsaný, zahazuji (jinak by zapisovač selhal)") != std::string::npos) {
        ++logovano;
      }
    }
    EXPECT_EQ(logovano, p.logovano);
    if (p.ochrana) {
      EXPECT_NE(std::find(log.radky().begin(), log.radky().end(),
                          "video: snímek o 20.0 ms starší než poslední zapsaný, zahazuji (jinak by zapisovač selhal)"),
                log.radky().end());
    }
    // The stop reports how many frames the guard dropped in the last part.
    zv->zastav();
    const auto r = log.radky();
    EXPECT_EQ(std::count(r.begin(), r.end(),
                         "video: zahozeno 4 snímků se starším časem (ochrana proti selhání zapisovače)"),
              p.ochrana ? 1 : 0);
    zv.reset();
  }
}

TEST_F(ZapisVideaFilm, AForcedFailureContinuesInTheNextPartAndThePartsHoldTheWholeRecording) {
  test::LogZachyt log;
  vytvor();
  const fs::path cast2 = domov.tmp() / "2026-03-02_14-05-09.cast2.mov";
  { std::ofstream(cast2) << "starý soubor"; }
  zv->zacni(film);
  krm(2.0, 160, 120);
  zv->vynutSelhani();
  krm(2.0, 160, 120);
  ASSERT_TRUE(test::pockejNa([&] { return selhani.load() == 1; }));
  EXPECT_EQ(zv->casti(), std::vector<fs::path>{cast2});
  const auto casti = zv->zastav();
  ASSERT_EQ(casti, (std::vector<fs::path>{film, cast2}));
  EXPECT_EQ(zv->velikostVidea(), 0);

  const std::regex radek(
      "video: zapisovač selhal \\(bez chyby; stav 1, část běží [0-9]+\\.[0-9]{3} s, obraz: poslední [0-9.]+ s, "
      "připraven (ano|ne), zapsáno [0-9]+ \\(opakovaných 0\\), zahozeno kvůli času 0, nepřipraven [0-9]+, "
      "velikost 160x120 \\(zapisovač 160x120\\); zvuk počítače: konec [0-9.]+ s, připraven (ano|ne), formát "
      "48000 Hz, 2 kan., float prokl.; mikrofon: konec [0-9.]+ s, připraven (ano|ne), formát 44100 Hz, 1 kan., "
      "float; zahozeno zvuku [0-9]+; volno na disku [0-9]+ GB\\), pokračuji do nové části");
  int radku = 0;
  for (const auto& r : log.radky()) radku += std::regex_match(r, radek);
  EXPECT_EQ(radku, 1) << (log.radky().empty() ? "" : log.radky().back());

  // Each part is a whole movie; together they hold the recording.
  double celkem = 0;
  for (const auto& c : casti) {
    const auto info = media::zjistiInfo(c);
    EXPECT_EQ(info.stopy.size(), 3u) << c;
    celkem += info.delka_s.value_or(0);
  }
  EXPECT_NEAR(celkem, 4.0, 0.5);
}

TEST_F(ZapisVideaFilm, APartWhoseFirstFrameNeverCameIsNotReturnedAndItsOldNamesakeIsGone) {
  vytvor();
  const fs::path cast2 = domov.tmp() / "2026-03-02_14-05-09.cast2.mov";
  { std::ofstream(cast2) << "starý soubor"; }
  zv->zacni(film);
  const Cas t = test::hostTed();
  fronta.sync([&] { zv->snimek(test::pohyblivySnimek(64, 64, t, 0)); });
  zv->vynutSelhani();
  // Only sound after the failure: the rescue runs, but no frame makes the next part's file.
  fronta.sync([&] { zv->zvukPocitace(test::tonovyBlok(t + 20ms, 440, 48000, 1, 0.02)); });
  EXPECT_EQ(zv->prehled().castiPoSelhani, 1);
  EXPECT_FALSE(fs::exists(cast2));
  EXPECT_EQ(zv->zastav(), std::vector<fs::path>{film});
}

TEST_F(ZapisVideaFilm, TheSizeTheWatchdogsReadFollowsThePartBeingWritten) {
  vytvor();
  const fs::path cast2 = domov.tmp() / "2026-03-02_14-05-09.cast2.mov";
  const Cas t = test::hostTed();
  int snimek = 0;
  auto posli = [&](int kolik) {
    for (int i = 0; i < kolik; ++i, ++snimek) {
      const Cas cas = t + snimek * 42ms;
      fronta.sync([&] {
        zv->snimek(test::pohyblivySnimek(64, 64, cas, snimek));
        // The movie interleaves its tracks: nothing reaches the file while the sound tracks stay empty.
        zv->zvukPocitace(test::tonovyBlok(cas, 440, 48000, 1, 0.042));
        zv->mikrofon(test::tonovyBlok(cas, 440, 48000, 1, 0.042));
      });
      std::this_thread::sleep_for(3ms);  // the encoder's queue is short; a frame it cannot take is lost
    }
  };
  struct Krok {
    const char* nazev;
    std::function<void()> udelej;
    std::optional<fs::path> soubor;  // whose size is reported; none: 0
  };
  const Krok kroky[] = {
      {"nic se nenahrává", [] {}, std::nullopt},
      {"nahrává se, soubor ještě není", [&] { zv->zacni(film); }, std::nullopt},
      {"první část se píše", [&] { posli(100); }, film},
      {"po selhání, než přijde snímek další části",
       [&] {
         zv->vynutSelhani();
         posli(1);
         test::pockejNa([&] { return !zv->casti().empty(); });
       },
       std::nullopt},
      {"druhá část se píše", [&] { posli(100); }, cast2},
      {"po zastavení", [&] { zv->zastav(); }, std::nullopt},
  };
  for (const auto& k : kroky) {
    k.udelej();
    if (!k.soubor) {
      EXPECT_EQ(zv->velikostVidea(), 0) << k.nazev;
      continue;
    }
    // A fragment is out once a key frame (every 48 frames) has passed the encoder. A busy machine's encoder
    // drops frames it cannot take in time: more frames follow until one gets through.
    EXPECT_TRUE(test::pockejNa([&] {
      if (zv->velikostVidea() > 0) return true;
      posli(5);
      return false;
    }, 60s)) << k.nazev;
    // The writer's thread may append while we look: the reported size lies between two readings.
    const auto pred = static_cast<int64_t>(fs::file_size(*k.soubor));
    const int64_t v = zv->velikostVidea();
    const auto po = static_cast<int64_t>(fs::file_size(*k.soubor));
    EXPECT_LE(pred, v) << k.nazev;
    EXPECT_LE(v, po) << k.nazev;
  }
}

// The writer opened ahead of the first frame: a first frame of its size is written by it from the frame's own
// time (the movie is as without it), one of another size gets a writer of the frame's size, and a recording
// with no frame at all leaves no file.
TEST_F(ZapisVideaFilm, AWriterOpenedAheadServesTheFirstFrameOrLeavesNoFile) {
  struct Pripad {
    const char* popis;
    int sirka, vyska;      // opened ahead for
    double sekund;         // fed (0: nothing)
    bool film;             // a part remains
  };
  const Pripad pripady[] = {
      {"same size", 320, 240, 2.0, true},
      {"another size", 640, 480, 2.0, true},
      {"no frame", 320, 240, 0.0, false},
  };
  for (const auto& p : pripady) {
    SCOPED_TRACE(p.popis);
    fs::remove(film);
    vytvor();
    zv->zacni(film);
    zv->pripravZapis(p.sirka, p.vyska);
    EXPECT_FALSE(zv->prehled().maZapisovac) << "no part before the first frame";
    const Cas pred = test::hostTed();
    fronta.sync([&] { zv->zvukPocitace(test::tonovyBlok(pred, 440, 48000, 2, 0.02)); });
    if (p.sekund > 0) krm(p.sekund, 320, 240);
    const auto prehled = zv->prehled();
    const auto casti = zv->zastav();
    if (!p.film) {
      EXPECT_TRUE(casti.empty());
      EXPECT_FALSE(fs::exists(film));
      continue;
    }
    ASSERT_EQ(casti, std::vector<fs::path>{film});
    EXPECT_EQ(prehled.velikostZapisu, std::make_pair(320, 240));
    EXPECT_EQ(prehled.zapsanoSnimku, 48);
    const auto info = media::zjistiInfo(film, {.projitPakety = true});
    ASSERT_EQ(info.stopy.size(), 3u);
    EXPECT_EQ(info.stopy[0].sirka, 320);
    EXPECT_EQ(info.stopy[0].paketu, 48);
    ASSERT_TRUE(info.delka_s);
    EXPECT_NEAR(*info.delka_s, 2.0, 0.3) << "the sound before the first frame is not in the movie";
  }
}

}  // namespace
}  // namespace tyrka
