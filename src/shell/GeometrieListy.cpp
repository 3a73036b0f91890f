/*
 * Computes where the floating bar and its side panels go, as functions whose results depend on
 * their arguments alone. A look is chosen from the application's state, the look gives length and
 * thickness, and the edge decides which of them becomes the width. The widget layout and the
 * docking position both build on that size. The one piece with memory is TazeniListy, which
 * carries a press from stisk() through repeated posun() calls to uvolni(). The message, offer and
 * bubble layouts stand apart and chain their frames from the left.
 */
#include "shell/GeometrieListy.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace tyrka {

namespace {

// Raised to the lower bound first, then lowered to the upper one: when the range is empty the upper bound wins.
double doMezi(double hodnota, double dolni, double horni) { return std::min(std::max(hodnota, dolni), horni); }

double vzdalenost(Bod a, Bod b) { return std::hypot(b.x - a.x, b.y - a.y); }

}  // namespace

std::optional<Obdelnik> viditelnaPlochaPro(Bod bod, const std::vector<Obrazovka>& obrazovky,
                                           std::optional<std::size_t> hlavni) {
  for (const auto& o : obrazovky)
    if (o.ramec.obsahuje(bod)) return o.viditelna;
  // An index past the end of the list counts as no main screen: index 2 with two screens ends in
  // nullopt instead of reading outside the vector.
  if (hlavni && *hlavni < obrazovky.size()) return obrazovky[*hlavni].viditelna;
  return std::nullopt;
}

bool jeVodorovna(Hrana hrana) { return hrana == Hrana::nahore || hrana == Hrana::dole; }

VzhledListy vzhledListy(bool sbalit, const StavListy& stav) {
  if (sbalit) return VzhledListy::sbalena;
  if (stav.diktuje || stav.prepisuje) return VzhledListy::diktovani;
  if (stav.nahrava) return stav.pozastaveno ? VzhledListy::nahravaniPauza : VzhledListy::nahravani;
  return VzhledListy::necinna;
}

Velikost delkaATloustka(VzhledListy vzhled) {
  switch (vzhled) {
    case VzhledListy::sbalena: return {44, 22};
    case VzhledListy::diktovani: return {110, 30};
    case VzhledListy::nahravaniPauza: return {84, 30};
    case VzhledListy::nahravani: return {98, 30};
    case VzhledListy::necinna: return {92, 30};
  }
  // Reached only with a value outside the enumerators; it then gets the size of the idle look.
  return {92, 30};
}

Velikost velikostPanelu(VzhledListy vzhled, Hrana hrana) {
  const Velikost lt = delkaATloustka(vzhled);
  return jeVodorovna(hrana) ? lt : Velikost{lt.vyska, lt.sirka};
}

RozlozeniListy rozlozeniListy(VzhledListy vzhled, bool prepisuje, Hrana hrana) {
  RozlozeniListy r;
  r.panel = velikostPanelu(vzhled, hrana);
  const double L = delkaATloustka(vzhled).sirka;
  const double T = delkaATloustka(vzhled).vyska;
  // 3 for the 30 pt looks. The collapsed bar is 22 thick, so c is -1 there and the 24 pt frames
  // overhang it by 1 pt on both sides; that look shows no widget.
  const double c = (T - 24) / 2;
  const bool vodorovne = jeVodorovna(hrana);
  // A widget `d` long along the bar and `t` across it, `od` from the bar's start (left, or top on a side)
  // and `napric` from its lower (or left) side.
  auto podel = [&](double od, double napric, double d, double t) {
    // On a side the distance counts from the top while y grows upwards, so it is mirrored within
    // L. With L = 110, od = 3 and d = 24 the frame spans y 83 to 107, which leaves 3 pt to the
    // top.
    return vodorovne ? Obdelnik{od, napric, d, t} : Obdelnik{napric, L - od - d, t, d};
  };
  auto nastav = [&](PrvekListy p, Obdelnik ramec) { r.prvky[static_cast<std::size_t>(p)].ramec = ramec; };

  const PrvekListy hlavni[] = {PrvekListy::diktovat, PrvekListy::schuzka, PrvekListy::video};
  // A step of 30 is a 26 pt button plus a 4 pt gap. The buttons start at 3, 33 and 63, and the
  // last ends at 89, 3 pt before the end of the 92 pt idle bar.
  for (int i = 0; i < 3; ++i) nastav(hlavni[i], podel(30.0 * i + 3, (T - 26) / 2, 26, 26));
  nastav(PrvekListy::zrusit, podel(3, c, 24, 24));
  // 27 is the 24 pt button plus a 3 pt margin, so it mirrors the button at the start of the bar
  // whatever L is.
  nastav(PrvekListy::potvrdit, podel(L - 27, c, 24, 24));
  nastav(PrvekListy::pauza, podel(3, c, 24, 24));
  nastav(PrvekListy::stopka, podel(L - 27, c, 24, 24));
  // Every widget gets a frame, even one that stays hidden; visibility is decided separately below.
  // While recording, the indicator fills exactly the room between the two buttons: with L = 98 it
  // spans 27 to 71, and when paused, with L = 84, it spans 27 to 57.
  switch (vzhled) {
    case VzhledListy::diktovani:
      nastav(PrvekListy::indikator, podel((L - 50) / 2, c, 50, 24));
      break;
    case VzhledListy::nahravani:
    case VzhledListy::nahravaniPauza:
      nastav(PrvekListy::indikator, podel(27, c, L - 54, 24));
      break;
    case VzhledListy::sbalena:
    case VzhledListy::necinna:
      nastav(PrvekListy::indikator, podel(8, c, 30, 24));
      break;
  }

  auto ukaz = [&](PrvekListy p) { r.prvky[static_cast<std::size_t>(p)].viditelny = true; };
  switch (vzhled) {
    case VzhledListy::sbalena:
      break;
    case VzhledListy::necinna:
      for (auto p : hlavni) ukaz(p);
      break;
    case VzhledListy::nahravani:
    case VzhledListy::nahravaniPauza:
      ukaz(PrvekListy::pauza);
      ukaz(PrvekListy::indikator);
      ukaz(PrvekListy::stopka);
      break;
    case VzhledListy::diktovani:
      ukaz(PrvekListy::indikator);
      if (!prepisuje) {
        ukaz(PrvekListy::zrusit);
        ukaz(PrvekListy::potvrdit);
      }
      break;
  }
  return r;
}

Bod cilovyPocatek(Hrana hrana, const Obdelnik& soucasny, Velikost nova, const Obdelnik& V) {
  double x = soucasny.midX() - nova.sirka / 2;
  double y = soucasny.midY() - nova.vyska / 2;
  // Only the coordinate across the edge is replaced; the one along it keeps the old centre. A bar
  // at the bottom centred on x = 500 that grows from 92 to 110 moves its origin from 454 to 445.
  switch (hrana) {
    case Hrana::vlevo: x = V.minX() + kOdstupOdHrany; break;
    case Hrana::vpravo: x = V.maxX() - kOdstupOdHrany - nova.sirka; break;
    case Hrana::nahore: y = V.maxY() - kOdstupOdHrany - nova.vyska; break;
    case Hrana::dole: y = V.minY() + kOdstupOdHrany; break;
  }
  // With V from 0 to 1000 and a panel 92 wide, x stays within 8 to 900. With V only 100 wide the
  // upper bound is 0, below the lower bound 8, and x becomes 0.
  x = doMezi(x, V.minX() + kOdstupOdHrany, V.maxX() - kOdstupOdHrany - nova.sirka);
  y = doMezi(y, V.minY() + kOdstupOdHrany, V.maxY() - kOdstupOdHrany - nova.vyska);
  return {x, y};
}

Hrana nejblizsiHrana(const Obdelnik& F, const Obdelnik& V) {
  // The order of the rows decides ties, because the search replaces its candidate only on a
  // strictly smaller distance. A centre outside V gives a negative distance to the edge it has
  // crossed, so that edge beats those it has not crossed.
  const std::pair<Hrana, double> kandidati[] = {
      {Hrana::vlevo, F.midX() - V.minX()},
      {Hrana::vpravo, V.maxX() - F.midX()},
      {Hrana::dole, F.midY() - V.minY()},
      {Hrana::nahore, V.maxY() - F.midY()},
  };
  auto nejlepsi = kandidati[0];
  for (const auto& k : kandidati)
    if (k.second < nejlepsi.second) nejlepsi = k;
  return nejlepsi.first;
}

Bod prvniPocatek(Velikost panel, const Obdelnik& V) { return {V.midX() - panel.sirka / 2, V.minY() + 8}; }

std::string textUlozenehoRamce(const Obdelnik& okno, const Obdelnik& obrazovka) {
  std::string text;
  // lround rounds halves away from zero, so 12.5 is written as 13 and the fraction is gone when
  // the text is read back.
  for (double v : {okno.x, okno.y, okno.sirka, okno.vyska, obrazovka.x, obrazovka.y, obrazovka.sirka, obrazovka.vyska})
    text += std::to_string(static_cast<long long>(std::lround(v))) + " ";
  return text;
}

std::optional<Obdelnik> ramecZTextu(std::string_view text) {
  std::istringstream vstup{std::string(text)};
  double c[4];
  // Only the first four numbers are read; the screen's four behind them are ignored, and a text
  // without them is accepted too.
  for (double& x : c)
    if (!(vstup >> x) || !std::isfinite(x)) return std::nullopt;
  if (c[2] <= 0 || c[3] <= 0) return std::nullopt;
  return Obdelnik{c[0], c[1], c[2], c[3]};
}

// The enlarged frame is still half-open: for a panel at x = 100 that is 92 wide, 97 counts as over
// the bar and 195 does not.
bool mysNadListou(const Obdelnik& panel, Bod mys) { return panel.rozsireny(3).obsahuje(mys); }

void TazeniListy::stisk(Bod mys, Bod pocatekOkna) {
  // tahne_ is left as it is; uvolni() clears it. Each press therefore needs its release before the
  // next one, or the new press would begin as a drag.
  zacatek_ = mys;
  puvodni_ = pocatekOkna;
}

std::optional<Bod> TazeniListy::posun(Bod mys, Velikost okno, const std::vector<Obrazovka>& obrazovky,
                                      std::optional<std::size_t> hlavni) {
  if (!zacatek_) return std::nullopt;
  // The threshold applies only until the drag has begun. After that, moving back close to the
  // starting point still moves the panel.
  if (!tahne_ && vzdalenost(*zacatek_, mys) < kPrahTazeni) return std::nullopt;
  tahne_ = true;
  // Measured from the press and not from the previous call, so limiting one step does not shift
  // the later ones. With the window at (100, 50), a press at (120, 60) and the pointer at (150,
  // 60), the origin is (130, 50).
  Bod pocatek{puvodni_.x + mys.x - zacatek_->x, puvodni_.y + mys.y - zacatek_->y};
  // The limit comes from the screen under the pointer, so the panel can cross to another screen.
  // It may touch the visible edge here, without the 8 pt gap of docking. With no screen to go by,
  // the origin stays unlimited.
  if (auto V = viditelnaPlochaPro(mys, obrazovky, hlavni)) {
    pocatek.x = doMezi(pocatek.x, V->minX(), V->maxX() - okno.sirka);
    pocatek.y = doMezi(pocatek.y, V->minY(), V->maxY() - okno.vyska);
  }
  return pocatek;
}

bool TazeniListy::uvolni() {
  zacatek_.reset();
  // Read before it is cleared, since the caller needs to know how the press ended.
  const bool bylo = tahne_;
  tahne_ = false;
  return bylo;
}

bool kliknutiPlati(std::optional<Bod> stisk, Bod uvolneni, bool uvnitrTlacitka) {
  return (!stisk || vzdalenost(*stisk, uvolneni) <= kPrahTazeni) && uvnitrTlacitka;
}

Bod umisteniBokem(Hrana hrana, const Obdelnik& P, const Obdelnik& kotva, Velikost v) {
  switch (hrana) {
    case Hrana::vlevo: return {P.maxX() + 8, kotva.midY() - v.vyska / 2};
    case Hrana::vpravo: return {P.minX() - 8 - v.sirka, kotva.midY() - v.vyska / 2};
    case Hrana::nahore: return {kotva.midX() - v.sirka / 2, P.minY() - 8 - v.vyska};
    case Hrana::dole: return {kotva.midX() - v.sirka / 2, P.maxY() + 8};
  }
  return {};
}

RozlozeniZpravy rozlozZpravu(Velikost text, std::optional<Velikost> tl, std::optional<Velikost> tl2) {
  constexpr double H = 44;
  RozlozeniZpravy r;
  r.text = {18, (H - text.vyska) / 2, text.sirka, text.vyska};
  // The running right edge of the row. A text 100 wide ends at 118; a first button 60 wide then
  // spans 130 to 190, and the panel is 204 wide. Without buttons it is 132.
  double konec = r.text.maxX();
  if (tl) {
    r.tl = Obdelnik{konec + 12, (H - tl->vyska) / 2, tl->sirka, tl->vyska};
    konec = r.tl->maxX();
  }
  if (tl2) {
    // Right after the first button, or after the text when the first is hidden: the width below counts it so.
    r.tl2 = Obdelnik{konec + 8, (H - tl2->vyska) / 2, tl2->sirka, tl2->vyska};
    konec = r.tl2->maxX();
  }
  r.panel = {konec + 14, H};
  return r;
}

RozlozeniNabidky rozlozNabidku(Velikost text, Velikost nahrat) {
  constexpr double H = 44;
  RozlozeniNabidky r;
  r.text = {18, (H - text.vyska) / 2, text.sirka, text.vyska};
  r.nahrat = {r.text.maxX() + 12, (H - nahrat.vyska) / 2, nahrat.sirka, nahrat.vyska};
  r.zavrit = {r.nahrat.maxX() + 6, 10, 24, 24};
  // The same chain as the frames above, plus 10 pt after the close button; change both together.
  // With a text of 100 and a button of 60, the button starts at 130, the close button at 196, and
  // the panel is 230 wide.
  r.panel = {text.sirka + 18 + 12 + nahrat.sirka + 6 + 24 + 10, H};
  return r;
}

RozlozeniBubliny rozlozBublinu(Velikost text) {
  constexpr double H = 36;
  // 32 is the 16 pt margin on both sides of the text.
  return {{text.sirka + 32, H}, {16, (H - text.vyska) / 2, text.sirka, text.vyska}};
}

}  // namespace tyrka
