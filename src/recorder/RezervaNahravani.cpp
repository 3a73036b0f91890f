#include "recorder/RezervaNahravani.h"

#include "platform/sys/Log.h"
#include "platform/sys/MistoNaDisku.h"

namespace tyrka {

void RezervaNahravani::drz(std::shared_ptr<sys::RezervaMista> rezerva) {
  std::lock_guard z(zamek_);
  rezerva_ = std::move(rezerva);
}

std::function<bool()> RezervaNahravani::dosloMisto(std::string stopa,
                                                   std::function<void(const SelhaniStopy&)> selhala) const {
  std::shared_ptr<sys::RezervaMista> rezerva;
  {
    std::lock_guard z(zamek_);
    rezerva = rezerva_;
  }
  if (!rezerva) return {};
  return [rezerva = std::move(rezerva), stopa = std::move(stopa), selhala = std::move(selhala)] {
    if (rezerva->uvolni()) {
      zapisDoLogu("nahrávání: na disku došlo místo při zápisu " + stopa + ", rezerva uvolněna, nahrávání končí");
      if (selhala) selhala(SelhaniStopy{stopa, "na disku není místo", true});
    }
    return rezerva->vracena();
  };
}

void RezervaNahravani::vrat() {
  std::shared_ptr<sys::RezervaMista> rezerva;
  {
    std::lock_guard z(zamek_);
    rezerva = std::move(rezerva_);
    rezerva_.reset();
  }
  if (rezerva) rezerva->uvolni();
}

}  // namespace tyrka
