#include "recorder/ZesileniMikrofonu.h"

#include <cmath>

#include "platform/sys/Log.h"
#include "recorder/VstupniZarizeni.h"

namespace tyrka {

namespace {
// Volumes travel through the server in steps of 1/65536; a volume this close to what we set is ours.
constexpr float kShoda = 0.005f;
}  // namespace

ZesileniMikrofonu::ZesileniMikrofonu(ZarizeniZvuku& zarizeni) : zarizeni_(zarizeni) {}

ZesileniMikrofonu& ZesileniMikrofonu::sdilene() {
  static ZesileniMikrofonu z(systemovaZarizeni());
  return z;
}

bool ZesileniMikrofonu::zesil() {
  std::lock_guard z(mutex_);
  const auto vestaveny = vestavenyMikrofon(zarizeni_);
  if (!vestaveny) return false;
  try {
    const float ted = zarizeni_.hlasitost(*vestaveny).hlasitost;
    if (!(ted < kNejmene)) return false;
    zarizeni_.nastavHlasitost(*vestaveny, kNejmene);
    // A second raise (after the user lowered it again) keeps the volume found before the first one.
    if (!zesileno_ || zesileno_->zdroj != *vestaveny) zesileno_ = Zesileno{*vestaveny, ted};
    return true;
  } catch (const std::exception& e) {
    zapisDoLogu(std::string("mikrofon: hlasitost vestavěného mikrofonu nejde zvýšit: ") + e.what());
    return false;
  }
}

bool ZesileniMikrofonu::vrat() {
  std::lock_guard z(mutex_);
  if (!zesileno_) return false;
  const Zesileno zesileno = *zesileno_;
  zesileno_.reset();
  try {
    const float ted = zarizeni_.hlasitost(zesileno.zdroj).hlasitost;
    if (std::fabs(ted - kNejmene) > kShoda) return false;  // the user has set a volume of their own since
    zarizeni_.nastavHlasitost(zesileno.zdroj, zesileno.puvodni);
    return true;
  } catch (const std::exception& e) {
    zapisDoLogu(std::string("mikrofon: hlasitost vestavěného mikrofonu nejde vrátit: ") + e.what());
    return false;
  }
}

bool zesilVestavenyMikrofon() { return ZesileniMikrofonu::sdilene().zesil(); }

bool vratVestavenyMikrofon() { return ZesileniMikrofonu::sdilene().vrat(); }

}  // namespace tyrka
