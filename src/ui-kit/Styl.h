#pragma once
// The program's small visual vocabulary: named neutral greys, each with one value for a dark and one for a
// light desktop appearance. The appearance is an explicit parameter (the widgets take it from the desktop's
// colour-scheme preference, the picture self-tests draw both), so nothing here asks the desktop itself.

#include <cstdint>

namespace tyrka {

enum class Vzhled { tmavy, svetly };

// A colour with a dark and a light value, each 24-bit RGB (red, green, blue bytes from high to low).
struct DvojiBarva {
  std::uint32_t tmava = 0;
  std::uint32_t svetla = 0;
  std::uint32_t pro(Vzhled v) const { return v == Vzhled::tmavy ? tmava : svetla; }
  bool operator==(const DvojiBarva&) const = default;
};

namespace Styl {

// Dark value first, light second.
constexpr DvojiBarva ns(std::uint32_t tmava, std::uint32_t svetla) { return {tmava, svetla}; }

inline constexpr DvojiBarva pozadi = ns(0x111111, 0xFAFAFA);      // window background
inline constexpr DvojiBarva panel = ns(0x161616, 0xF3F3F3);       // side panels
inline constexpr DvojiBarva plocha = ns(0x1C1C1C, 0xEFEFEF);      // content surfaces
inline constexpr DvojiBarva text = ns(0xEDEDED, 0x111111);        // normal text
inline constexpr DvojiBarva vedlejsi = ns(0xA0A0A0, 0x666666);    // secondary text, inactive items
inline constexpr DvojiBarva vyber = ns(0x222222, 0xE6E6E6);       // selection background
inline constexpr DvojiBarva hlavni = ns(0xEDEDED, 0x111111);      // primary (accent) fill
inline constexpr DvojiBarva hlavniText = ns(0x111111, 0xFFFFFF);  // text on a primary fill
inline constexpr DvojiBarva tlacitko = ns(0x222222, 0xE8E8E8);    // ordinary button fill, switch off
inline constexpr DvojiBarva shrnuti = ns(0xBDBDBD, 0x3A3A3A);     // summary text
inline constexpr DvojiBarva karta = ns(0x181818, 0xFFFFFF);       // card background
inline constexpr DvojiBarva okrajKarty = ns(0x343434, 0xDCDCDC);  // card border, switch outline
inline constexpr DvojiBarva webPozadi = ns(0x0B0B0B, 0xFFFFFF);   // background behind the web library

}  // namespace Styl

}  // namespace tyrka
