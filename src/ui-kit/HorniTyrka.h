#pragma once
// Two building blocks of the main window's screens (settings, onboarding, the corrections dictionary):
//  - HorniTyrka: the top bar, a back button ("chevron.left", tool tip "Zpět (Esc)") at the leading edge over
//    centred content; 12 pt of space at the sides, 4 above, 14 below. Escape itself is the window's.
//  - SekceKarta: a titled card, its title (12 pt medium, secondary colour, 4 pt in) above the content on a card
//    with 12 pt corners and a 1 pt outline, 14 pt of space inside at the sides; the content brings its own
//    vertical spacing.
// Both draw in an explicit appearance. Main thread only.

#include <functional>

#include <QWidget>

#include "ui-kit/Styl.h"

class QLabel;

namespace tyrka {

class TlacitkoStyl;

class HorniTyrka final : public QWidget {
  Q_OBJECT

 public:
  // `stred`: the centred content (taken over), or nullptr.
  HorniTyrka(std::function<void()> zpet, QWidget* stred, Vzhled v, QWidget* rodic = nullptr);
  TlacitkoStyl* zpet() const { return zpet_; }
  void nastavVzhled(Vzhled v);

 private:
  TlacitkoStyl* zpet_;
};

class SekceKarta final : public QWidget {
  Q_OBJECT

 public:
  // `obsah`: the card's content (taken over).
  SekceKarta(const QString& nadpis, QWidget* obsah, Vzhled v, QWidget* rodic = nullptr);
  void nastavVzhled(Vzhled v);
  QLabel* nadpis() const { return nadpis_; }

 private:
  class Karta;
  QLabel* nadpis_;
  Karta* karta_;
};

}  // namespace tyrka
