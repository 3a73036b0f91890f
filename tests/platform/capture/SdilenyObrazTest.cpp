#include "platform/capture/SdilenyObraz.h"

#include "TestovaciDisplej.h"
#include "platform/capture/X11Spojeni.h"

#include <gtest/gtest.h>
// After GoogleTest: its templates must not meet the Xlib macros.
#include <X11/Xlib.h>

#include <cstring>

using tyrka::capture::SdilenyObraz;
using tyrka::capture::X11Spojeni;
using tyrka::test::TestovaciDisplej;

namespace {
uint32_t bod(const SdilenyObraz& o, int x, int y) {
  uint32_t p;
  std::memcpy(&p, o.data() + size_t(y) * o.radekBajtu() + size_t(x) * 4, 4);
  return p & 0xFFFFFF;
}
}  // namespace

// Both ways of reading (shared memory and plain XGetImage) give the same pixels, at changing sizes.
TEST(SdilenyObraz, ReadsTheSamePixelsThroughSharedMemoryAndWithout) {
  TestovaciDisplej t;
  const uint32_t barva = 0x1A2B3C;
  const auto okno = t.vytvor({.meze = {40, 50, 320, 240}, .barva = barva});
  X11Spojeni x;
  XWindowAttributes a{};
  ASSERT_TRUE(XGetWindowAttributes(x.dpy(), okno, &a));
  for (bool sdilena : {true, false}) {
    SdilenyObraz obraz(x, a.visual, a.depth, sdilena);
    struct Cteni {
      int x, y, w, h;
    } cteni[] = {{0, 0, 10, 10}, {0, 0, 320, 240}, {100, 20, 50, 30}, {0, 0, 320, 240}};
    for (const auto& c : cteni) {
      const auto chyba = obraz.nacti(okno, c.x, c.y, c.w, c.h);
      ASSERT_FALSE(chyba) << *chyba;
      EXPECT_EQ(obraz.sdilenaPamet(), sdilena);
      EXPECT_GE(obraz.radekBajtu(), c.w * 4);
      EXPECT_EQ(bod(obraz, 0, 0), barva);
      EXPECT_EQ(bod(obraz, c.w - 1, c.h - 1), barva);
    }
    // Reading past the window's edge, or a window that is gone, is an error to report, not a crash.
    EXPECT_TRUE(obraz.nacti(okno, 300, 200, 100, 100).has_value());
  }
  t.znic(okno);
  SdilenyObraz obraz(x, a.visual, a.depth);
  const auto chyba = obraz.nacti(okno, 0, 0, 10, 10);
  ASSERT_TRUE(chyba.has_value());
  EXPECT_NE(chyba->find("Bad"), std::string::npos) << *chyba;
}
