#include "app/DetekceSchuzky.h"

#include <utility>

namespace tyrka {

namespace {

template <typename F>
bool ano(const F& f) {
  return f && f();
}

}  // namespace

DetekceSchuzky::DetekceSchuzky(Sondy sondy, Casovace& casovace) : s_(std::move(sondy)), casovace_(casovace) {}

DetekceSchuzky::~DetekceSchuzky() { casovace_.zrus(overeni_); }

bool DetekceSchuzky::aplikace() const { return s_.hovorovaAplikace && s_.hovorovaAplikace().has_value(); }

void DetekceSchuzky::tik(const std::function<void()>& zdravi) {
  mikrofonSekund_ = ano(s_.mikrofonPouzivan) ? mikrofonSekund_ + 1 : 0;
  hlidejKonecHovoru();
  if (zdravi) zdravi();

  // The call-application probe is not asked while a dictation records or transcribes: our own dictation
  // holds the microphone then. The 10-tick rule still applies, so a long dictation keeps the bar expanded.
  const bool schuzka =
      mikrofonSekund_ > 0 && ((!ano(s_.diktuje) && aplikace()) || mikrofonSekund_ >= kTikuBezAplikace);
  if (!schuzka) {
    if (schuzkaDetekovana_) {
      nastavDetekci(false);
      if (s_.skryjNabidku) s_.skryjNabidku();
    }
    return;
  }
  const auto rezim = s_.rezim ? s_.rezim() : std::nullopt;
  if (!rezim) {
    const bool crm = ano(s_.crmNahrava);
    if (!crm == schuzkaDetekovana_) return;
    nastavDetekci(!crm);
    if (crm) {
      if (s_.skryjNabidku) s_.skryjNabidku();
      return;
    }
  } else {
    if (schuzkaDetekovana_) return;
    nastavDetekci(true);
  }
  nabidni();
}

void DetekceSchuzky::nastavDetekci(bool hodnota) {
  schuzkaDetekovana_ = drzetKvuliSchuzce_ = hodnota;
  if (s_.aktualizujVelikost) s_.aktualizujVelikost();
}

void DetekceSchuzky::nabidni() {
  if (s_.rezim && s_.rezim()) return;
  if (ano(s_.diktuje)) return;
  if (s_.zapnuto && !s_.zapnuto("oznameni.zacalaSchuzka")) return;
  // The CRM may pick the call up a moment after the microphone starts: look again before offering.
  casovace_.zrus(overeni_);
  overeni_ = casovace_.jednou(kOvereniNabidky, [this] {
    overeni_ = 0;
    if (s_.rezim && s_.rezim()) return;
    if (ano(s_.crmNahrava)) return;
    if (s_.ukazNabidku) s_.ukazNabidku();
  });
}

void DetekceSchuzky::hlidejKonecHovoru(std::optional<std::optional<RezimNahravani>> rezim) {
  std::optional<RezimNahravani> ucinny;
  if (rezim) {
    ucinny = *rezim;
  } else if (s_.rezim) {
    ucinny = s_.rezim();
  }
  if ((s_.zapnuto && !s_.zapnuto("samoZastavitPoHovoru")) || ucinny != RezimNahravani::schuzka) {
    hovorBezel_ = false;
    hovorKonecSekund_ = 0;
    return;
  }
  if (ano(s_.pozastaveno)) {
    if (aplikace()) {
      // Paused during this very call: the user wants it paused until the call is over.
      if (!hovorPriPauze_ && s_.pokracuj) s_.pokracuj();
    } else {
      hovorPriPauze_ = false;
    }
    return;
  }
  if (aplikace()) {
    hovorBezel_ = true;
    hovorKonecSekund_ = 0;
    return;
  }
  if (!hovorBezel_ || ano(s_.zastavitPozdeji)) return;
  if (++hovorKonecSekund_ < kTikuDoKonce) return;
  hovorBezel_ = false;
  hovorKonecSekund_ = 0;
  const bool potichu = s_.zapnuto && !s_.zapnuto("oznameni.konecHovoru");
  if (s_.nabidniZastaveni) s_.nabidniZastaveni(kOdpocetKonce_s, kZpravaKonce, true, potichu);
}

void DetekceSchuzky::poPauze() {
  hovorPriPauze_ = aplikace();
  hovorBezel_ = false;
  hovorKonecSekund_ = 0;
}

}  // namespace tyrka
