#include "cleaning/Hlidac.h"

#include "cleaning/Chyba.h"

namespace tyrka::CisteniZvuku {

Hlidac::Hlidac(std::function<bool()> smiPokracovat, Hodiny hodiny)
    : smiPokracovat_(std::move(smiPokracovat)),
      hodiny_(hodiny ? std::move(hodiny) : Hodiny([] { return std::chrono::steady_clock::now(); })),
      dalsi_(std::chrono::steady_clock::time_point::min()) {}

void Hlidac::over() {
  std::lock_guard z(zamek_);
  if (preruseno_) throw Preruseno();
  if (!smiPokracovat_) return;
  const auto ted = hodiny_();
  if (ted >= dalsi_) {
    dalsi_ = ted + kInterval;
    if (!smiPokracovat_()) {
      preruseno_ = true;
      throw Preruseno();
    }
  }
}

bool Hlidac::preruseno() const {
  std::lock_guard z(zamek_);
  return preruseno_;
}

}  // namespace tyrka::CisteniZvuku
