#include "app/KridloAktualizace.h"

#include "app/SluzbaAktualizaci.h"

namespace tyrka {

KridloAktualizace::KridloAktualizace(Zavislosti z) : z_(std::move(z)) {
  if (!z_.zapnuto) return;
  sluzba_ = std::make_unique<SluzbaAktualizaci>(SluzbaAktualizaci::Okoli{
      .casovace = z_.casovace,
      .muzeTed = z_.muzeTed,
      .ukonci = z_.ukonci,
      .sluzba = z_.sluzba,
  });
}

KridloAktualizace::~KridloAktualizace() = default;

bool KridloAktualizace::prejmenuj() { return sluzba_ ? sluzba_->prejmenuj(z_.argumenty) : z_.sousede.prejmenuj(); }

void KridloAktualizace::spust() {
  if (sluzba_) {
    sluzba_->spust();
  } else {
    z_.sousede.spustAktualizace();
  }
}

void KridloAktualizace::nainstalujHlidace() {
  if (sluzba_) {
    sluzba_->nainstalujHlidace();
  } else {
    z_.sousede.nainstalujHlidace();
  }
}

void KridloAktualizace::poZobrazeniListy() {
  if (sluzba_) sluzba_->poZobrazeniListy();
}

void KridloAktualizace::zkontrolujTed(std::function<void(const std::string&)> odpoved) {
  if (sluzba_) {
    sluzba_->zkontrolujTed(std::move(odpoved));
  } else {
    z_.sousede.aktualizujTed(std::move(odpoved));
  }
}

}  // namespace tyrka
