#include "platform/capture/ZasobaSnimku.h"

#include <cstring>

namespace tyrka::capture {

std::shared_ptr<std::vector<uint8_t>> ZasobaSnimku::vezmi(size_t bajtu) {
  // Only the pool hands out copies, so a count of one cannot grow behind our back.
  for (auto& b : buffery_) {
    if (b.use_count() == 1) {
      b->resize(bajtu);
      return b;
    }
  }
  auto novy = std::make_shared<std::vector<uint8_t>>(bajtu);
  if (buffery_.size() < nejvic_) buffery_.push_back(novy);
  return novy;
}

std::shared_ptr<std::vector<uint8_t>> ZasobaSnimku::vezmiKopii(const uint8_t* zdroj, int radekZdroje, int w, int h) {
  auto b = vezmi(size_t(w) * size_t(h) * 4);
  uint8_t* cil = b->data();
  for (int y = 0; y < h; ++y) {
    const uint8_t* z = zdroj + size_t(y) * size_t(radekZdroje);
    uint8_t* c = cil + size_t(y) * size_t(w) * 4;
    // The fourth byte of a 24-bit screen is undefined: the picture is opaque. Copying through memcpy
    // keeps the loop free of aliasing questions and lets the compiler vectorise it.
    for (int x = 0; x < w; ++x) {
      uint32_t p;
      std::memcpy(&p, z + size_t(x) * 4, 4);
      p |= 0xFF000000u;
      std::memcpy(c + size_t(x) * 4, &p, 4);
    }
  }
  return b;
}

}  // namespace tyrka::capture
