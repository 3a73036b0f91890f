#pragma once
// Which bytes of a local media file the page gets for its "Range" header: the whole file (200), one range
// (206), or nothing (416). Only the first "bytes=<first>-<last>" in the header counts; a number that is empty
// or does not fit 64 bits counts as absent. Pure; any thread.
//
//   RozsahBajtu r = rozsahBajtu("bytes=2-5", 10);   // {206, 2, 5}

#include <cstdint>
#include <optional>
#include <string_view>

namespace tyrka {

struct RozsahBajtu {
  int stav = 200;             // 200, 206 or 416
  std::uint64_t od = 0;       // first byte (200, 206)
  std::uint64_t po = 0;       // last byte, inclusive (200, 206)
  std::uint64_t velikost = 0;
  std::uint64_t delka() const { return stav == 416 ? 0 : po - od + 1; }
  bool operator==(const RozsahBajtu&) const = default;
};

RozsahBajtu rozsahBajtu(std::optional<std::string_view> hlavicka, std::uint64_t velikost);

}  // namespace tyrka
