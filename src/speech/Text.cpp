/*
 * Trims text by a round trip through QString and formats numbers with std::to_chars in a stack
 * buffer.
 */
#include "speech/Text.h"

#include <QString>

#include <charconv>

namespace tyrka::rec {

std::string orizni(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).trimmed().toStdString();
}

std::string desetinne(double hodnota, int mist) {
  char buf[64];
  auto [konec, chyba] = std::to_chars(buf, buf + sizeof buf, hodnota, std::chars_format::fixed, mist);
  // Digits beyond the buffer's 64 characters end here, as for 1e70.
  if (chyba != std::errc()) return "?";
  return std::string(buf, konec);
}

}  // namespace tyrka::rec
