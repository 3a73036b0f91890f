// The capture stream over generated sources: what it delivers, where, in which size, and what it no longer
// delivers once stopped or failed.

#include "recorder/ZachytavaciStream.h"

#include "platform/sys/Fronta.h"
#include "support/Cekani.h"
#include "support/FalesneZachytavani.h"

#include "SberStreamu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

using namespace std::chrono_literals;
using tyrka::FiltrObsahu;
using tyrka::KonfiguraceStreamu;
using tyrka::TypVystupu;
using tyrka::ZachytavaciStream;
using tyrka::test::FalesneZdroje;
using tyrka::test::pockejNa;
using tyrka::test::SberStreamu;

namespace {

KonfiguraceStreamu videoKonfigurace(int w, int h) {
  KonfiguraceStreamu k;
  k.zvukPocitace = true;
  k.mikrofon = true;
  k.zarizeniMikrofonu = "vestaveny";
  k.frekvence_hz = 48000;
  k.kanaly = 1;
  k.sirka = w;
  k.vyska = h;
  k.minInterval = std::chrono::nanoseconds(1s) / 24;
  return k;
}

class ZachytavaciStreamTest : public ::testing::Test {
 protected:
  std::unique_ptr<ZachytavaciStream> novy(KonfiguraceStreamu k, FiltrObsahu f = {}) {
    if (!f.displej && !f.okno) f = FiltrObsahu::celyDisplej(FalesneZdroje::displej(1, 1920, 1080));
    auto s = std::make_unique<ZachytavaciStream>(f, k, sber.prijemce(), fronta, zdroje);
    s->pridejVystup(TypVystupu::obraz);
    s->pridejVystup(TypVystupu::zvuk);
    s->pridejVystup(TypVystupu::mikrofon);
    return s;
  }

  tyrka::sys::Fronta fronta{"cz.zubrovnik.tyrka.audio"};
  FalesneZdroje zdroje;
  SberStreamu sber{fronta};
};

TEST_F(ZachytavaciStreamTest, DeliversEveryOutputOnTheQueueAtTheConfiguredSize) {
  auto s = novy(videoKonfigurace(1280, 720));
  s->spust();
  ASSERT_TRUE(pockejNa([&] {
    return sber.pocet(TypVystupu::obraz) >= 3 && sber.pocet(TypVystupu::zvuk) >= 3 &&
           sber.pocet(TypVystupu::mikrofon) >= 3;
  }, 5s));
  s->zastav();

  EXPECT_EQ(sber.mimoFrontu(), 0);
  for (const auto& f : sber.typu(TypVystupu::obraz)) {
    // The 1920 × 1080 display scaled to 1280 × 720: same shape, no bars.
    EXPECT_EQ(f.sirka, 1280);
    EXPECT_EQ(f.vyska, 720);
  }
  for (auto t : {TypVystupu::zvuk, TypVystupu::mikrofon})
    for (const auto& b : sber.typu(t)) {
      EXPECT_EQ(b.frekvence, 48000);
      EXPECT_EQ(b.kanaly, 1);
    }
  // The sources were asked for what the configuration says.
  bool mikrofon = false;
  for (const auto& sp : zdroje.spusteni()) {
    if (sp.druh == "obrazovka") {
      EXPECT_EQ(sp.nastaveni.snimkuZaSekundu, 24);
      EXPECT_TRUE(sp.nastaveni.kurzor);
    }
    if (sp.druh == "mikrofon") {
      mikrofon = true;
      EXPECT_EQ(sp.zdroj, std::optional<std::string>("vestaveny"));
      EXPECT_EQ(sp.parametry.fragment_ms, 20ms);
    }
    // The computer sound in the larger pieces the microphone recorder uses: fewer wake-ups for both sides.
    if (sp.druh == "zvuk") {
      EXPECT_EQ(sp.parametry.fragment_ms, 85ms);
    }
  }
  EXPECT_TRUE(mikrofon);
  EXPECT_EQ(zdroje.bezicich(), 0);
}

TEST_F(ZachytavaciStreamTest, OutputsTheConfigurationLeavesOutGetNoSource) {
  KonfiguraceStreamu k = videoKonfigurace(2, 2);
  k.mikrofon = false;
  k.minInterval = 1s;
  auto s = novy(k);
  s->spust();
  ASSERT_TRUE(pockejNa([&] { return sber.pocet(TypVystupu::zvuk) >= 2 && sber.pocet(TypVystupu::obraz) >= 1; }, 5s));
  s->zastav();
  EXPECT_EQ(zdroje.pocetSpusteni("mikrofon"), 0u);
  EXPECT_EQ(sber.pocet(TypVystupu::mikrofon), 0u);
  for (const auto& sp : zdroje.spusteni())
    if (sp.druh == "obrazovka") {
      EXPECT_EQ(sp.nastaveni.snimkuZaSekundu, 1);
    }
}

TEST_F(ZachytavaciStreamTest, NothingArrivesAfterStopReturns) {
  auto s = novy(videoKonfigurace(64, 36));
  // A receiver slower than the sources: the queue is always busy when the stop comes.
  sber.zdrzuj(20ms);
  s->spust();
  ASSERT_TRUE(pockejNa([&] { return sber.prijato().size() >= 20; }, 5s));
  s->zastav();
  sber.oznacZastaveni();
  // Whatever was still queued drains now without reaching the receiver; a look of a while for a straggler a
  // source thread could still post (none may: the sources are stopped).
  fronta.pockej();
  std::this_thread::sleep_for(100ms);
  fronta.pockej();
  EXPECT_EQ(sber.poZastaveni(), 0);
  EXPECT_FALSE(s->bezi());
  EXPECT_EQ(zdroje.bezicich(), 0);
}

TEST_F(ZachytavaciStreamTest, AStopFromInsideTheReceiverEndsDeliveryAtOnce) {
  std::unique_ptr<ZachytavaciStream> s;
  std::atomic<int> poZastaveni{0};
  std::atomic<bool> zastaveno{false};
  s = std::make_unique<ZachytavaciStream>(
      FiltrObsahu::celyDisplej(FalesneZdroje::displej(1, 640, 480)), videoKonfigurace(64, 48),
      ZachytavaciStream::Prijemce{[&](const ZachytavaciStream::Vzorek&, TypVystupu) {
                                    if (zastaveno.load()) poZastaveni.fetch_add(1);
                                    if (!zastaveno.exchange(true)) s->zastav();
                                  },
                                  {}},
      fronta, zdroje);
  s->pridejVystup(TypVystupu::zvuk);
  s->spust();
  ASSERT_TRUE(pockejNa([&] { return zastaveno.load(); }, 5s));
  fronta.pockej();
  std::this_thread::sleep_for(60ms);  // a look for a straggler: nothing may come after the stop
  fronta.pockej();
  EXPECT_EQ(poZastaveni.load(), 0);
  EXPECT_EQ(zdroje.bezicich(), 0);
}

TEST_F(ZachytavaciStreamTest, AFailingSourceStopsTheStreamAndIsReportedOnceWithItsText) {
  auto s = novy(videoKonfigurace(64, 36));
  s->spust();
  ASSERT_TRUE(pockejNa([&] { return sber.pocet(TypVystupu::zvuk) >= 2; }, 5s));
  // All three sources fail; the receiver hears of it once.
  zdroje.vyvolejChybu("zvuk: zvukový server se odpojil");
  ASSERT_TRUE(pockejNa([&] { return !sber.chyby().empty(); }, 5s));
  fronta.pockej();
  const size_t pocet = sber.prijato().size();
  std::this_thread::sleep_for(100ms);  // a look of a while: no second report, no more samples
  fronta.pockej();
  EXPECT_EQ(sber.chyby(), std::vector<std::string>{"zvuk: zvukový server se odpojil"});
  EXPECT_EQ(sber.prijato().size(), pocet);
  EXPECT_FALSE(s->bezi());
  EXPECT_EQ(sber.mimoFrontu(), 0);
  s->zastav();
  EXPECT_EQ(zdroje.bezicich(), 0);
}

TEST_F(ZachytavaciStreamTest, AStartThatFailsStopsWhatItStartedAndThrowsThePlatformsText) {
  auto s = novy(videoKonfigurace(64, 36));
  // Picture and computer sound start, the microphone does not.
  int spusteno = 0;
  zdroje.priSpusteni([&](const FalesneZdroje::Spusteni& sp) {
    if (++spusteno == 3) zdroje.selzeSpusteni(1, "zvuk: zdroj tyrka_mikrofon neexistuje");
    (void)sp;
  });
  try {
    s->spust();
    FAIL() << "the start should have failed";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "zvuk: zdroj tyrka_mikrofon neexistuje");
  }
  EXPECT_EQ(zdroje.bezicich(), 0);
  EXPECT_FALSE(s->bezi());
  // Started again, it runs.
  s->spust();
  EXPECT_TRUE(pockejNa([&] { return sber.pocet(TypVystupu::mikrofon) >= 1; }, 5s));
}

TEST_F(ZachytavaciStreamTest, ASourceThatFailsWhileTheOthersStartFailsTheStart) {
  auto s = novy(videoKonfigurace(64, 36));
  // The picture and the computer sound run; before the microphone starts, they fail.
  int spusteno = 0;
  zdroje.priSpusteni([&](const FalesneZdroje::Spusteni&) {
    if (++spusteno != 3) return;
    zdroje.vyvolejChybu("X11: server zmizel");
    EXPECT_TRUE(pockejNa([&] { return zdroje.hlasenychChyb() >= 1; }, 5s));
  });
  try {
    s->spust();
    FAIL() << "a stream whose source died while starting runs";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "X11: server zmizel");
  }
  EXPECT_FALSE(s->bezi());
  EXPECT_EQ(zdroje.bezicich(), 0);
  fronta.pockej();
  EXPECT_TRUE(sber.chyby().empty());
}

TEST_F(ZachytavaciStreamTest, AFilterChangeShowsTheWindowOrKeepsTheOldPictureWhenItFails) {
  zdroje.nastavOkna({FalesneZdroje::okno(5, 320, 240)});
  auto s = novy(videoKonfigurace(640, 360));
  s->spust();
  ASSERT_TRUE(pockejNa([&] { return sber.pocet(TypVystupu::obraz) >= 1; }, 5s));

  // A window that is gone cannot be shown: the display keeps coming.
  auto chybne = FalesneZdroje::okno(6, 100, 100);
  EXPECT_THROW(s->aktualizujFiltr(FiltrObsahu::jedineOkno(chybne)), std::exception);
  EXPECT_FALSE(s->filtr().jeOkno());
  const size_t pred = sber.pocet(TypVystupu::obraz);
  EXPECT_TRUE(pockejNa([&] { return sber.pocet(TypVystupu::obraz) >= pred + 3; }, 5s));
  EXPECT_EQ(zdroje.bezicich(), 3);

  // The window's picture (4:3) fills the 16:9 frame's middle; bars at the sides.
  s->aktualizujKonfiguraci([&] {
    auto k = s->konfigurace();
    k.prizpusobit = true;
    return k;
  }());
  s->aktualizujFiltr(FiltrObsahu::jedineOkno(FalesneZdroje::okno(5, 320, 240)));
  EXPECT_TRUE(s->filtr().jeOkno());
  EXPECT_EQ(zdroje.bezicich(), 3);
  const size_t poZmene = sber.pocet(TypVystupu::obraz);
  ASSERT_TRUE(pockejNa([&] { return sber.pocet(TypVystupu::obraz) >= poZmene + 3; }, 5s));
  s->zastav();
  for (const auto& f : sber.typu(TypVystupu::obraz)) {
    EXPECT_EQ(f.sirka, 640);
    EXPECT_EQ(f.vyska, 360);
  }
  EXPECT_EQ(zdroje.pocetSpusteni("okno"), 2u);
}

TEST_F(ZachytavaciStreamTest, AConfigurationChangeRestartsOnlyTheSourcesItConcerns) {
  auto s = novy(videoKonfigurace(640, 360));
  s->spust();
  auto k = s->konfigurace();
  // Size and scaling: taken from the next frame, no new source.
  k.sirka = 320;
  k.vyska = 180;
  k.prizpusobit = true;
  s->aktualizujKonfiguraci(k);
  EXPECT_EQ(zdroje.spusteni().size(), 3u);
  ASSERT_TRUE(pockejNa([&] {
    const auto f = sber.typu(TypVystupu::obraz);
    return !f.empty() && f.back().sirka == 320 && f.back().vyska == 180;
  }, 5s));
  // Another microphone: that source alone starts anew.
  k.zarizeniMikrofonu = "usb";
  s->aktualizujKonfiguraci(k);
  EXPECT_EQ(zdroje.spusteni().size(), 4u);
  EXPECT_EQ(zdroje.spusteni().back().zdroj, std::optional<std::string>("usb"));
  // A lower rate: the picture source starts anew at it.
  k.minInterval = 500ms;
  s->aktualizujKonfiguraci(k);
  EXPECT_EQ(zdroje.spusteni().back().druh, "obrazovka");
  EXPECT_EQ(zdroje.spusteni().back().nastaveni.snimkuZaSekundu, 2);
  EXPECT_EQ(zdroje.bezicich(), 3);
  // A change whose new source cannot start leaves the old configuration in force.
  zdroje.selzeSpusteni(1);
  auto spatna = k;
  spatna.kurzor = false;
  spatna.sirka = 100;
  EXPECT_THROW(s->aktualizujKonfiguraci(spatna), std::exception);
  EXPECT_EQ(s->konfigurace(), k);
  EXPECT_EQ(zdroje.bezicich(), 3);
}

TEST_F(ZachytavaciStreamTest, ABusyQueueLosesFramesButNoSound) {
  auto s = novy(videoKonfigurace(64, 36));
  s->spust();
  ASSERT_TRUE(pockejNa([&] { return sber.pocet(TypVystupu::zvuk) >= 2; }, 5s));
  // The queue is held for a second: the picture source makes about 24 frames meanwhile.
  const auto od = std::chrono::steady_clock::now();
  std::promise<void> pustit;
  fronta.async([f = pustit.get_future().share()] { f.wait(); });
  std::this_thread::sleep_for(1s);  // the held second is the case itself
  const auto po = std::chrono::steady_clock::now();
  pustit.set_value();
  // Sound goes on after the queue is let go (the blocks of the held second are delivered first).
  const size_t zvukuPredtim = sber.pocet(TypVystupu::zvuk);
  ASSERT_TRUE(pockejNa([&] { return sber.pocet(TypVystupu::zvuk) >= std::max<size_t>(zvukuPredtim, 50) + 5; }, 30s));
  s->zastav();

  // A frame is stamped when it is taken and queued a little later: one stamped just before the queue was let
  // go can arrive after it and pass, so both ends of the window keep a margin.
  auto vOkne = [&](std::chrono::nanoseconds cas) {
    return cas > od.time_since_epoch() + 50ms && cas < po.time_since_epoch() - 50ms;
  };
  size_t snimkuBehem = 0;
  for (const auto& f : sber.typu(TypVystupu::obraz))
    if (vOkne(f.cas)) ++snimkuBehem;
  EXPECT_LE(snimkuBehem, size_t(ZachytavaciStream::kNejvicSnimkuVeFronte));
  // The first frames made while the queue was held still got onto it. How many the source made in that time
  // depends on the machine (a busy one starves the source's thread too): up to four of them at least.
  const auto casy = zdroje.casySnimku();
  const auto udelano = static_cast<size_t>(std::count_if(casy.begin(), casy.end(), vOkne));
  EXPECT_GE(snimkuBehem, std::min<size_t>(udelano, 4)) << udelano << " made";
  // Sound: every block, back to back.
  const auto bloky = sber.typu(TypVystupu::zvuk);
  ASSERT_GE(bloky.size(), 50u);
  for (size_t i = 1; i < bloky.size(); ++i)
    ASSERT_EQ(bloky[i].cas - bloky[i - 1].cas, bloky[i - 1].delka) << "a hole in the sound before block " << i;
}

TEST_F(ZachytavaciStreamTest, OutputsAreAttachedOnceAndBeforeTheStart) {
  auto s = std::make_unique<ZachytavaciStream>(FiltrObsahu::celyDisplej(FalesneZdroje::displej(1, 64, 64)),
                                               KonfiguraceStreamu{}, sber.prijemce(), fronta, zdroje);
  s->pridejVystup(TypVystupu::zvuk);
  s->pridejVystup(TypVystupu::obraz);
  EXPECT_THROW(s->pridejVystup(TypVystupu::zvuk), tyrka::ChybaZachytavani);
  EXPECT_EQ(s->vystupy(), (std::vector<TypVystupu>{TypVystupu::zvuk, TypVystupu::obraz}));
  s->spust();
  EXPECT_THROW(s->pridejVystup(TypVystupu::mikrofon), tyrka::ChybaZachytavani);
}

}  // namespace
