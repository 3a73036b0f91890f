#pragma once
// The windows of the X screen, front to back, with their owners and titles (EWMH, or the window tree
// when no window manager publishes a list).

#include "platform/capture/Obdelnik.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tyrka::capture {

class X11Spojeni;

struct InfoOkna {
  uint32_t id = 0;       // the application's own X window (not the window manager's frame around it)
  int32_t pid = 0;       // owning process on this computer; 0 when unknown or on another computer
  std::string vlastnik;  // the owner's program name: from /proc, else the window's class
  std::string titulek;   // title in UTF-8, may be empty
  Obdelnik meze;         // the window's content in root coordinates
  bool naObrazovce = false;  // mapped and not minimised
  bool bezne = true;         // an ordinary application window or dialog (not a dock, desktop, menu, tooltip …)
};

// The icon of `strana` × `strana` pixels made from a _NET_WM_ICON property (width, height, then width × height
// ARGB values, one size after another); empty when no size in it is whole and valid.
std::vector<uint32_t> ikonaZVlastnosti(const std::vector<unsigned long>& vlastnost, int strana);

class X11Okna final {
 public:
  // Opens its own connection (empty name = DISPLAY). Throws std::runtime_error when it cannot.
  explicit X11Okna(const std::string& displej = {});
  ~X11Okna();
  X11Okna(const X11Okna&) = delete;
  X11Okna& operator=(const X11Okna&) = delete;

  // Every top-level application window, the frontmost first, hidden ones included (see naObrazovce).
  // With vynechatVlastni the windows of this process are left out. Any thread; blocks for a few round
  // trips per window.
  std::vector<InfoOkna> seznam(bool vynechatVlastni = false);

  // The window's icon (_NET_WM_ICON) as `strana` × `strana` ARGB pixels (0xAARRGGBB, rows top down), from the
  // smallest of its sizes that is at least that big (else the biggest), scaled by averaging; empty when the
  // window has no usable icon. Any thread; one round trip.
  std::vector<uint32_t> ikona(uint32_t id, int strana = 16);

  // Whether the window still exists (minimised or on another desktop counts as existing). Any thread;
  // one round trip.
  bool oknoExistuje(uint32_t id);

 private:
  struct Atomy;
  std::mutex mutex_;
  std::unique_ptr<X11Spojeni> spojeni_;
  std::unique_ptr<Atomy> atomy_;
};

}  // namespace tyrka::capture
