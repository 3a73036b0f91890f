#include "app/SondySchuzky.h"

#include <unistd.h>

#include <memory>

#include "base/Koren.h"
#include "platform/audio/AplikaceHovoru.h"
#include "platform/audio/ZvukovaZarizeni.h"
#include "platform/capture/X11Okna.h"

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
  // One connection for the life of the program; a display that could not be opened is tried again next time.
  static std::unique_ptr<capture::X11Okna> okna;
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

}  // namespace tyrka
