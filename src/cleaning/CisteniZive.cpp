#include "cleaning/CisteniZive.h"

namespace tyrka {

void CisteniZive::pridej(const media::ZvukovyBlok& blok, int stopa, std::chrono::nanoseconds) {
  if (stopa < 0 || stopa > 1) return;
  std::lock_guard z(zamek_);
  prijato_[stopa] += blok.snimku;
}

int64_t CisteniZive::prijato(int stopa) const {
  if (stopa < 0 || stopa > 1) return 0;
  std::lock_guard z(zamek_);
  return prijato_[stopa];
}

}  // namespace tyrka
