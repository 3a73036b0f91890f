#pragma once
// A sound track of a recording that could not be written any more: which one, why, and whether the disk
// is full (then the whole recording stops at once instead of going on without sound).

#include <exception>
#include <string>

namespace tyrka {

struct SelhaniStopy {
  std::string stopa;   // the file: "system.m4a", "mic.m4a"
  std::string duvod;   // the writer's own text
  bool plnyDisk = false;

  // The failure of a write that threw `chyba`. Any thread.
  static SelhaniStopy z(const std::string& stopa, const std::exception& chyba);
  // "system.m4a nejde zapsat (…)".
  std::string text() const { return stopa + " nejde zapsat (" + duvod + ")"; }
};

}  // namespace tyrka
