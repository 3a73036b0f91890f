// The video writer's rules that need no encoder: part names, the pause shift, and what happens to samples before a part's first frame or while paused.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <numbers>

#include "platform/sys/Fronta.h"
#include "recorder/UrovneZvuku.h"
#include "recorder/ZapisVidea.h"
#include "recorder/ZapisVideaPomoc.h"
#include "support/DocasnyDomov.h"

namespace tyrka {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Cas = ZapisVidea::Cas;

TEST(ZapisVideaPravidla, NextPartNameStripsTwoExtensionsAndCountsFromTwo) {
  struct Pripad {
    const char* selhana;
    int castiPoSelhani;
    const char* dalsi;
  };
  const Pripad pripady[] = {
      {"/v/2026-03-02_14-05-09.mov", 1, "/v/2026-03-02_14-05-09.cast2.mov"},
      {"/v/2026-03-02_14-05-09.cast2.mov", 2, "/v/2026-03-02_14-05-09.cast3.mov"},
      {"/v/2026-03-02_14-05-09.cast9.mov", 9, "/v/2026-03-02_14-05-09.cast10.mov"},
      // dots in the folder are not extensions
      {"/home/a.b/zrm.nahravky/B.mov", 1, "/home/a.b/zrm.nahravky/B.cast2.mov"},
  };
  for (const auto& p : pripady) {
    EXPECT_EQ(ZapisVidea::dalsiCast(p.selhana, p.castiPoSelhani), fs::path(p.dalsi)) << p.selhana;
  }
}

TEST(ZapisVideaPravidla, ErrorTextCarriesTheChainOfUnderlyingErrors) {
  using media::ChybaZapisu;
  struct Pripad {
    std::optional<ChybaZapisu> chyba;
    std::string text;
  };
  const Pripad pripady[] = {
      {std::nullopt, "bez chyby"},
      {ChybaZapisu{"tyrka.media", 1, "snímek není pozdější", "", {}}, "tyrka.media 1 snímek není pozdější"},
      {ChybaZapisu{"FFmpeg", -28, "zápis do B.mov selhal", "No space left on device", {{"POSIX", 28}}},
       "FFmpeg -28 zápis do B.mov selhal (No space left on device) <- POSIX 28"},
      {ChybaZapisu{"FFmpeg", -5, "zápis selhal", "", {{"POSIX", 5}, {"tyrka.media", 0}}},
       "FFmpeg -5 zápis selhal <- POSIX 5 <- tyrka.media 0"},
  };
  for (const auto& p : pripady) EXPECT_EQ(ZapisVidea::textChyby(p.chyba), p.text);
}

TEST(ZapisVideaPravidla, PauseShiftDropsSamplesBeforeTheResumeAndMovesLaterOnesBack) {
  struct Pripad {
    Cas posun;
    Cas pokracovanoOd;
    Cas cas;
    std::optional<Cas> vysledek;
  };
  const Pripad pripady[] = {
      {0s, 0s, 100s, 100s},         // never paused: unchanged
      {0s, 50s, 10s, 10s},          // no shift yet: even an old sample passes
      {5s, 105s, 104s, std::nullopt},  // taken during the pause
      {5s, 105s, 105s, 100s},       // at the resume
      {5s, 105s, 107s, 102s},
      {-1s, 105s, 7s, 7s},          // a non-positive shift means nothing was paused
  };
  for (const auto& p : pripady) {
    EXPECT_EQ(ZapisVidea::bezPauzy(p.cas, {false, p.posun, p.pokracovanoOd}), p.vysledek)
        << p.posun.count() << " " << p.cas.count();
  }
}

class ZapisVideaBezKodeku : public test::DocasnyDomovFixture {
 protected:
  sys::Fronta fronta{"cz.zubrovnik.tyrka.audio"};
  UrovneZvuku urovne;
  ZapisVidea::StavPauzy pauza;  // read on the queue only
  std::atomic<int> zivych{0};
  std::unique_ptr<ZapisVidea> zv = std::make_unique<ZapisVidea>(
      fronta, ZapisVidea::Napojeni{.urovne = &urovne,
                                   .pauza = [this] { return pauza; },
                                   .zivy = [this](int, double, const float*, size_t) { ++zivych; }});
};

TEST_F(ZapisVideaBezKodeku, SoundBeforeTheFirstFrameMovesTheLevelsButWritesNothing) {
  const fs::path film = domov.tmp() / "B.mov";
  zv->zacni(film);
  const Cas t = test::hostTed();
  fronta.sync([&] {
    zv->zvukPocitace(test::tonovyBlok(t, 440, 48000, 1, 0.02));
    zv->mikrofon(test::tonovyBlok(t, 440, 48000, 1, 0.02));
  });
  EXPECT_GT(urovne.urovenSystem(), 0.5f);
  EXPECT_GT(urovne.urovenMikVidea(), 0.5f);
  const auto p = zv->prehled();
  EXPECT_FALSE(p.maZapisovac);
  EXPECT_FALSE(p.zivyT0);
  EXPECT_EQ(zivych.load(), 0);
  EXPECT_FALSE(fs::exists(film));
  EXPECT_EQ(zv->velikostVidea(), 0);  // recording, but the first part's file does not exist yet
  EXPECT_TRUE(zv->zastav().empty());
}

TEST_F(ZapisVideaBezKodeku, WhilePausedEverySampleIsDroppedAndTheLevelsFall) {
  const fs::path film = domov.tmp() / "B.mov";
  zv->zacni(film);
  const Cas t = test::hostTed();
  fronta.sync([&] { zv->zvukPocitace(test::tonovyBlok(t, 440, 48000, 1, 0.02)); });
  ASSERT_GT(urovne.urovenSystem(), 0.5f);
  fronta.sync([&] {
    pauza.zahazovat = true;
    zv->mikrofon(test::tonovyBlok(t, 440, 48000, 1, 0.02));
    zv->snimek(test::pohyblivySnimek(64, 64, t, 0));
  });
  EXPECT_EQ(urovne.urovenSystem(), 0.0f);
  EXPECT_EQ(urovne.urovenMikVidea(), 0.0f);
  EXPECT_FALSE(zv->prehled().maZapisovac);
  EXPECT_FALSE(fs::exists(film));
}

TEST_F(ZapisVideaBezKodeku, NothingIsWrittenOutsideARecording) {
  const Cas t = test::hostTed();
  fronta.sync([&] {
    zv->snimek(test::pohyblivySnimek(64, 64, t, 0));
    zv->zvukPocitace(test::tonovyBlok(t, 440, 48000, 1, 0.02));
  });
  EXPECT_FALSE(zv->nahrava());
  EXPECT_FALSE(zv->prehled().maZapisovac);
  EXPECT_EQ(urovne.urovenSystem(), 0.0f);
  EXPECT_EQ(zv->velikostVidea(), 0);
}

}  // namespace
}  // namespace tyrka
