#include "library/KresbaVlny.h"

#include <algorithm>
#include <cmath>

#include "library/VlnaVypocet.h"

namespace tyrka::kresbaVlny {

int pocet(double w) {
  w = std::max(w, 1.0);
  const double n = std::floor((w + 2) / 4.5);
  return static_cast<int>(std::clamp(n, 24.0, 200.0));
}

std::vector<BarVlny> bary(const Vlna* vlna, double w, double h, double cas, double delka) {
  w = std::max(w, 1.0);
  const int n = pocet(w);
  const double rozestup = w / n;
  const double sirka = std::max(rozestup - 2, 1.5);
  const double odsazeni = (rozestup - sirka) / 2;
  const double prehrano = delka > 0 && std::isfinite(cas) ? cas / delka * w : 0;
  const auto sloupky = VlnaVypocet::sloupky(vlna, n);
  std::vector<BarVlny> vysledek;
  vysledek.reserve(sloupky.size());
  for (int i = 0; i < n; ++i) {
    const auto& s = sloupky[static_cast<std::size_t>(i)];
    BarVlny b;
    b.x = i * rozestup + odsazeni;
    b.sirka = sirka;
    b.vyska = std::max(static_cast<double>(s.hodnota) * h, 3.0);
    b.y = (h - b.vyska) / 2;
    b.prehrano = delka > 0 && b.x + sirka / 2 <= prehrano;
    b.druhy = s.mluvci == 1;
    vysledek.push_back(b);
  }
  return vysledek;
}

double zlomek(double x, double w) {
  if (!(w > 0) || !std::isfinite(x)) return 0;
  return std::clamp(x / w, 0.0, 1.0);
}

double stredBubliny(double x, double w) { return std::min(std::max(x, 22.0), w - 22); }

}  // namespace tyrka::kresbaVlny
