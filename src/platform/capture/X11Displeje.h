#pragma once
// The connected displays (monitors) of the X screen, read through XRandR.

#include "platform/capture/Obdelnik.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tyrka::capture {

class X11Spojeni;

struct Displej {
  // Stable text id of the display across sessions: the output name, followed by ":" and a hash of the
  // monitor's EDID when it reports one ("HDMI-1:3f9a…"), so the same monitor on the same connector keeps it.
  std::string id;
  // Number of the display for as long as the X server runs (its RandR output, or the root window when
  // the server has no monitors); never 0.
  uint32_t cislo = 0;
  // Name for menus: the monitor's own name from its EDID, else the output name.
  std::string nazev;
  Obdelnik meze;  // in root coordinates
  bool hlavni = false;  // the primary monitor; without one, the monitor at (0, 0); else the first
};

class X11Displeje final {
 public:
  // Opens its own connection (empty name = DISPLAY). Throws std::runtime_error when it cannot.
  explicit X11Displeje(const std::string& displej = {});
  ~X11Displeje();
  X11Displeje(const X11Displeje&) = delete;
  X11Displeje& operator=(const X11Displeje&) = delete;

  // The active displays, the main one first, then in the server's order. A server without RandR
  // monitors gives the whole root window as one display. Any thread; blocks for a few round trips.
  std::vector<Displej> seznam();

  // The monitor name stored in an EDID block (descriptor 0xFC), trimmed; empty when there is none.
  static std::string nazevZEdid(const std::vector<uint8_t>& edid);
  // The stable id for an output name and its EDID (empty EDID: the name alone).
  static std::string idDispleje(const std::string& vystup, const std::vector<uint8_t>& edid);

 private:
  std::mutex mutex_;
  std::unique_ptr<X11Spojeni> spojeni_;
};

}  // namespace tyrka::capture
