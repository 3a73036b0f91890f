// The title a meeting's uploads carry.

#include <QString>

#include <fstream>
#include <iterator>

#include "upload/Odesilac.h"

namespace tyrka {

std::string Odesilac::nazevSchuzky(const std::filesystem::path& slozka) {
  std::ifstream f(slozka / "nazev.txt", std::ios::binary);
  const std::string bajty((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // Trimmed of every kind of white space and line break, not only ASCII ones.
  const QString nazev = QString::fromUtf8(bajty.data(), static_cast<qsizetype>(bajty.size())).trimmed();
  return nazev.isEmpty() ? std::string("Schůzka") : nazev.toStdString();
}

}  // namespace tyrka
