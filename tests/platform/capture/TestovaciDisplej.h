#pragma once
// Test windows drawn through a second X connection of our own, the pointer moved through XTest, and
// a real window manager (jwm) started for the tests that need one.

struct _XDisplay;

#include "platform/capture/Obdelnik.h"

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace tyrka::test {

// 0xRRGGBB
using Barva = uint32_t;
// An X window id (kept free of the Xlib header, whose macros clash with GoogleTest).
using XOkno = unsigned long;

class TestovaciDisplej {
 public:
  // Fails the test when DISPLAY is missing (run under scripts/test-env).
  TestovaciDisplej();
  ~TestovaciDisplej();
  TestovaciDisplej(const TestovaciDisplej&) = delete;
  TestovaciDisplej& operator=(const TestovaciDisplej&) = delete;

  _XDisplay* dpy() const { return dpy_; }

  struct Okno {
    capture::Obdelnik meze;
    Barva barva = 0;
    std::string titulek;          // _NET_WM_NAME (UTF-8), unless empty
    std::string titulekLatin1;    // WM_NAME as STRING, unless empty
    long pid = -1;                // _NET_WM_PID; -1 = this process, 0 = none
    std::string stroj;            // WM_CLIENT_MACHINE, unless empty
    std::string trida;            // WM_CLASS class, unless empty
    bool namapovat = true;
    std::string typ;              // _NET_WM_WINDOW_TYPE atom name, unless empty
  };
  // Creates the window and, when mapped, waits until the server shows it.
  XOkno vytvor(const Okno& o);
  void prebarvi(XOkno w, Barva b);
  void presun(XOkno w, int x, int y);
  void zmenVelikost(XOkno w, int sirka, int vyska);
  void ukaz(XOkno w);
  void skryj(XOkno w);
  void zvedni(XOkno w);
  void znic(XOkno w);
  void posunUkazatel(int x, int y);

 private:
  void pockejNa(XOkno w, int typUdalosti);
  _XDisplay* dpy_ = nullptr;
};

// jwm with an empty configuration and a private HOME, for as long as the object lives.
class SpravceOken {
 public:
  // True when jwm is installed; tests that need it skip otherwise.
  static bool jeNainstalovany();
  SpravceOken();
  ~SpravceOken();
  bool bezi() const { return pid_ > 0; }

 private:
  std::filesystem::path slozka_;
  pid_t pid_ = -1;
};

}  // namespace tyrka::test
