/*
 * Turns the current level, band values and animation phase into a list of shapes. tik() advances
 * the animation and kresba() only reads it, so painting again between ticks does not move the
 * phase or the smoothing. spust() fixes which of the two animations the ticks advance, so it
 * belongs at every timer start, after the look is set.
 */
#include "shell/ModelIndikatoru.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tyrka {

bool ModelIndikatoru::nastavCernobilou(bool cernobila) {
  if (cernobila == cernobila_) return false;
  cernobila_ = cernobila;
  vlna.hodnoty.assign(kPasem, 0.0f);
  return true;
}

double ModelIndikatoru::interval_s() const { return cernobila_ ? 1.0 / 30.0 : 0.05; }

void ModelIndikatoru::spust() { casovacCernobily_ = cernobila_; }

bool ModelIndikatoru::tik() {
  if (casovacCernobily_) {
    const std::vector<float> nove = pasma ? pasma() : std::vector<float>(kPasem, 0.0f);
    return vlna.krok(nove);
  }
  faze_ += 0.35;
  return true;
}

ModelIndikatoru::Kresba ModelIndikatoru::kresba(Velikost meze) const {
  const double mx = meze.sirka / 2;
  const double my = meze.vyska / 2;
  Kresba k;
  // A bar of `delka` across the axis and 2 pt along it, `posun` from the centre along the axis.
  auto sloupek = [&](double posun, double delka) {
    // On a side the offset is subtracted because y grows upwards, which puts the first bar at the
    // top.
    const Obdelnik r = vodorovne ? Obdelnik{mx + posun - 1, my - delka / 2, 2, delka}
                                 : Obdelnik{mx - delka / 2, my - posun - 1, delka, 2};
    k.tvary.push_back({r, 1, 1});
  };
  auto tecka = [&](double posun, double prumer, double alfa) {
    const Bod s = vodorovne ? Bod{mx + posun, my} : Bod{mx, my - posun};
    k.tvary.push_back({{s.x - prumer / 2, s.y - prumer / 2, prumer, prumer}, prumer / 2, alfa});
  };

  if (cernobila_ && !zpracovava && !diktovani) {
    k.barva = Barva::krem;
    if (pauza) {
      for (double posun : {-9.2, -4.6, 0.0, 4.6, 9.2}) tecka(posun, 2.5, 1);
      return k;
    }
    // The centre shows band 1, its neighbours band 0, then bands 2 … 5 outwards, mirrored.
    constexpr int B[] = {1, 0, 2, 3, 4, 5};
    const int pocet = static_cast<int>(vlna.hodnoty.size());
    for (int i = 0; i <= 10; ++i) {
      // With fewer than six bands the outer bars repeat the last one. With none the index is -1
      // and each bar keeps its base length of 2.
      const int index = std::min(pocet - 1, B[std::abs(i - 5)]);
      const double hodnota = index >= 0 ? vlna.hodnoty[static_cast<std::size_t>(index)] : 0.0;
      sloupek(3.4 * (i - 5), 13 * hodnota + 2);
    }
    return k;
  }
  if (zpracovava) {
    // Dot 0 first along the axis: left, or top on a side.
    for (int i = 0; i < 3; ++i) {
      // The negative half of the sine is cut off, so a dot rests at 0.35 and peaks at 1. Each dot
      // trails the one before it by 0.9 radians.
      const double alfa = 0.35 + 0.65 * std::max(0.0, std::sin(0.6 * faze_ - 0.9 * i));
      tecka(6.0 * (i - 1), 4, alfa);
    }
    return k;
  }
  k.barva = video ? Barva::cervena : Barva::bila;
  const int n = diktovani ? 11 : 5;
  const int half = n / 2;
  const double level = uroven ? uroven() : 0.0;
  for (int i = 0; i < n; ++i) {
    const int u = i - half;
    // The outermost bars get 0.3 of the centre's swing, and 2.5 is the floor for all. With five
    // bars at level 1, the centre reaches at most 9 + 2.5 = 11.5 and the ends 2.7 + 2.5 = 5.2.
    const double delka =
        pauza ? 2.5
              : (1 - 0.7 * std::abs(u) / half) * ((diktovani ? 12 : 7) * level + 2) * (0.5 + 0.5 * std::sin(1.3 * i + faze_)) +
                    2.5;
    sloupek(3.6 * u, delka);
  }
  return k;
}

}  // namespace tyrka
