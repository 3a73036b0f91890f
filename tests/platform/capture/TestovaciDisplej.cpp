/*
 * Creates and changes real X windows for the capture tests and runs a jwm process for those that
 * need a window manager. Each window operation ends in XSync, so the server has handled it before
 * a test looks through another connection. Where the effect shows up only as an event or a later
 * state, the code polls with a time limit and records a test failure when it runs out. SpravceOken
 * uses the same polling to learn when jwm has taken over the display and when it has let go.
 */
#include "TestovaciDisplej.h"

#include "platform/capture/X11Spojeni.h"
#include "support/Cekani.h"

#include <gtest/gtest.h>
// After GoogleTest: its templates must not meet the Xlib macros.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

// POSIX leaves this declaration to the program. SpravceOken copies the environment from it.
extern char** environ;

namespace tyrka::test {

using namespace std::chrono_literals;

namespace {
// False means the atom is created when the server does not know it yet.
Atom atom(Display* d, const char* jmeno) { return XInternAtom(d, jmeno, False); }
}  // namespace

// A failure here is recorded but does not throw, so the object still exists with a null dpy_,
// which the destructor checks for.
TestovaciDisplej::TestovaciDisplej() {
  if (!std::getenv("DISPLAY")) ADD_FAILURE() << "DISPLAY chybí: testy x11 běží pod scripts/test-env";
  dpy_ = XOpenDisplay(nullptr);
  if (!dpy_) ADD_FAILURE() << "X displej nejde otevřít";
}

TestovaciDisplej::~TestovaciDisplej() {
  if (dpy_) XCloseDisplay(dpy_);
}

// The properties are set before the window is mapped, so that whoever reacts to the mapping, such
// as a window manager, already finds the title, process, class and type.
Window TestovaciDisplej::vytvor(const Okno& o) {
  const Window koren = DefaultRootWindow(dpy_);
  const Window w = XCreateSimpleWindow(dpy_, koren, o.meze.x, o.meze.y, unsigned(o.meze.sirka), unsigned(o.meze.vyska),
                                       0, 0, o.barva);
  // Where the test put it, also under a window manager.
  XSizeHints rady{};
  rady.flags = USPosition | USSize;
  rady.x = o.meze.x;
  rady.y = o.meze.y;
  rady.width = o.meze.sirka;
  rady.height = o.meze.vyska;
  XSetWMNormalHints(dpy_, w, &rady);
  if (!o.titulek.empty())
    XChangeProperty(dpy_, w, atom(dpy_, "_NET_WM_NAME"), atom(dpy_, "UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(o.titulek.data()), int(o.titulek.size()));
  if (!o.titulekLatin1.empty())
    XChangeProperty(dpy_, w, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(o.titulekLatin1.data()), int(o.titulekLatin1.size()));
  if (o.pid != 0) {
    // Xlib takes format 32 data as an array of long, even where long has 64 bits, so the value
    // must not be narrowed to a 32-bit type.
    const long pid = o.pid < 0 ? long(getpid()) : o.pid;
    XChangeProperty(dpy_, w, atom(dpy_, "_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
  }
  if (!o.stroj.empty())
    XChangeProperty(dpy_, w, XA_WM_CLIENT_MACHINE, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(o.stroj.data()), int(o.stroj.size()));
  if (!o.trida.empty()) {
    // WM_CLASS holds two strings, instance and class, each ended by a null byte: class "Abc" gives
    // "test", null, "Abc", null, 9 bytes in all. The nulls are built as one-character strings
    // because a "\0" literal would append nothing.
    const std::string s = "test" + std::string(1, '\0') + o.trida + std::string(1, '\0');
    XChangeProperty(dpy_, w, XA_WM_CLASS, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(s.data()), int(s.size()));
  }
  if (!o.typ.empty()) {
    const long typ = long(atom(dpy_, o.typ.c_str()));
    XChangeProperty(dpy_, w, atom(dpy_, "_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&typ), 1);
  }
  // Has to come before the mapping, or MapNotify would not be sent to this connection and the wait
  // would time out.
  XSelectInput(dpy_, w, StructureNotifyMask);
  if (o.namapovat) {
    XMapWindow(dpy_, w);
    pockejNa(w, MapNotify);
  }
  XSync(dpy_, False);
  return w;
}

// Takes the first matching event of this window off the queue and leaves the others there. The
// check does not block, so the 5 s limit holds. The free function is called by its full name
// because this method hides it.
void TestovaciDisplej::pockejNa(Window w, int typ) {
  XEvent e;
  const bool prislo = tyrka::test::pockejNa([&] { return XCheckTypedWindowEvent(dpy_, w, typ, &e) == True; }, 5s);
  EXPECT_TRUE(prislo) << "událost " << typ << " okna " << w << " nepřišla";
}

void TestovaciDisplej::prebarvi(Window w, Barva b) {
  // A new background alone does not repaint what is already shown. Clearing the window does.
  XSetWindowBackground(dpy_, w, b);
  XClearWindow(dpy_, w);
  XSync(dpy_, False);
}

void TestovaciDisplej::presun(Window w, int x, int y) {
  XMoveWindow(dpy_, w, x, y);
  XSync(dpy_, False);
}

void TestovaciDisplej::zmenVelikost(Window w, int sirka, int vyska) {
  XResizeWindow(dpy_, w, unsigned(sirka), unsigned(vyska));
  XSync(dpy_, False);
}

// Expects a window that is not mapped: mapping a mapped one sends no new MapNotify. The event
// arrives because vytvor selected structure events for the window.
void TestovaciDisplej::ukaz(Window w) {
  XMapWindow(dpy_, w);
  pockejNa(w, MapNotify);
  XSync(dpy_, False);
}

void TestovaciDisplej::skryj(Window w) {
  XUnmapWindow(dpy_, w);
  pockejNa(w, UnmapNotify);
  XSync(dpy_, False);
}

void TestovaciDisplej::zvedni(Window w) {
  XRaiseWindow(dpy_, w);
  XSync(dpy_, False);
}

void TestovaciDisplej::znic(Window w) {
  XDestroyWindow(dpy_, w);
  XSync(dpy_, False);
}

void TestovaciDisplej::posunUkazatel(int x, int y) {
  // Screen -1 stands for the one the pointer is on.
  XTestFakeMotionEvent(dpy_, -1, x, y, CurrentTime);
  XSync(dpy_, False);
  // The server moves the pointer when it handles its input queue, not with the request.
  const bool tam = tyrka::test::pockejNa(
      [&] {
        Window koren = 0, dite = 0;
        int rx = -1, ry = -1, wx = 0, wy = 0;
        unsigned int maska = 0;
        XQueryPointer(dpy_, DefaultRootWindow(dpy_), &koren, &dite, &rx, &ry, &wx, &wy, &maska);
        // Compares root coordinates, the ones the motion was given in, not those relative to a
        // window.
        return rx == x && ry == y;
      },
      5s);
  EXPECT_TRUE(tam) << "the pointer did not move to " << x << "," << y;
}

// --- window manager -------------------------------------------------------------------------------

bool SpravceOken::jeNainstalovany() {
  const char* cesta = std::getenv("PATH");
  std::stringstream s(cesta ? cesta : "");
  std::string slozka;
  while (std::getline(s, slozka, ':'))
    if (!slozka.empty() && access((slozka + "/jwm").c_str(), X_OK) == 0) return true;
  return false;
}

namespace {
// The window manager's check window, when one runs and answers for itself.
Window kontrolniOkno(capture::X11Spojeni& x) {
  Display* d = x.dpy();
  const Atom a = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
  auto precti = [&](Window w) -> Window {
    Atom typ = None;
    int format = 0;
    unsigned long n = 0, zbyva = 0;
    unsigned char* data = nullptr;
    Window v = 0;
    // The property may outlive a window manager: the window it names may be gone.
    x.zachyt([&] {
      if (XGetWindowProperty(d, w, a, 0, 1, False, XA_WINDOW, &typ, &format, &n, &zbyva, &data) == Success &&
          data && n == 1)
        v = Window(reinterpret_cast<unsigned long*>(data)[0]);
    });
    if (data) XFree(data);
    return v;
  };
  const Window k = precti(x.koren());
  return k && precti(k) == k ? k : 0;
}
}  // namespace

SpravceOken::SpravceOken() {
  // mkdtemp replaces the six X characters in place, so the path is read back from vzor afterwards.
  std::string vzor = (std::filesystem::temp_directory_path() / "tyrka-jwm-XXXXXX").string();
  if (!mkdtemp(vzor.data())) {
    ADD_FAILURE() << "dočasná složka nejde vytvořit";
    return;
  }
  slozka_ = vzor;
  const auto konfigurace = slozka_ / "jwmrc";
  // The stream is a temporary and closes at the end of the statement, so the file is complete
  // before jwm starts.
  std::ofstream(konfigurace) << "<?xml version=\"1.0\"?>\n<JWM>\n<Desktops width=\"1\" height=\"1\"/>\n</JWM>\n";

  std::vector<std::string> prostredi;
  for (char** e = environ; *e; ++e) {
    const std::string s = *e;
    // Dropping HOME and the XDG_ variables keeps the user's own settings away from jwm. HOME then
    // points to the temporary folder.
    if (s.rfind("HOME=", 0) == 0 || s.rfind("XDG_", 0) == 0) continue;
    prostredi.push_back(s);
  }
  prostredi.push_back("HOME=" + slozka_.string());
  // Holds pointers into the strings of prostredi, so that vector must not change from here until
  // the spawn. The null pointer ends the list.
  std::vector<char*> env;
  for (auto& s : prostredi) env.push_back(s.data());
  env.push_back(nullptr);
  std::string a0 = "jwm", a1 = "-f", a2 = konfigurace.string();
  char* argv[] = {a0.data(), a1.data(), a2.data(), nullptr};
  if (posix_spawnp(&pid_, "jwm", nullptr, nullptr, argv, env.data()) != 0) {
    // The value of pid_ is unspecified after a failed spawn. Resetting it keeps bezi() false and
    // the destructor from signalling a foreign process.
    pid_ = -1;
    ADD_FAILURE() << "jwm nejde spustit";
    return;
  }
  capture::X11Spojeni x;
  // A started process does not manage windows yet, so the constructor waits up to 10 s for the
  // check window.
  EXPECT_TRUE(pockejNa([&] { return kontrolniOkno(x) != 0; }, 10s)) << "jwm se nerozběhl";
}

SpravceOken::~SpravceOken() {
  // The guard matters: kill with -1 would signal every process this one is allowed to.
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int stav = 0;
    // Reaps the child, so no zombie remains, and makes sure jwm has exited before its folder is
    // removed.
    waitpid(pid_, &stav, 0);
    // The next test must not meet its check window: wait until the server has let the connection go.
    capture::X11Spojeni x;
    pockejNa([&] { return kontrolniOkno(x) == 0; }, 5s);
  }
  if (!slozka_.empty()) {
    // With an error code a failed removal is ignored and does not throw out of the destructor.
    std::error_code chyba;
    std::filesystem::remove_all(slozka_, chyba);
  }
}

}  // namespace tyrka::test
