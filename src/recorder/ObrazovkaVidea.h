#pragma once
// The display that screen videos record: the list for the menu "Obrazovka u videa", the stored choice
// (setting "obrazovkaVidea", the display's stable text id) turned into a display number for the capture,
// and the chosen display for the camera bubble. A stored display that is not connected falls back to the
// main display without being erased, so it is recorded again once it is back.
//
// The display's stable id (output name and EDID hash) stands in the place of a display UUID, its X number
// (the RandR output) in the place of the display number.

#include "platform/capture/X11Displeje.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tyrka {

class ObrazovkaVidea final {
 public:
  struct Polozka {
    std::string uuid;   // the display's stable id: the value stored when the user picks it
    std::string nazev;  // the menu title
    uint32_t id = 0;    // the display number
    bool operator==(const Polozka&) const = default;
  };

  ObrazovkaVidea() = delete;

  // The connected displays in the system's order (the main one first): a display whose name is shared
  // with another gets " " and its position (from 1) appended, the main one " (hlavní)"; displays without a
  // stable id or number are left out. Any thread; blocks for a few round trips to the X server.
  static std::vector<Polozka> seznam();
  // The number of the display that screen videos record. Any thread.
  static uint32_t displej();
  // The recorded display with its bounds (for the camera bubble): the chosen one, else the first of the
  // list; nothing without displays. Any thread.
  static std::optional<capture::Displej> obrazovka();

  // A display's number.
  static uint32_t cislo(const capture::Displej& d) { return d.cislo; }

  // The same rules over a given list of displays and the stored choice (none = the main display).
  static std::vector<Polozka> seznam(const std::vector<capture::Displej>& displeje);
  static uint32_t displej(const std::vector<capture::Displej>& displeje, const std::optional<std::string>& volba);
  static std::optional<capture::Displej> obrazovka(const std::vector<capture::Displej>& displeje,
                                                   const std::optional<std::string>& volba);
  // displej() over a given list with the stored setting. Any thread.
  static uint32_t displej(const std::vector<capture::Displej>& displeje);
  // The main display's number: the display marked main, else the first; 0 without displays.
  static uint32_t hlavni(const std::vector<capture::Displej>& displeje);
};

}  // namespace tyrka
