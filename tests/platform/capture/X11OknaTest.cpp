#include "platform/capture/X11Okna.h"

#include "TestovaciDisplej.h"
#include "support/Cekani.h"

#include <gtest/gtest.h>
// After GoogleTest: its templates must not meet the Xlib macros.
#include <X11/Xlib.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <optional>

using namespace std::chrono_literals;
using tyrka::capture::InfoOkna;
using tyrka::capture::Obdelnik;
using tyrka::capture::X11Okna;
using tyrka::test::pockejNa;
using tyrka::test::SpravceOken;
using tyrka::test::TestovaciDisplej;

namespace {

std::optional<InfoOkna> najdi(const std::vector<InfoOkna>& s, Window w) {
  for (const auto& i : s)
    if (i.id == uint32_t(w)) return i;
  return std::nullopt;
}
// Position in the list (front = 0), or -1.
int poradi(const std::vector<InfoOkna>& s, Window w) {
  for (size_t i = 0; i < s.size(); ++i)
    if (s[i].id == uint32_t(w)) return int(i);
  return -1;
}

std::string mujProgram() {
  char cesta[PATH_MAX] = {};
  const ssize_t n = readlink("/proc/self/exe", cesta, sizeof cesta - 1);
  std::string s(cesta, n > 0 ? size_t(n) : 0);
  return s.substr(s.rfind('/') + 1);
}

}  // namespace

TEST(X11Okna, ListsWindowsFrontFirstWithTitleOwnerAndPlace) {
  TestovaciDisplej t;
  const Window a = t.vytvor({.meze = {10, 20, 300, 200}, .barva = 0x111111, .titulek = "Týrka – okno A"});
  const Window b = t.vytvor({.meze = {50, 60, 320, 240}, .barva = 0x222222, .titulek = "Okno B"});
  const Window skryte = t.vytvor({.meze = {0, 0, 250, 160}, .titulek = "Skryté", .namapovat = false});
  const Window latin1 = t.vytvor({.meze = {400, 0, 250, 160}, .titulekLatin1 = "Caf\xE9", .pid = 0});
  const Window cizi = t.vytvor({.meze = {700, 0, 250, 160},
                                .titulek = "Vzdálené",
                                .pid = 1,
                                .stroj = "jiny-pocitac.example",
                                .trida = "Ciziokno"});
  X11Okna okna;
  auto seznam = okna.seznam();

  // The window mapped last is in front.
  ASSERT_GE(poradi(seznam, a), 0);
  ASSERT_GE(poradi(seznam, b), 0);
  EXPECT_LT(poradi(seznam, b), poradi(seznam, a));
  t.zvedni(a);
  seznam = okna.seznam();
  EXPECT_LT(poradi(seznam, a), poradi(seznam, b));

  const auto infoA = najdi(seznam, a);
  ASSERT_TRUE(infoA);
  EXPECT_EQ(infoA->titulek, "Týrka – okno A");
  EXPECT_EQ(infoA->pid, getpid());
  EXPECT_EQ(infoA->vlastnik, mujProgram());
  EXPECT_EQ(infoA->meze, (Obdelnik{10, 20, 300, 200}));
  EXPECT_TRUE(infoA->naObrazovce);
  EXPECT_TRUE(infoA->bezne);

  const auto infoSkryte = najdi(seznam, skryte);
  ASSERT_TRUE(infoSkryte);
  EXPECT_FALSE(infoSkryte->naObrazovce);

  const auto infoLatin1 = najdi(seznam, latin1);
  ASSERT_TRUE(infoLatin1);
  EXPECT_EQ(infoLatin1->titulek, "Café");
  EXPECT_EQ(infoLatin1->pid, 0);  // none given

  // A process id of another computer means nothing here: the owner comes from the window's class.
  const auto infoCizi = najdi(seznam, cizi);
  ASSERT_TRUE(infoCizi);
  EXPECT_EQ(infoCizi->pid, 0);
  EXPECT_EQ(infoCizi->vlastnik, "Ciziokno");

  // Our own windows can be left out; a window of unknown owner stays.
  const auto bezVlastnich = okna.seznam(true);
  for (Window w : {a, b, skryte}) EXPECT_EQ(poradi(bezVlastnich, w), -1);
  EXPECT_GE(poradi(bezVlastnich, cizi), 0);
}

TEST(X11Okna, DocksMenusAndToolWindowsAreNotOrdinary) {
  struct Pripad {
    const char* typ;
    bool bezne;
  } pripady[] = {
      {"", true},
      {"_NET_WM_WINDOW_TYPE_NORMAL", true},
      {"_NET_WM_WINDOW_TYPE_DIALOG", true},
      {"_NET_WM_WINDOW_TYPE_DOCK", false},
      {"_NET_WM_WINDOW_TYPE_DESKTOP", false},
      {"_NET_WM_WINDOW_TYPE_UTILITY", false},
      {"_NET_WM_WINDOW_TYPE_POPUP_MENU", false},
  };
  TestovaciDisplej t;
  X11Okna okna;
  for (const auto& p : pripady) {
    const auto w = t.vytvor({.meze = {10, 10, 300, 200}, .typ = p.typ});
    const auto info = najdi(okna.seznam(), w);
    ASSERT_TRUE(info) << p.typ;
    EXPECT_EQ(info->bezne, p.bezne) << p.typ;
    t.znic(w);
  }
}

TEST(X11Okna, BrokenTitlesArriveAsValidText) {
  TestovaciDisplej t;
  const Window w = t.vytvor({.meze = {10, 10, 50, 50}, .titulek = std::string("A\xFF\xC3(B\x01") + "\xE2\x82"});
  X11Okna okna;
  const auto info = najdi(okna.seznam(), w);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->titulek, "A\xEF\xBF\xBD\xEF\xBF\xBD(B \xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(X11Okna, AWindowExistsUntilItIsDestroyed) {
  TestovaciDisplej t;
  const Window w = t.vytvor({.meze = {10, 10, 100, 100}});
  X11Okna okna;
  EXPECT_TRUE(okna.oknoExistuje(uint32_t(w)));
  t.skryj(w);
  EXPECT_TRUE(okna.oknoExistuje(uint32_t(w)));  // hidden is not gone
  t.znic(w);
  EXPECT_FALSE(okna.oknoExistuje(uint32_t(w)));
  EXPECT_FALSE(okna.oknoExistuje(0));
}

TEST(X11Okna, UnderAWindowManagerTheApplicationsWindowIsListedInStackingOrder) {
  if (!SpravceOken::jeNainstalovany()) GTEST_SKIP() << "jwm is not installed (scripts/setup installs it)";
  TestovaciDisplej t;
  SpravceOken spravce;
  const Window a = t.vytvor({.meze = {100, 100, 300, 200}, .titulek = "Okno A"});
  const Window b = t.vytvor({.meze = {200, 200, 300, 200}, .titulek = "Okno B"});
  X11Okna okna;
  std::vector<InfoOkna> seznam;
  ASSERT_TRUE(pockejNa(
      [&] {
        seznam = okna.seznam();
        return poradi(seznam, a) >= 0 && poradi(seznam, b) >= 0;
      },
      3s));
  EXPECT_LT(poradi(seznam, b), poradi(seznam, a));

  // Its place is the content's, inside the manager's frame.
  const auto infoA = najdi(seznam, a);
  EXPECT_EQ(infoA->titulek, "Okno A");
  EXPECT_EQ(infoA->pid, getpid());
  EXPECT_EQ(infoA->meze.sirka, 300);
  EXPECT_EQ(infoA->meze.vyska, 200);
  Window koren = 0, ram = 0, *deti = nullptr;
  unsigned int n = 0;
  XQueryTree(t.dpy(), a, &koren, &ram, &deti, &n);
  if (deti) XFree(deti);
  ASSERT_NE(ram, koren) << "the window manager did not frame the window";
  XWindowAttributes r{};
  XGetWindowAttributes(t.dpy(), ram, &r);
  EXPECT_GT(infoA->meze.y, r.y);  // below the title bar
  EXPECT_GE(infoA->meze.x, r.x);

  // Activated through the manager, A comes to the front.
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = a;
  e.xclient.message_type = XInternAtom(t.dpy(), "_NET_ACTIVE_WINDOW", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = 2;  // from a pager: honoured without focus-stealing rules
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(t.dpy(), DefaultRootWindow(t.dpy()), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XSync(t.dpy(), False);
  EXPECT_TRUE(pockejNa(
      [&] {
        seznam = okna.seznam();
        return poradi(seznam, a) >= 0 && poradi(seznam, a) < poradi(seznam, b);
      },
      3s));
}

// A window's icon as the window list's owner reads it from the X server: the 16 × 16 size of its three,
// none for a window without one.
TEST(X11Okna, IkonaOknaZeServeru) {
  TestovaciDisplej t;
  const Window s = t.vytvor({.meze = {10, 10, 300, 200}, .titulek = "S ikonou"});
  const Window bez = t.vytvor({.meze = {20, 20, 300, 200}, .titulek = "Bez ikony"});
  std::vector<unsigned long> v;
  for (auto [strana, barva] : {std::pair{32ul, 0xFF0000FFul}, {16ul, 0xFF00FF00ul}, {8ul, 0xFFFF0000ul}}) {
    v.push_back(strana);
    v.push_back(strana);
    v.insert(v.end(), strana * strana, barva);
  }
  XChangeProperty(t.dpy(), s, XInternAtom(t.dpy(), "_NET_WM_ICON", False), XInternAtom(t.dpy(), "CARDINAL", False),
                  32, PropModeReplace, reinterpret_cast<const unsigned char*>(v.data()), int(v.size()));
  XSync(t.dpy(), False);
  X11Okna okna;
  const auto ikona = okna.ikona(uint32_t(s));
  ASSERT_EQ(ikona.size(), 256u);
  EXPECT_EQ(ikona[0], 0xFF00FF00u);
  EXPECT_EQ(ikona[255], 0xFF00FF00u);
  EXPECT_TRUE(okna.ikona(uint32_t(bez)).empty());
  EXPECT_TRUE(okna.ikona(0).empty());
}
