/*
 * Computes the bubble's square from stored values or pointer movement. umisteni, posunuto and
 * zmenenaVelikost each build a candidate square and pass it through oriznuto, which has the last
 * word on side and position. Only nactiUlozene and uloz touch the settings.
 */
#include "recorder/KameraGeometrie.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/sys/UlozisteNastaveni.h"

namespace tyrka::kamera {

namespace {

double vzdalenost(Bod a, Bod b) { return std::hypot(a.x - b.x, a.y - b.y); }

std::optional<double> cislo(const sys::UlozisteNastaveni& n, std::string_view klic) {
  // A stored NaN or infinity is treated as absent, so it can't reach the geometry.
  const auto v = n.desetinneCislo(std::string(klic));
  if (v && std::isfinite(*v)) return v;
  return std::nullopt;
}

}  // namespace

Obdelnik viditelnaPlochaDispleje(const std::optional<Obdelnik>& displej, const std::vector<Plocha>& plochy) {
  if (!displej || displej->prazdny()) return {};
  const auto prekryv = [&](const Obdelnik& r) {
    const double w = std::min(r.pravy(), displej->pravy()) - std::max(r.x, displej->x);
    const double h = std::min(r.dolni(), displej->dolni()) - std::max(r.y, displej->y);
    // Both sides must be positive: for a screen apart in both directions, two negatives would
    // multiply into a false overlap.
    return w > 0 && h > 0 ? w * h : 0.0;
  };
  const Plocha* nejlepsi = nullptr;
  double nejvic = 0;
  for (const auto& p : plochy) {
    const double k = prekryv(p.nativni);
    // The strict comparison keeps the first of equally covering screens and never picks one with
    // no overlap.
    if (k > nejvic) {
      nejvic = k;
      nejlepsi = &p;
    }
  }
  return nejlepsi ? nejlepsi->volna : *displej;
}

double prumerZUlozeneho(std::optional<double> ulozeny) {
  // Written as a negation so that NaN also falls back to the default.
  if (!ulozeny || !(*ulozeny > 0)) return vychoziPrumer;
  return std::clamp(*ulozeny, minPrumer, maxPrumer);
}

Obdelnik oriznuto(const Obdelnik& r, const Obdelnik& V) {
  if (V.prazdny()) return {r.x, r.y, r.sirka, r.sirka};
  // The side may drop below minPrumer here: an area 100 high gives 100.
  const double s = std::min({r.sirka, V.sirka, V.vyska});
  // Since s fits V, the right limit is never left of V.x. With V from 0 to 1000 and side 200, x =
  // 950 becomes 800.
  const double x = std::min(V.pravy() - s, std::max(V.x, r.x));
  const double y = std::min(V.dolni() - s, std::max(V.y, r.y));
  return {x, y, s, s};
}

Obdelnik umisteni(double strana, std::optional<double> x, std::optional<double> y, const Obdelnik& V) {
  Bod roh{V.x + odsazeni, V.dolni() - odsazeni - strana};
  if (x && y && std::isfinite(*x) && std::isfinite(*y)) roh = {*x, *y};
  return oriznuto({roh.x, roh.y, strana, strana}, V);
}

bool naOkraji(Bod bod, double strana) {
  const double r = strana / 2;
  // For side 200 the limit is 82 from the centre, so the square's corners count as rim too.
  return vzdalenost(bod, {r, r}) > hraniceOkraje * r;
}

Obdelnik posunuto(const Obdelnik& ramec, Bod zacatek, Bod ted, const Obdelnik& V) {
  // ramec must be the frame from the press; an already moved one would add the travel twice.
  return oriznuto({ramec.x + (ted.x - zacatek.x), ramec.y + (ted.y - zacatek.y), ramec.sirka, ramec.vyska}, V);
}

Obdelnik zmenenaVelikost(const Obdelnik& ramec, Bod zacatek, Bod ted, const Obdelnik& V) {
  const Bod c = ramec.stred();
  // Width 200 with the pointer going from 100 to 130 away gives 260.
  const double strana =
      std::clamp(ramec.sirka + 2 * (vzdalenost(ted, c) - vzdalenost(zacatek, c)), minPrumer, maxPrumer);
  return oriznuto({c.x - strana / 2, c.y - strana / 2, strana, strana}, V);
}

Ulozene nactiUlozene(const sys::UlozisteNastaveni& n) {
  // The diameter is returned unclamped; prumerZUlozeneho applies the range.
  return {cislo(n, klicPrumer), cislo(n, klicX), cislo(n, klicY)};
}

void uloz(sys::UlozisteNastaveni& n, const Obdelnik& ramec) {
  n.nastav(std::string(klicX), ramec.x);
  n.nastav(std::string(klicY), ramec.y);
  n.nastav(std::string(klicPrumer), ramec.sirka);
}

}  // namespace tyrka::kamera
