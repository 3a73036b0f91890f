#pragma once
// The floating bar's geometry as plain functions: its sizes per look, where its widgets sit, where it docks,
// how a drag moves it, where the panels beside it go.
//
// Every rule here works in bottom-up coordinates (y grows upwards; a rectangle's origin is its lower-left
// corner), for the screen as for a view. The widgets live in Qt's top-down coordinates; they cross over only
// through PrevodOsy, the single conversion, never formula by formula.

#include "base/Hrana.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tyrka {

struct Bod {
  double x = 0;
  double y = 0;
  bool operator==(const Bod&) const = default;
};

struct Velikost {
  double sirka = 0;
  double vyska = 0;
  bool operator==(const Velikost&) const = default;
};

struct Obdelnik {
  double x = 0;
  double y = 0;
  double sirka = 0;
  double vyska = 0;

  double minX() const { return x; }
  double maxX() const { return x + sirka; }
  double minY() const { return y; }
  double maxY() const { return y + vyska; }
  double midX() const { return x + sirka / 2; }
  double midY() const { return y + vyska / 2; }
  Bod pocatek() const { return {x, y}; }
  Bod stred() const { return {midX(), midY()}; }
  Velikost velikost() const { return {sirka, vyska}; }
  // Half-open on the upper sides, so two screens side by side never both hold a point.
  bool obsahuje(Bod b) const { return b.x >= minX() && b.x < maxX() && b.y >= minY() && b.y < maxY(); }
  Obdelnik rozsireny(double o) const { return {x - o, y - o, sirka + 2 * o, vyska + 2 * o}; }
  bool operator==(const Obdelnik&) const = default;
};

// The one crossing between top-down and bottom-up coordinates: a mirror about the horizontal line y = osa / 2.
// For a screen, osa is the lower edge of the primary screen in top-down coordinates (its top plus its height),
// which makes the primary screen's lower-left corner the bottom-up origin; for a view, osa is the view's height.
// The same formula converts in both directions.
struct PrevodOsy {
  double osa = 0;
  Obdelnik prevod(const Obdelnik& r) const { return {r.x, osa - r.y - r.vyska, r.sirka, r.vyska}; }
  Bod prevod(Bod b) const { return {b.x, osa - b.y}; }
};

// A screen: its whole frame and the part not covered by panels and docks.
struct Obrazovka {
  Obdelnik ramec;
  Obdelnik viditelna;
};

// The visible frame of the first screen (in list order) whose frame holds the point; else that of the main
// screen (`hlavni`, an index into the list); nothing when neither exists.
std::optional<Obdelnik> viditelnaPlochaPro(Bod bod, const std::vector<Obrazovka>& obrazovky,
                                           std::optional<std::size_t> hlavni);

bool jeVodorovna(Hrana hrana);

// ---- Looks and sizes ----------------------------------------------------------------------------------

enum class VzhledListy { sbalena, diktovani, nahravaniPauza, nahravani, necinna };

// What the application is doing, as far as the bar's look depends on it.
struct StavListy {
  bool diktuje = false;     // a dictation is being recorded
  bool prepisuje = false;   // a dictation is being transcribed
  bool nahrava = false;     // a recording (meeting or video) runs
  bool video = false;       // that recording is a screen video
  bool pozastaveno = false; // that recording is paused
};

// Dictation shown wins over a running recording; a collapsed bar shows neither.
VzhledListy vzhledListy(bool sbalit, const StavListy& stav);

// Length along the edge × thickness: 44 × 22, 110 × 30, 84 × 30, 98 × 30, 92 × 30.
Velikost delkaATloustka(VzhledListy vzhled);
// The panel's size on that edge: length × thickness on a horizontal edge, thickness × length on a side.
Velikost velikostPanelu(VzhledListy vzhled, Hrana hrana);

// ---- Widgets --------------------------------------------------------------------------------------------

enum class PrvekListy { diktovat, schuzka, video, zrusit, potvrdit, pauza, stopka, indikator };
inline constexpr std::size_t kPrvkuListy = 8;

struct UmisteniPrvku {
  Obdelnik ramec;  // in the bar view, bottom-up
  bool viditelny = false;
};

struct RozlozeniListy {
  Velikost panel;
  std::array<UmisteniPrvku, kPrvkuListy> prvky;
  const UmisteniPrvku& operator[](PrvekListy p) const { return prvky[static_cast<std::size_t>(p)]; }
};

// Size of the panel and the frame and visibility of every widget for a look on an edge. `prepisuje` hides the
// cancel and confirm buttons of the dictation look (only the indicator's dots remain).
RozlozeniListy rozlozeniListy(VzhledListy vzhled, bool prepisuje, Hrana hrana);

// ---- Placement on the screen ------------------------------------------------------------------------------

inline constexpr double kOdstupOdHrany = 8;

// The panel's origin after a layout: its current centre kept, then put 8 pt off its edge, then kept 8 pt inside
// the visible frame V on every side (the upper bound wins when V is too small for the panel).
Bod cilovyPocatek(Hrana hrana, const Obdelnik& soucasny, Velikost nova, const Obdelnik& V);

// The edge nearest to the panel's centre; ties keep the earlier of vlevo, vpravo, dole, nahore.
Hrana nejblizsiHrana(const Obdelnik& panel, const Obdelnik& V);

// The first placement when no frame was saved: centred on the bottom edge of the main screen's visible frame.
Bod prvniPocatek(Velikost panel, const Obdelnik& V);

// The saved frame of the bar's window (the setting "NSWindow Frame ZRMTyrka"): the window's frame, then the visible
// frame of its screen, bottom-up, as whole numbers each followed by a blank ("x y w h sx sy sw sh ").
std::string textUlozenehoRamce(const Obdelnik& okno, const Obdelnik& obrazovka);
// The window's frame from such a text; nothing when the text does not hold four numbers with a positive size.
std::optional<Obdelnik> ramecZTextu(std::string_view text);

// Whether the pointer counts as over the bar: the panel's frame enlarged by 3 pt on every side.
bool mysNadListou(const Obdelnik& panel, Bod mys);

// ---- Dragging and clicks ------------------------------------------------------------------------------------

inline constexpr double kPrahTazeni = 4;

// A press on the bar or one of its buttons: below 4 pt of movement it is a click, beyond it a drag that moves
// the panel with the pointer, kept inside the visible frame of the screen under the pointer.
class TazeniListy final {
 public:
  void stisk(Bod mys, Bod pocatekOkna);
  // The panel's new origin, or nothing while the press is still a click (or without a press).
  std::optional<Bod> posun(Bod mys, Velikost okno, const std::vector<Obrazovka>& obrazovky,
                           std::optional<std::size_t> hlavni);
  // Ends the press; true when it was a drag (the bar then snaps to its edge).
  bool uvolni();
  bool tahne() const { return tahne_; }

 private:
  std::optional<Bod> zacatek_;
  Bod puvodni_;
  bool tahne_ = false;
};

// A button fires on release when the pointer moved at most 4 pt since the press (or no press was seen) and the
// release lies inside the button.
bool kliknutiPlati(std::optional<Bod> stisk, Bod uvolneni, bool uvnitrTlacitka);

// ---- Panels beside the bar ------------------------------------------------------------------------------------

// The origin of a panel of `velikost` beside the bar's frame P on the side away from its edge, 8 pt off,
// centred on `kotva` across the bar (the hovered button for the bubble, the bar itself for the others).
Bod umisteniBokem(Hrana hrana, const Obdelnik& P, const Obdelnik& kotva, Velikost velikost);

// The message panel: text and up to two buttons in a row, 44 pt high. Frames bottom-up inside the panel.
struct RozlozeniZpravy {
  Velikost panel;
  Obdelnik text;
  std::optional<Obdelnik> tl;
  std::optional<Obdelnik> tl2;
};
RozlozeniZpravy rozlozZpravu(Velikost text, std::optional<Velikost> tl, std::optional<Velikost> tl2);

// The meeting offer: text, the "Nahrát" button and a 24 × 24 close button, 44 pt high.
struct RozlozeniNabidky {
  Velikost panel;
  Obdelnik text;
  Obdelnik nahrat;
  Obdelnik zavrit;
};
RozlozeniNabidky rozlozNabidku(Velikost text, Velikost nahrat);

// The hover bubble: the text 16 pt from the left, 36 pt high.
struct RozlozeniBubliny {
  Velikost panel;
  Obdelnik text;
};
RozlozeniBubliny rozlozBublinu(Velikost text);

}  // namespace tyrka
