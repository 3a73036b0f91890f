#include "app/HlidaniNahravky.h"

#include <algorithm>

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

}  // namespace tyrka
