#pragma once
// The camera bubble's geometry as plain functions: its diameter, where it stands, how dragging moves and
// resizes it, and keeping it inside the recorded display. Screen coordinates with the origin at the top-left
// corner of the virtual desktop, y growing downwards; lengths in device-independent pixels. Pure; any thread.
//
// Settings: "kameraPrumer" (diameter), "kameraX" (left edge), "kameraY" (top edge), numbers.

#include <optional>
#include <string_view>
#include <vector>

namespace tyrka {
namespace sys {
class UlozisteNastaveni;
}

namespace kamera {

inline constexpr double minPrumer = 120;
inline constexpr double maxPrumer = 480;
inline constexpr double vychoziPrumer = 200;
inline constexpr double odsazeni = 24;        // default place: this far in from the left and bottom edges
inline constexpr double hraniceOkraje = 0.82; // beyond this part of the radius a press resizes

inline constexpr std::string_view klicPrumer = "kameraPrumer";
inline constexpr std::string_view klicX = "kameraX";
inline constexpr std::string_view klicY = "kameraY";

struct Bod {
  double x = 0, y = 0;
  bool operator==(const Bod&) const = default;
};

struct Obdelnik {
  double x = 0, y = 0, sirka = 0, vyska = 0;
  double pravy() const { return x + sirka; }
  double dolni() const { return y + vyska; }
  Bod stred() const { return {x + sirka / 2, y + vyska / 2}; }
  bool prazdny() const { return !(sirka > 0) || !(vyska > 0); }
  bool operator==(const Obdelnik&) const = default;
};

// A screen as the desktop shows it: where it lies in the X server's pixels (to match it with a recorded
// display) and its visible area without panels and docks in the bubble's coordinates.
struct Plocha {
  Obdelnik nativni;
  Obdelnik volna;
};

// The visible area of the recorded display `displej` (its bounds in the X server's pixels): the visible area
// of the screen that covers most of it; the display's bounds themselves when no screen covers any of it;
// empty without a display.
Obdelnik viditelnaPlochaDispleje(const std::optional<Obdelnik>& displej, const std::vector<Plocha>& plochy);

// The diameter from the stored value: nothing, or not above 0, gives 200; anything else is held to 120…480.
double prumerZUlozeneho(std::optional<double> ulozeny);

// The square kept inside the visible area V: its side shrinks to fit V's width and height, and it is pushed
// back inside, flush with the nearest edges. With no screen (V empty) the square stays as it is.
Obdelnik oriznuto(const Obdelnik& ctverec, const Obdelnik& V);

// Where the bubble of side `strana` stands: at the stored corner when both coordinates are finite numbers,
// else 24 in from the left and bottom edges of V; kept inside V.
Obdelnik umisteni(double strana, std::optional<double> x, std::optional<double> y, const Obdelnik& V);

// Whether a press at `bod` (relative to the bubble's own top-left corner) lies on the rim, which resizes, rather
// than inside, which moves: farther from the centre than 0.82 of the radius.
bool naOkraji(Bod bod, double strana);

// Dragging the inside: the frame at the press shifted by the pointer's travel, kept inside V. Only the result's
// origin is applied to the bubble.
Obdelnik posunuto(const Obdelnik& ramec, Bod zacatek, Bod ted, const Obdelnik& V);

// Dragging the rim: the centre stays and the rim follows the pointer — the side grows by twice the change of
// the pointer's distance from the centre, held to 120…480, then kept inside V.
Obdelnik zmenenaVelikost(const Obdelnik& ramec, Bod zacatek, Bod ted, const Obdelnik& V);

// The stored place and diameter: a value that is absent or no number reads as nothing. Any thread.
struct Ulozene {
  std::optional<double> prumer, x, y;
};
Ulozene nactiUlozene(const sys::UlozisteNastaveni& nastaveni);
// Stores the bubble's left edge, top edge and width. Any thread; blocks briefly on the settings file.
void uloz(sys::UlozisteNastaveni& nastaveni, const Obdelnik& ramec);

}  // namespace kamera
}  // namespace tyrka
