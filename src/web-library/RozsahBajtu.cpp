#include "web-library/RozsahBajtu.h"

#include <charconv>
#include <limits>

namespace tyrka {

namespace {

bool cislice(char c) { return c >= '0' && c <= '9'; }

// A run of digits as a 64-bit signed number (the largest a file offset can be); nothing when empty or too large.
std::optional<std::uint64_t> cislo(std::string_view s) {
  if (s.empty()) return std::nullopt;
  std::int64_t v = 0;
  const auto [konec, chyba] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (chyba != std::errc() || konec != s.data() + s.size() || v < 0) return std::nullopt;
  return static_cast<std::uint64_t>(v);
}

}  // namespace

RozsahBajtu rozsahBajtu(std::optional<std::string_view> hlavicka, std::uint64_t velikost) {
  RozsahBajtu r;
  r.velikost = velikost;
  const auto cely = [&] {
    if (velikost == 0) {
      r.stav = 416;
      return r;
    }
    r.stav = 200;
    r.od = 0;
    r.po = velikost - 1;
    return r;
  };
  if (!hlavicka) return cely();
  // The first "bytes=" followed by digits, "-", digits (either run may be empty).
  const std::string_view h = *hlavicka;
  std::size_t hledej = 0;
  for (;;) {
    const std::size_t z = h.find("bytes=", hledej);
    if (z == std::string_view::npos) return cely();
    std::size_t i = z + 6;
    const std::size_t a = i;
    while (i < h.size() && cislice(h[i])) ++i;
    if (i < h.size() && h[i] == '-') {
      const std::string_view prvni = h.substr(a, i - a);
      const std::size_t b = ++i;
      while (i < h.size() && cislice(h[i])) ++i;
      const std::string_view posledni = h.substr(b, i - b);
      const auto p = cislo(prvni);
      const auto k = cislo(posledni);
      r.stav = 206;
      if (velikost == 0) {
        r.stav = 416;
        return r;
      }
      if (p) {
        r.od = *p;
        r.po = k ? std::min(*k, velikost - 1) : velikost - 1;
      } else if (k) {
        r.od = *k < velikost ? velikost - *k : 0;
        r.po = velikost - 1;
      } else {
        r.od = 0;
        r.po = velikost - 1;
      }
      if (r.po < r.od) {
        r.stav = 416;
        r.od = r.po = 0;
      }
      return r;
    }
    hledej = z + 1;
  }
}

}  // namespace tyrka
