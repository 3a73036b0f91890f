#include "cleaning/Text.h"

#include <locale.h>

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace tyrka::CisteniZvuku {

std::string text(const char* format, ...) {
  static const locale_t c = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  const locale_t puvodni = c ? ::uselocale(c) : static_cast<locale_t>(0);
  va_list a;
  va_start(a, format);
  va_list b;
  va_copy(b, a);
  const int n = std::vsnprintf(nullptr, 0, format, a);
  va_end(a);
  std::string vysledek;
  if (n > 0) {
    std::vector<char> buf(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(buf.data(), buf.size(), format, b);
    vysledek.assign(buf.data(), static_cast<std::size_t>(n));
  }
  va_end(b);
  if (c) ::uselocale(puvodni);
  return vysledek;
}

}  // namespace tyrka::CisteniZvuku
