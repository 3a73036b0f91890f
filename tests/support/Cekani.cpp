#include "support/Cekani.h"

#include <thread>

namespace tyrka::test {

bool pockejNa(const std::function<bool()>& podminka, std::chrono::milliseconds limit) {
  const auto konec = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (podminka()) return true;
    if (std::chrono::steady_clock::now() >= konec) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace tyrka::test
