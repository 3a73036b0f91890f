#include "app/SondySchuzky.h"

#include <unistd.h>

#include <memory>

#include "base/Koren.h"
#include "platform/audio/AplikaceHovoru.h"
#include "platform/audio/ZvukovaZarizeni.h"
#include "platform/capture/X11Okna.h"
#include "platform/sys/Fronta.h"

namespace tyrka {

bool mikrofonPouzivan() {
  try {
    const auto vychozi = audio::vychoziVstup();
    if (!vychozi) return false;
    for (const auto& z : audio::vstupniZarizeni())
      if (z.nazev == *vychozi) return z.pouzivano;
  } catch (...) {
  }
  return false;
}

std::optional<std::string> hovorovaAplikaceSMikrofonem() {
  try {
    const std::vector<std::string> seznam(aplikaceNaHovory.begin(), aplikaceNaHovory.end());
    return audio::hovorovaAplikace(audio::drziteleVstupu(), seznam, static_cast<int>(::getpid()));
  } catch (...) {
    return std::nullopt;
  }
}

bool crmNahravaVOknech(const std::vector<std::string>& titulky) {
  for (const auto& t : titulky)
    if (t.find("⏺ Nahrávám") != std::string::npos && t.find("ZRM CRM") != std::string::npos) return true;
  return false;
}

bool crmNahravaHovor() {
  // One connection per asking thread (only the probes' queue asks); a display that could not be opened is
  // tried again next time.
  thread_local std::unique_ptr<capture::X11Okna> okna;
  try {
    if (!okna) okna = std::make_unique<capture::X11Okna>();
    std::vector<std::string> titulky;
    for (const auto& o : okna->seznam())
      if (o.naObrazovce) titulky.push_back(o.titulek);
    return crmNahravaVOknech(titulky);
  } catch (...) {
    okna.reset();
    return false;
  }
}

SondySchuzky::SondySchuzky(Otazky otazky)
    : o_(std::move(otazky)), fronta_(std::make_unique<sys::Fronta>("cz.zubrovnik.tyrka.sondy")) {
  if (!o_.mikrofonPouzivan) o_.mikrofonPouzivan = &tyrka::mikrofonPouzivan;
  if (!o_.hovorovaAplikace) o_.hovorovaAplikace = &hovorovaAplikaceSMikrofonem;
  if (!o_.crmNahrava) o_.crmNahrava = &crmNahravaHovor;
}

SondySchuzky::~SondySchuzky() { fronta_.reset(); }

void SondySchuzky::zastavPrijem() { fronta_->zastavPrijem(); }

void SondySchuzky::pozadejZastaveni() { fronta_->pozadejZastaveni(); }

bool SondySchuzky::pockej(Hodiny::time_point termin) { return fronta_->pockej(termin); }

void SondySchuzky::obnov() {
  {
    std::lock_guard l(zamek_);
    if (ceka_) return;  // a round still waits or runs: a stalled server gets no pile of questions
    ceka_ = true;
  }
  const bool prijato = fronta_->async([this] {
    Odpovedi o;
    o.mikrofonPouzivan = o_.mikrofonPouzivan();
    o.hovorovaAplikace = o_.hovorovaAplikace();
    o.crmNahrava = o_.crmNahrava();
    if (o_.poKole) o_.poKole();
    std::lock_guard l(zamek_);
    posledni_ = std::move(o);
    ++kol_;
    ceka_ = false;
  });
  if (!prijato) {
    std::lock_guard l(zamek_);
    ceka_ = false;
  }
}

SondySchuzky::Odpovedi SondySchuzky::posledni() const {
  std::lock_guard l(zamek_);
  return posledni_;
}

long SondySchuzky::kol() const {
  std::lock_guard l(zamek_);
  return kol_;
}

}  // namespace tyrka
