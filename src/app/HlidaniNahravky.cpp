#include "app/HlidaniNahravky.h"

#include <algorithm>
#include <cmath>

#include "platform/sys/Log.h"

namespace tyrka {

bool JednoUpozorneni::jesteNeupozorneno(double startNahravky) {
  if (upozornenoProNahravku_ == startNahravky) return false;
  upozornenoProNahravku_ = startNahravky;
  return true;
}

bool HlidacNapojeni::napojit(double ticho, double odHlasu) {
  if (ticho < 5) {
    po_ = cekani_ = 30;
    return false;
  }
  if (ticho < po_) return false;
  // The user speaking just now means the sound path works; the silence is the far side's.
  return odHlasu >= 6;
}

void HlidacNapojeni::poNapojeni(double ticho) {
  cekani_ = std::min(300.0, 2 * cekani_);
  po_ = ticho + cekani_;
}

std::optional<double> HlidacRustuVidea::tik(bool nahravaVideo, bool pozastaveno, int64_t velikost, double ted) {
  if (!nahravaVideo || pozastaveno) {
    velikost_ = 0;
    od_ = ted;
    varovano_ = false;
    return std::nullopt;
  }
  if (velikost != velikost_) {
    velikost_ = velikost;
    od_ = ted;
    varovano_ = false;
    return std::nullopt;
  }
  if (ted - od_ > 45 && !varovano_) {
    varovano_ = true;
    return ted - od_;
  }
  return std::nullopt;
}

// ---- the monitors ---------------------------------------------------------------------------------------

HlidaniNahravky::HlidaniNahravky(Okoli okoli, PanelZprav& panel, Casovace& casovace)
    : o_(std::move(okoli)), panel_(panel), casovace_(casovace), rust_(o_.ted()) {}

HlidaniNahravky::~HlidaniNahravky() { *zije_ = false; }

void HlidaniNahravky::tik() {
  hlidejTichoVidea();
  hlidejSlabyMikrofon();
  hlidejDruhouStranu();
  hlidejZvukPocitace();
  hlidejRustVidea();
}

bool HlidaniNahravky::jesteNeupozorneno() { return upozorneni_.jesteNeupozorneno(o_.start()); }

void HlidaniNahravky::oznam(const std::string& text, int na_s) {
  panel_.ukaz(text);
  std::weak_ptr<bool> zije = zije_;
  casovace_.jednou(std::chrono::seconds(na_s), [this, zije] {
    const auto z = zije.lock();
    if (!z || !*z) return;
    // A stop countdown shown meanwhile keeps the panel; it is not checked whether the text is still ours.
    if (!o_.zastavitPozdeji()) panel_.skryj();
  });
}

void HlidaniNahravky::hlidejTichoVidea() {
  if (o_.rezim() != RezimNahravani::video || o_.pozastaveno()) return;
  if (o_.ted() - o_.signalMikrofonu() <= 6) return;
  if (!o_.zapnuto("oznameni.zvuk")) return;
  // Asked before the countdown, so a notice held back by a countdown still uses the recording's one notice.
  if (!jesteNeupozorneno()) return;
  if (o_.zastavitPozdeji()) return;
  oznam(kTichoVidea, 8);
}

void HlidaniNahravky::hlidejSlabyMikrofon() {
  if (!o_.rezim() || o_.pozastaveno()) return;
  if (!o_.slabyMikrofon(o_.ted())) return;
  std::weak_ptr<bool> zije = zije_;
  o_.zachranMikrofon([this, zije](bool prepnuto, bool zesileno) {
    const auto z = zije.lock();
    if (!z || !*z) return;
    if (!o_.zapnuto("oznameni.zvuk") || !jesteNeupozorneno() || o_.zastavitPozdeji()) return;
    oznam(prepnuto ? kSlabyPrepnuto : zesileno ? kSlabyZesileno : kSlaby, 10);
  });
}

void HlidaniNahravky::hlidejDruhouStranu() {
  if (!o_.hovorovaAplikace()) return;
  if (!o_.chybiDruhaStrana()) return;
  zapisDoLogu("druhá strana neslyšet, upozorňuji");
  if (!o_.zastavitPozdeji() && o_.zapnuto("oznameni.zvuk")) oznam(kDruhaStrana, 12);
}

void HlidaniNahravky::hlidejZvukPocitace() {
  if (!o_.rezim() || o_.obnovy() > kNejvicObnov || o_.pozastaveno() || systemObnovuje_) return;
  if (!o_.hovorovaAplikace()) return;
  const double ted = o_.ted();
  const double ticho = ted - o_.signalSystemu();
  if (!napojeni_.napojit(ticho, ted - o_.posledniHlas())) return;
  systemObnovuje_ = true;
  zapisDoLogu("zvuk počítače " + std::to_string(static_cast<long long>(ticho)) +
              " s čistá nula, znovu napojuji stream");
  std::weak_ptr<bool> zije = zije_;
  // The schedule moves on and the guard clears once the reconnection (and a stop after it) is over.
  auto konec = [this, zije, ticho] {
    const auto z = zije.lock();
    if (!z || !*z) return;
    napojeni_.poNapojeni(ticho);
    systemObnovuje_ = false;
  };
  o_.obnov([this, zije, konec](bool napojeno) {
    const auto z = zije.lock();
    if (!z || !*z) return;
    zapisDoLogu(napojeno ? "stream napojen" : "napojení se nepovedlo");
    if (napojeno || !o_.rezim()) {
      konec();
      return;
    }
    o_.zastav([this, zije, konec](bool ulozeno) {
      const auto z = zije.lock();
      if (!z || !*z) return;
      if (o_.pryc) o_.pryc(kZvukVypadl + (ulozeno ? kUlozeno : std::string()));
      konec();
    });
  });
}

void HlidaniNahravky::hlidejRustVidea() {
  const auto rezim = o_.rezim();
  const bool video = rezim == RezimNahravani::video;
  const bool pauza = o_.pozastaveno();
  const int64_t velikost = video && !pauza ? o_.velikostVidea() : 0;
  const auto stoji = rust_.tik(video, pauza, velikost, o_.ted());
  if (!stoji) return;
  zapisDoLogu("video: soubor " + std::to_string(static_cast<long long>(*stoji)) + " s neroste (" +
              std::to_string(velikost) + " B), napojuji stream");
  oznam(kVideoNeroste, 12);
  if (!o_.rezim() || o_.obnovy() > kNejvicObnov || systemObnovuje_) return;
  systemObnovuje_ = true;
  std::weak_ptr<bool> zije = zije_;
  // A failed reconnection here leaves the recording running; the notice tells the user what to do.
  o_.obnov([this, zije](bool napojeno) {
    const auto z = zije.lock();
    if (!z || !*z) return;
    zapisDoLogu(napojeno ? "stream napojen (video neroste)" : "napojení se nepovedlo (video neroste)");
    systemObnovuje_ = false;
  });
}

}  // namespace tyrka
