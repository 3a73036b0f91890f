#include "platform/sys/Utf8.h"

#include <cstddef>

namespace tyrka::sys {

bool jePlatneUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t delka = 0;
    // The allowed range of the second byte: it rules out overlong forms (E0, F0), the surrogates (ED) and
    // anything above U+10FFFF (F4).
    unsigned char od = 0x80, po = 0xBF;
    if (c < 0x80) {
      delka = 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
      delka = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      delka = 3;
      if (c == 0xE0) od = 0xA0;
      if (c == 0xED) po = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      delka = 4;
      if (c == 0xF0) od = 0x90;
      if (c == 0xF4) po = 0x8F;
    } else {
      return false;
    }
    if (i + delka > text.size()) return false;
    for (std::size_t k = 1; k < delka; ++k) {
      const auto b = static_cast<unsigned char>(text[i + k]);
      if (k == 1 ? (b < od || b > po) : (b & 0xC0) != 0x80) return false;
    }
    i += delka;
  }
  return true;
}

}  // namespace tyrka::sys
