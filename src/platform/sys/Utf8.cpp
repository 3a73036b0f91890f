#include "platform/sys/Utf8.h"

#include <cstddef>

namespace tyrka::sys {

bool jePlatneUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t delka = 0;
    if (c < 0x80) delka = 1;
    else if ((c & 0xE0) == 0xC0 && c >= 0xC2) delka = 2;
    else if ((c & 0xF0) == 0xE0) delka = 3;
    else if ((c & 0xF8) == 0xF0 && c <= 0xF4) delka = 4;
    else return false;
    if (i + delka > text.size()) return false;
    for (std::size_t k = 1; k < delka; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += delka;
  }
  return true;
}

}  // namespace tyrka::sys
