#include "cleaning/Proud.h"

#include <algorithm>
#include <cstring>

#include "platform/dsp/Vektory.h"

namespace tyrka::CisteniZvuku {

Proud::Proud(const std::filesystem::path& soubor, float g, int64_t predstih, int64_t zbyva)
    : c_(soubor), g_(g), predstih_(predstih), zbyva_(zbyva) {}

void Proud::dalsi(int64_t n, float* cil) {
  int64_t hotovo = 0;
  while (hotovo < n) {
    if (zbyva_ <= 0) {
      std::memset(cil + hotovo, 0, sizeof(float) * static_cast<size_t>(n - hotovo));
      return;
    }
    if (predstih_ >= 1) {
      const int64_t m = std::min({n - hotovo, predstih_, zbyva_});
      std::memset(cil + hotovo, 0, sizeof(float) * static_cast<size_t>(m));
      predstih_ -= m;
      zbyva_ -= m;
      hotovo += m;
    } else {
      const int64_t m = std::min(n - hotovo, zbyva_);
      c_.cti(m, cil + hotovo);
      dsp::vynasob(cil + hotovo, m, g_);
      zbyva_ -= m;
      hotovo += m;
    }
  }
}

}  // namespace tyrka::CisteniZvuku
