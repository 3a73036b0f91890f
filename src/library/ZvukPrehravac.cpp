#include "library/ZvukPrehravac.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "platform/sys/HlavniVlakno.h"

namespace tyrka {

ZvukPrehravac::ZvukPrehravac(std::unique_ptr<MotorPrehravace> motor, QUrl url, OkoliPrehravace okoli)
    : motor_(std::move(motor)), url_(std::move(url)), okoli_(std::move(okoli)) {
  std::weak_ptr<int> zivy = zivot_;
  auto prvniDelka = std::make_shared<bool>(true);
  motor_->nastavUdalosti({
      .tik = [this, zivy] {
        if (!zivy.expired()) aktualizuj();
      },
      .delka = [this, zivy, prvniDelka](double delka) {
        if (zivy.expired() || !std::isfinite(delka)) return;
        nastavDelku(delka);
        // The picture runs' start position applies to the recording's own file, not to a swapped sound.
        if (*prvniDelka && okoli_.nahledPozice) skoc(delka * *okoli_.nahledPozice);
        *prvniDelka = false;
      },
      // A file that can no longer be read (moved away while it played) just stops the player.
      .konec = [this, zivy] {
        if (zivy.expired()) return;
        hratPoVymene_ = false;
        motor_->pauza();
        nastavHraje(false);
      },
  });
}

ZvukPrehravac::~ZvukPrehravac() {
  zivot_.reset();
  motor_->pauza();
  for (auto& v : vymeny_) v.request_stop();
  vymeny_.clear();  // joins: a swap being made stops at its next step and leaves no file
  motor_.reset();
  if (polozka_) odstran(*polozka_);
}

void ZvukPrehravac::nastavCas(double cas) {
  if (cas == cas_) return;
  cas_ = cas;
  emit zmeneno();
}

void ZvukPrehravac::nastavDelku(double delka) {
  if (delka == delka_) return;
  delka_ = delka;
  emit zmeneno();
}

void ZvukPrehravac::nastavHraje(bool hraje) {
  if (hraje == hraje_) return;
  hraje_ = hraje;
  emit zmeneno();
}

void ZvukPrehravac::aktualizuj() {
  if (!tahne_) {
    const double c = motor_->cas_s();
    nastavCas(std::isfinite(c) ? c : 0);
  }
  if (const auto d = motor_->delka_s(); d && std::isfinite(*d) && *d > 0) nastavDelku(*d);
  nastavHraje(motor_->rychlost() != 0 || hratPoVymene_);
}

void ZvukPrehravac::prepni() {
  if (hratPoVymene_) {
    hratPoVymene_ = false;
  } else if (motor_->rychlost() != 0) {
    motor_->pauza();
  } else {
    if (delka_ > 0 && cas_ >= delka_ - 0.5) skoc(0);
    if (chystaSeZvuk_)
      hratPoVymene_ = true;
    else
      motor_->hraj(rychlost_);
  }
  nastavHraje(motor_->rychlost() != 0 || hratPoVymene_);
}

void ZvukPrehravac::skoc(double t) {
  if (std::isnan(t)) t = 0;
  if (delka_ > 0 && t > delka_) t = delka_;
  if (t < 0) t = 0;
  // Without a length an infinite time cannot be a position.
  if (!std::isfinite(t)) t = 0;
  nastavCas(t);
  motor_->skoc(t);
}

void ZvukPrehravac::nastavRychlost(float rychlost) {
  if (rychlost != rychlost_) {
    rychlost_ = rychlost;
    emit zmeneno();
  }
  if (motor_->rychlost() != 0) motor_->hraj(rychlost_);
}

void ZvukPrehravac::nactiVlnu(bool video) {
  if (!okoli_.vlna || !url_.isLocalFile()) {
    if (okoli_.poVlne) okoli_.poVlne();
    return;
  }
  std::weak_ptr<int> zivy = zivot_;
  okoli_.vlna(Cesta(url_.toLocalFile().toStdString()), video, [this, zivy, poVlne = okoli_.poVlne](std::optional<Vlna> vlna) {
    if (!zivy.expired() && vlna && (!vlna_ || *vlna_ != *vlna)) {
      vlna_ = std::move(vlna);
      emit zmeneno();
    }
    if (poVlne) poVlne();
  });
}

void ZvukPrehravac::tahni(double zlomek) {
  zlomek = std::isfinite(zlomek) ? std::clamp(zlomek, 0.0, 1.0) : 0;
  tahne_ = true;
  nastavCas(zlomek * delka_);
}

void ZvukPrehravac::pustTah(double zlomek) {
  zlomek = std::isfinite(zlomek) ? std::clamp(zlomek, 0.0, 1.0) : 0;
  skoc(zlomek * delka_);
  tahne_ = false;
}

void ZvukPrehravac::odstran(const Cesta& polozka) {
  if (okoli_.odstranPolozku) okoli_.odstranPolozku(polozka);
}

void ZvukPrehravac::pouzijZvuk(const std::optional<Cesta>& zvuk) {
  if (!zvuk || zvukVidea_ == zvuk) return;
  zvukVidea_ = *zvuk;
  if (!okoli_.polozka || !url_.isLocalFile()) return;
  // The thread gets copies: it never touches the player, which may be gone when the copy ends.
  auto udelej = okoli_.polozka;
  auto odstranit = okoli_.odstranPolozku;
  std::function<void(std::function<void()>)> naHlavni = okoli_.naHlavnim;
  if (!naHlavni) naHlavni = sys::naHlavnimVlakne;
  std::weak_ptr<int> zivy = zivot_;
  chystaSeZvuk_ = true;
  vymeny_.emplace_back([this, zivy, udelej, odstranit, naHlavni, video = Cesta(url_.toLocalFile().toStdString()), zvuk = *zvuk](std::stop_token stop) {
    std::optional<Cesta> polozka;
    try {
      polozka = udelej(video, zvuk, stop);
    } catch (const std::exception&) {
      polozka.reset();
    }
    naHlavni([this, zivy, odstranit, zvuk, polozka = std::move(polozka)] {
      if (zivy.expired()) {
        if (polozka && odstranit) odstranit(*polozka);
        return;
      }
      hotovaPolozka(zvuk, polozka);
    });
  });
}

void ZvukPrehravac::hotovaPolozka(const Cesta& zvuk, std::optional<Cesta> polozka) {
  if (zvukVidea_ != zvuk) {  // a later call asked for another file
    if (polozka) odstran(*polozka);
    return;
  }
  if (!polozka) {
    // The video keeps its own sound (the reason is logged where the copy failed): a start asked meanwhile
    // begins now.
    chystaSeZvuk_ = false;
    if (std::exchange(hratPoVymene_, false)) motor_->hraj(rychlost_);
    aktualizuj();
    return;
  }
  const double c = motor_->cas_s();
  const double cas = std::isfinite(c) ? c : 0;
  // Playing on: the new file goes on once it stands at the same time; until then the player shows it plays
  // and the play button decides (a pause asked meanwhile wins).
  hratPoVymene_ = motor_->rychlost() != 0 || hratPoVymene_;
  auto stara = std::exchange(polozka_, *polozka);
  std::weak_ptr<int> zivy = zivot_;
  motor_->nahrad(*polozka, [this, zivy, cas, stara] {
    if (zivy.expired()) return;
    if (stara) odstran(*stara);
    auto pokracuj = [this, zivy] {
      if (zivy.expired()) return;
      chystaSeZvuk_ = false;
      if (std::exchange(hratPoVymene_, false)) motor_->hraj(rychlost_);
      aktualizuj();
    };
    if (cas > 0)
      motor_->skoc(cas, pokracuj);
    else
      pokracuj();
  });
}

std::string ZvukPrehravac::formatCasu(double s) {
  // 2^63 and beyond has no whole-second form in 64 bits.
  if (!std::isfinite(s) || s < 0 || s >= 9223372036854775808.0) s = 0;
  const long long n = static_cast<long long>(s);
  char text[64];
  if (n < 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld", n / 60, n % 60);
  else
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", n / 3600, (n / 60) % 60, n % 60);
  return text;
}

QString ZvukPrehravac::popisRychlosti(float rychlost) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(rychlost));
  return QString::fromUtf8(text).replace(QLatin1Char('.'), QLatin1Char(',')) + QChar(0x00D7);
}

}  // namespace tyrka
