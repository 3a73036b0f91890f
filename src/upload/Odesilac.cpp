#include "upload/Odesilac.h"

namespace tyrka {

void Odesilac::movHned(const std::filesystem::path& koren) {
  std::lock_guard z(zamek_);
  zadostiMov_.push_back(koren);
}

std::vector<std::filesystem::path> Odesilac::zadostiMov() const {
  std::lock_guard z(zamek_);
  return zadostiMov_;
}

}  // namespace tyrka
