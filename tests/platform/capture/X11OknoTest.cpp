#include "platform/capture/X11Okno.h"

#include "SberacSnimku.h"
#include "TestovaciDisplej.h"
#include "support/Cekani.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

using namespace std::chrono_literals;
using tyrka::capture::NastaveniSnimani;
using tyrka::capture::X11Okno;
using tyrka::test::bod;
using tyrka::test::nepruhledna;
using tyrka::test::pockejNa;
using tyrka::test::SberacSnimku;
using tyrka::test::SpravceOken;
using tyrka::test::TestovaciDisplej;
using Hodiny = std::chrono::steady_clock;

namespace {
NastaveniSnimani oknoBezKurzoru() {
  NastaveniSnimani n;
  n.kurzor = false;
  return n;
}

// Every pixel of the frame has the colour (checked on a grid and along the edges).
bool celyBarvy(const tyrka::media::SnimekVidea& s, uint32_t rgb) {
  if (!s.platny()) return false;
  for (int y = 0; y < s.vyska; y += 7)
    for (int x = 0; x < s.sirka; x += 7)
      if (bod(s, x, y) != nepruhledna(rgb)) return false;
  for (int x = 0; x < s.sirka; ++x)
    if (bod(s, x, s.vyska - 1) != nepruhledna(rgb)) return false;
  for (int y = 0; y < s.vyska; ++y)
    if (bod(s, s.sirka - 1, y) != nepruhledna(rgb)) return false;
  return true;
}
}  // namespace

TEST(X11Okno, AnOddWindowGivesEvenFramesOfItsOwnContentEvenWhenCovered) {
  TestovaciDisplej t;
  const uint32_t modra = 0x2244DD, cervena = 0xDD2222;
  const tyrka::test::XOkno okno = t.vytvor({.meze = {200, 200, 301, 201}, .barva = modra});
  // Another window over most of it.
  t.vytvor({.meze = {250, 250, 400, 300}, .barva = cervena});

  SberacSnimku sberac;
  X11Okno snimani(uint32_t(okno), oknoBezKurzoru(), sberac.naSnimek(), [] {});
  snimani.spust();
  const bool hotovo = pockejNa([&] { return celyBarvy(sberac.posledni(), modra); }, 3s);
  snimani.zastav();
  const auto s = sberac.posledni();
  EXPECT_TRUE(hotovo) << std::hex << bod(s, 100, 100);
  EXPECT_EQ(s.sirka, 300);
  EXPECT_EQ(s.vyska, 200);
  EXPECT_EQ(s.radek_bajtu, 1200);
}

TEST(X11Okno, FramesFollowTheWindowsSizeAndShowing) {
  TestovaciDisplej t;
  const uint32_t prvni = 0x11AA55, druha = 0xAA5511;
  const tyrka::test::XOkno okno = t.vytvor({.meze = {100, 100, 301, 201}, .barva = prvni});
  SberacSnimku sberac;
  X11Okno snimani(uint32_t(okno), oknoBezKurzoru(), sberac.naSnimek(), [] {});
  snimani.spust();
  ASSERT_TRUE(pockejNa([&] { return celyBarvy(sberac.posledni(), prvni); }, 3s));

  // Larger: the off-screen picture is fetched again at the new size.
  t.zmenVelikost(okno, 401, 301);
  EXPECT_TRUE(pockejNa(
      [&] {
        const auto s = sberac.posledni();
        return s.sirka == 400 && s.vyska == 300 && celyBarvy(s, prvni);
      },
      3s));

  // Hidden: nothing comes; shown again with a new colour: frames resume with it.
  t.skryj(okno);
  std::this_thread::sleep_for(200ms);  // a frame grabbed before the hiding may still be on its way
  const size_t skryte = sberac.pocet();
  std::this_thread::sleep_for(1200ms);  // longer than a still picture's once a second: nothing may come
  EXPECT_EQ(sberac.pocet(), skryte);
  t.prebarvi(okno, druha);
  t.ukaz(okno);
  EXPECT_TRUE(pockejNa([&] { return celyBarvy(sberac.posledni(), druha); }, 3s));
  snimani.zastav();
}

TEST(X11Okno, AChangingWindowGivesFramesAtTheRateAStillOneOnceASecond) {
  for (bool meniSe : {true, false}) {
    TestovaciDisplej t;
    const auto okno = t.vytvor({.meze = {100, 100, 300, 200}, .barva = 0x333333});
    SberacSnimku sberac;
    X11Okno snimani(uint32_t(okno), oknoBezKurzoru(), sberac.naSnimek(), [] {});
    const auto start = Hodiny::now();
    snimani.spust();
    std::atomic<bool> konec{false};
    std::thread kresleni([&] {
      for (int i = 0; meniSe && !konec; ++i) {
        t.prebarvi(okno, (i % 2) ? 0x335577 : 0x775533);
        std::this_thread::sleep_for(8ms);  // a picture that changes faster than frames are taken
      }
    });
    std::this_thread::sleep_for(2700ms);
    konec = true;
    kresleni.join();
    snimani.zastav();
    const size_t pocet = sberac.pocetMezi(start + 500ms, start + 2500ms);
    if (meniSe) {
      EXPECT_GE(pocet, 36u);
      EXPECT_LE(pocet, 52u);
    } else {
      EXPECT_GE(pocet, 1u);
      EXPECT_LE(pocet, 3u);
    }
  }
}

TEST(X11Okno, AClosedWindowIsReportedWithinASecond) {
  TestovaciDisplej t;
  const tyrka::test::XOkno okno = t.vytvor({.meze = {100, 100, 300, 200}, .barva = 0x808080});
  SberacSnimku sberac;
  std::atomic<int> zmizeni{0};
  std::atomic<Hodiny::rep> kdy{0};
  std::atomic<size_t> snimkuPredZmizenim{0};
  X11Okno snimani(uint32_t(okno), oknoBezKurzoru(), sberac.naSnimek(), [&] {
    snimkuPredZmizenim = sberac.pocet();
    kdy = Hodiny::now().time_since_epoch().count();
    ++zmizeni;
  });
  snimani.spust();
  ASSERT_TRUE(pockejNa([&] { return sberac.pocet() > 0; }, 3s));

  const auto zniceno = Hodiny::now();
  t.znic(okno);
  ASSERT_TRUE(pockejNa([&] { return zmizeni > 0; }, 3s));
  EXPECT_LT(Hodiny::duration(kdy.load()) - zniceno.time_since_epoch(), 1s);
  std::this_thread::sleep_for(300ms);  // a look of a while: no second report, no frame
  EXPECT_EQ(zmizeni, 1);
  EXPECT_EQ(sberac.pocet(), snimkuPredZmizenim.load());  // no frame after the report
  snimani.zastav();
}

TEST(X11Okno, AWindowThatDoesNotExistCannotStart) {
  TestovaciDisplej t;
  const tyrka::test::XOkno okno = t.vytvor({.meze = {10, 10, 50, 50}});
  t.znic(okno);
  X11Okno snimani(uint32_t(okno), {}, [](const tyrka::media::SnimekVidea&) {}, [] {});
  EXPECT_THROW(snimani.spust(), std::runtime_error);
}

TEST(X11Okno, UnderAWindowManagerOnlyTheWindowsContentIsCaptured) {
  if (!SpravceOken::jeNainstalovany()) GTEST_SKIP() << "jwm is not installed (scripts/setup installs it)";
  TestovaciDisplej t;
  SpravceOken spravce;
  const uint32_t barva = 0x5522AA;
  const tyrka::test::XOkno okno = t.vytvor({.meze = {300, 300, 301, 201}, .barva = barva, .titulek = "Okno pod správcem"});
  SberacSnimku sberac;
  X11Okno snimani(uint32_t(okno), oknoBezKurzoru(), sberac.naSnimek(), [] {});
  snimani.spust();
  const bool hotovo = pockejNa([&] { return celyBarvy(sberac.posledni(), barva); }, 3s);
  snimani.zastav();
  const auto s = sberac.posledni();
  EXPECT_TRUE(hotovo) << std::hex << bod(s, 0, 0);
  EXPECT_EQ(s.sirka, 300);
  EXPECT_EQ(s.vyska, 200);
}
