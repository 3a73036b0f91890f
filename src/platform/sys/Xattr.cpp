/*
 * Wraps the Linux xattr calls, which report failure through errno. Each call gets the prefixed
 * name from plneJmeno(), and real failures go through selhalo(), which picks the exception type. A
 * missing attribute is an ordinary result: precti() returns nothing and odstran() succeeds.
 */
#include "platform/sys/Xattr.h"

#include <sys/xattr.h>

#include <cerrno>
#include <cstring>

namespace tyrka::sys {
namespace {

// The error code comes in as an argument because building the text may overwrite errno.
[[noreturn]] void selhalo(const char* co, const std::filesystem::path& soubor, std::string_view jmeno, int chyba) {
  std::string text = std::string("rozšířený atribut ") + Xattr::plneJmeno(jmeno) + " " + soubor.string() + ": " + co +
                     ": " + std::strerror(chyba);
  if (chyba == ENOTSUP) throw XattrNepodporovano(text);
  throw std::runtime_error(text);
}

}  // namespace

std::string Xattr::plneJmeno(std::string_view jmeno) { return "user." + std::string(jmeno); }

void Xattr::nastav(const std::filesystem::path& soubor, std::string_view jmeno, std::string_view hodnota) {
  const std::string plne = plneJmeno(jmeno);
  if (::setxattr(soubor.c_str(), plne.c_str(), hodnota.data(), hodnota.size(), 0) != 0) {
    selhalo("nelze nastavit", soubor, jmeno, errno);
  }
}

std::optional<std::string> Xattr::precti(const std::filesystem::path& soubor, std::string_view jmeno) {
  const std::string plne = plneJmeno(jmeno);
  // Ask for the size, read; if the value grew in between, ask again.
  for (int pokus = 0;; ++pokus) {
    // A zero-sized buffer makes the call return the value's length without copying.
    const ssize_t delka = ::getxattr(soubor.c_str(), plne.c_str(), nullptr, 0);
    if (delka < 0) {
      if (errno == ENODATA) return std::nullopt;
      selhalo("nelze číst", soubor, jmeno, errno);
    }
    std::string hodnota(static_cast<size_t>(delka), '\0');
    const ssize_t n = ::getxattr(soubor.c_str(), plne.c_str(), hodnota.data(), hodnota.size());
    if (n >= 0) {
      // The value may have shrunk since the size was asked: with 10 bytes announced and 6 read,
      // the 4 trailing zeros are cut off.
      hodnota.resize(static_cast<size_t>(n));
      return hodnota;
    }
    if (errno == ENODATA) return std::nullopt;
    // ERANGE means the value outgrew the buffer. The sixth such failure (pokus 5) throws, so a
    // constantly changing value cannot loop forever.
    if (errno != ERANGE || pokus >= 5) selhalo("nelze číst", soubor, jmeno, errno);
  }
}

void Xattr::odstran(const std::filesystem::path& soubor, std::string_view jmeno) {
  const std::string plne = plneJmeno(jmeno);
  if (::removexattr(soubor.c_str(), plne.c_str()) != 0 && errno != ENODATA) {
    selhalo("nelze odstranit", soubor, jmeno, errno);
  }
}

// Other errors, such as a missing file, also give false.
bool Xattr::nepodporuje(const std::filesystem::path& soubor) {
  // A name nobody sets: a supporting file system answers "no such attribute".
  const ssize_t n = ::getxattr(soubor.c_str(), "user.cz.zubrovnik.tyrka.zkouska", nullptr, 0);
  return n < 0 && errno == ENOTSUP;
}

}  // namespace tyrka::sys
