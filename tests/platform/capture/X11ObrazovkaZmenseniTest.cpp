// A display source asked for a small fitted frame (a meeting's 2 × 2 picture) reads only the pixels that
// frame is made of: the frames it delivers must equal whole grabs fitted the usual way, pointer included.
#include "platform/capture/Prizpusobeni.h"
#include "platform/capture/X11Obrazovka.h"

#include "SberacSnimku.h"
#include "TestovaciDisplej.h"
#include "support/Cekani.h"

#include <gtest/gtest.h>
// After GoogleTest: its templates must not meet the Xlib macros.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using tyrka::capture::NastaveniSnimani;
using tyrka::capture::Obdelnik;
using tyrka::capture::PohledObrazu;
using tyrka::capture::Prizpusobeni;
using tyrka::capture::X11Obrazovka;
using tyrka::media::SnimekVidea;
using tyrka::test::pockejNa;
using tyrka::test::SberacSnimku;
using tyrka::test::TestovaciDisplej;

namespace {

// A window over the whole screen whose every pixel differs from its neighbours (its background is a
// pixmap, so the server keeps painting it without us), with a pointer image of its own.
Window vzorovaPlocha(Display* d, int w, int h) {
  const int obrazovka = DefaultScreen(d);
  const Window koren = RootWindow(d, obrazovka);
  const Pixmap vzor = XCreatePixmap(d, koren, unsigned(w), unsigned(h), unsigned(DefaultDepth(d, obrazovka)));
  XImage* obraz = XCreateImage(d, DefaultVisual(d, obrazovka), unsigned(DefaultDepth(d, obrazovka)), ZPixmap, 0,
                               nullptr, unsigned(w), unsigned(h), 32, 0);
  obraz->data = static_cast<char*>(std::malloc(size_t(obraz->bytes_per_line) * size_t(h)));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      XPutPixel(obraz, x, y,
                (uint32_t((x * 7 + y * 3) & 0xFF) << 16) | (uint32_t((x * 13 + y * 29) & 0xFF) << 8) |
                    uint32_t((x ^ (y * 5)) & 0xFF));
  const GC gc = XCreateGC(d, vzor, 0, nullptr);
  XPutImage(d, vzor, gc, obraz, 0, 0, 0, 0, unsigned(w), unsigned(h));
  XFreeGC(d, gc);
  XDestroyImage(obraz);
  XSetWindowAttributes a{};
  a.background_pixmap = vzor;
  a.override_redirect = True;
  // A pointer of our own over it, whatever an earlier test left on the root window: a 16 × 16 opaque
  // checkerboard of red and blue with its hot spot at (8, 8).
  char bity[32];
  for (int i = 0; i < 32; ++i) bity[i] = (i / 2) % 2 ? char(0x55) : char(0xAA);
  char plne[32];
  for (char& b : plne) b = char(0xFF);
  const Pixmap zdroj = XCreateBitmapFromData(d, koren, bity, 16, 16);
  const Pixmap maska = XCreateBitmapFromData(d, koren, plne, 16, 16);
  XColor cervena{}, modra{};
  cervena.red = 0xFFFF;
  modra.blue = 0xFFFF;
  a.cursor = XCreatePixmapCursor(d, zdroj, maska, &cervena, &modra, 8, 8);
  XFreePixmap(d, zdroj);
  XFreePixmap(d, maska);
  const Window okno =
      XCreateWindow(d, koren, 0, 0, unsigned(w), unsigned(h), 0, CopyFromParent, InputOutput, CopyFromParent,
                    CWBackPixmap | CWOverrideRedirect | CWCursor, &a);
  XFreePixmap(d, vzor);
  XFreeCursor(d, a.cursor);
  XMapRaised(d, okno);
  XSync(d, False);
  return okno;
}

// One frame of the source, after its first (so the pointer and the picture have settled).
SnimekVidea snimek(const Obdelnik& oblast, const NastaveniSnimani& n) {
  SberacSnimku sberac;
  X11Obrazovka o(oblast, n, sberac.naSnimek());
  o.spust();
  const bool dva = pockejNa([&] { return sberac.pocet() >= 2; }, 5s);
  o.zastav();
  EXPECT_TRUE(dva) << "no second frame";
  return sberac.posledni();
}

SnimekVidea prizpusobenyCely(const SnimekVidea& s, const NastaveniSnimani::Zmenseni& z) {
  SnimekVidea v;
  v.sirka = z.sirka;
  v.vyska = z.vyska;
  v.radek_bajtu = z.sirka * 4;
  auto px = std::make_shared<std::vector<uint8_t>>(size_t(v.radek_bajtu) * size_t(v.vyska));
  PohledObrazu p;
  p.data = s.pixely->data();
  p.radekBajtu = size_t(s.radek_bajtu);
  p.sirka = s.sirka;
  p.vyska = s.vyska;
  tyrka::capture::prizpusob(p, z.jak, px->data(), z.sirka, z.vyska);
  v.pixely = std::move(px);
  return v;
}

std::string hex(const SnimekVidea& s) {
  std::string t;
  char b[4];
  for (size_t i = 0; s.pixely && i < std::min<size_t>(s.pixely->size(), 64); ++i) {
    std::snprintf(b, sizeof b, "%02x", (*s.pixely)[i]);
    t += b;
  }
  return t;
}

// Both ways for the same still picture and pointer: the small frame, and a whole grab fitted.
void porovnej(TestovaciDisplej& t, const std::string& co, const Obdelnik& oblast,
              const NastaveniSnimani::Zmenseni& z, int ukazatelX, int ukazatelY, SnimekVidea* maly = nullptr) {
  t.posunUkazatel(ukazatelX, ukazatelY);
  NastaveniSnimani cele;
  cele.jenZmeny = false;
  const SnimekVidea celySnimek = snimek(oblast, cele);
  NastaveniSnimani male = cele;
  male.zmenseni = z;
  const SnimekVidea s = snimek(oblast, male);
  ASSERT_TRUE(celySnimek.platny()) << co;
  ASSERT_TRUE(s.platny()) << co;
  EXPECT_EQ(s.sirka, z.sirka) << co;
  EXPECT_EQ(s.vyska, z.vyska) << co;
  EXPECT_EQ(s.radek_bajtu, z.sirka * 4) << co;
  const SnimekVidea ocekavany = prizpusobenyCely(celySnimek, z);
  EXPECT_EQ(*s.pixely, *ocekavany.pixely) << co << "\n  piecewise " << hex(s) << "\n  whole     " << hex(ocekavany);
  if (maly) *maly = s;
}

TEST(X11ObrazovkaZmenseni, ASmallFrameEqualsTheWholeGrabFitted) {
  struct Pripad {
    const char* co;
    Obdelnik oblast;
    NastaveniSnimani::Zmenseni zmenseni;
  } pripady[] = {
      // 1920 × 1080 into 2 × 2 with the aspect kept: one content row from rows 539–540 and columns 479–480
      // and 1439–1440, black above and below.
      {"a meeting's picture", {0, 0, 1920, 1080}, {2, 2, Prizpusobeni::vejitSe}},
      {"stretched", {0, 0, 1920, 1080}, {2, 2, Prizpusobeni::roztahnout}},
      {"a display that is part of the screen", {300, 120, 1001, 701}, {7, 3, Prizpusobeni::vejitSe}},
      {"a larger small frame", {0, 0, 1920, 1080}, {64, 36, Prizpusobeni::vejitSe}},
  };
  TestovaciDisplej t;
  Display* d = t.dpy();
  ASSERT_NE(d, nullptr);
  const Window plocha = vzorovaPlocha(d, 1920, 1080);
  for (const auto& p : pripady) porovnej(t, p.co, p.oblast, p.zmenseni, 5, 5);
  XDestroyWindow(d, plocha);
  XSync(d, False);
}

TEST(X11ObrazovkaZmenseni, ThePointerComesIntoTheSmallFrameAsIntoAWholeGrab) {
  // The pointer's 16 × 16 image is moved across the pixels a meeting's picture is made of (columns 479–480,
  // rows 539–540), so its edges pass over them: every position must give what a whole grab gives, and the
  // positions must give several different frames (the pointer covering none, some or all of them).
  TestovaciDisplej t;
  Display* d = t.dpy();
  ASSERT_NE(d, nullptr);
  const Window plocha = vzorovaPlocha(d, 1920, 1080);
  const NastaveniSnimani::Zmenseni z{2, 2, Prizpusobeni::vejitSe};
  std::set<std::vector<uint8_t>> ruzne;
  for (int posun : {-40, -24, -17, -11, -7, -4, -2, -1, 0, 1, 3}) {
    SnimekVidea maly;
    porovnej(t, "pointer at +" + std::to_string(posun), {0, 0, 1920, 1080}, z, 479 + posun, 539 + posun, &maly);
    if (maly.platny()) ruzne.insert(*maly.pixely);
  }
  EXPECT_GE(ruzne.size(), 3u) << "the pointer never partly covered the sampled pixels";
  XDestroyWindow(d, plocha);
  XSync(d, False);
}

TEST(X11ObrazovkaZmenseni, AMeetingsPictureComesEverySecondOfAStillScreen) {
  // One frame a second, only changes asked, nothing changing: the picture still comes at every tick (the
  // first at once), not every other second when a tick runs a hair before the second is up.
  TestovaciDisplej t;
  t.posunUkazatel(5, 5);
  NastaveniSnimani n;
  n.snimkuZaSekundu = 1;
  n.jenZmeny = true;
  n.zmenseni = NastaveniSnimani::Zmenseni{2, 2, Prizpusobeni::vejitSe};
  SberacSnimku sberac;
  X11Obrazovka o({0, 0, 1920, 1080}, n, sberac.naSnimek());
  const auto start = std::chrono::steady_clock::now();
  o.spust();
  // Ticks at 0, 1, 2, 3, 4 and 5 s, counted by the frames' grab times; the stretch is over once a frame grabbed
  // after it has come (the next tick, however late a busy machine lets it run).
  const auto do_ = start + 5300ms;
  EXPECT_TRUE(pockejNa([&] { return sberac.pocetMezi(do_, do_ + std::chrono::hours(1)) > 0; }, 30s));
  o.zastav();
  EXPECT_GE(sberac.pocetMezi(start, do_), 5u);
  EXPECT_LE(sberac.pocetMezi(start, do_), 7u);
}

TEST(X11ObrazovkaZmenseni, AFrameTooLargeToReadPiecewiseComesWhole) {
  TestovaciDisplej t;
  NastaveniSnimani n;
  n.jenZmeny = false;
  n.zmenseni = NastaveniSnimani::Zmenseni{1280, 720, Prizpusobeni::vejitSe};
  const SnimekVidea s = snimek({0, 0, 1920, 1080}, n);
  EXPECT_EQ(s.sirka, 1920);
  EXPECT_EQ(s.vyska, 1080);
}

}  // namespace
