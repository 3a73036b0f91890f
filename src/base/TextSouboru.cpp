#include "base/TextSouboru.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <QString>
#include <QTextBoundaryFinder>

namespace tyrka {

namespace {

// Decodes the code point starting at `i` of well-formed UTF-8; `delka` gets its length in bytes.
char32_t znakNa(std::string_view t, std::size_t i, std::size_t& delka) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(t[k]); };
  const unsigned char c = b(i);
  if (c < 0x80) {
    delka = 1;
    return c;
  }
  if ((c & 0xE0) == 0xC0) {
    delka = 2;
    return static_cast<char32_t>(((c & 0x1F) << 6) | (b(i + 1) & 0x3F));
  }
  if ((c & 0xF0) == 0xE0) {
    delka = 3;
    return static_cast<char32_t>(((c & 0x0F) << 12) | ((b(i + 1) & 0x3F) << 6) | (b(i + 2) & 0x3F));
  }
  delka = 4;
  return static_cast<char32_t>(((c & 0x07) << 18) | ((b(i + 1) & 0x3F) << 12) | ((b(i + 2) & 0x3F) << 6) |
                               (b(i + 3) & 0x3F));
}

// White space and line ends: the Unicode separators (Zs, Zl, Zp) and the control characters of line breaks.
bool jeBily(char32_t z) {
  switch (z) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0x85: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return z >= 0x2000 && z <= 0x200A;
  }
}

}  // namespace

std::string orizni(std::string_view t) {
  std::size_t od = 0;
  while (od < t.size()) {
    std::size_t delka = 1;
    if (!jeBily(znakNa(t, od, delka))) break;
    od += delka;
  }
  std::size_t po = t.size();
  while (po > od) {
    // The start of the last character: step back over continuation bytes.
    std::size_t z = po - 1;
    while (z > od && (static_cast<unsigned char>(t[z]) & 0xC0) == 0x80) --z;
    std::size_t delka = 1;
    if (!jeBily(znakNa(t, z, delka))) break;
    po = z;
  }
  return std::string(t.substr(od, po - od));
}

std::size_t pocetZnaku(std::string_view text) {
  const QString q = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  QTextBoundaryFinder hranice(QTextBoundaryFinder::Grapheme, q);
  std::size_t znaku = 0;
  while (hranice.toNextBoundary() >= 0) ++znaku;
  return znaku;
}

std::string prvnichZnaku(std::string_view text, std::size_t n) {
  const QString q = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  QTextBoundaryFinder hranice(QTextBoundaryFinder::Grapheme, q);
  std::size_t znaku = 0;
  while (znaku < n && hranice.toNextBoundary() >= 0) ++znaku;
  if (znaku < n) return std::string(text);
  return q.left(static_cast<qsizetype>(hranice.position())).toStdString();
}

std::optional<std::string> prectiText(const std::filesystem::path& soubor) { return prectiText(AT_FDCWD, soubor); }

std::optional<std::string> prectiText(int slozka, const std::filesystem::path& soubor) {
  // Non-blocking open: a pipe put in a side file's place must not hold the reader up.
  const int fd = ::openat(slozka, soubor.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::optional<std::string> vysledek;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    // The size the file has now is read (a file of size 0 is read to its end: some report none).
    const std::size_t velikost = static_cast<std::size_t>(st.st_size);
    std::string obsah(velikost > 0 ? velikost : 4096, '\0');
    std::size_t precteno = 0;
    bool chyba = false;
    for (;;) {
      if (precteno == obsah.size()) {
        if (velikost > 0) break;
        obsah.resize(obsah.size() * 2);
      }
      const ssize_t n = ::read(fd, obsah.data() + precteno, obsah.size() - precteno);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        chyba = true;
        break;
      }
      if (n == 0) break;
      precteno += static_cast<std::size_t>(n);
    }
    obsah.resize(precteno);
    if (!chyba && jePlatneUtf8(obsah)) vysledek = std::move(obsah);
  }
  ::close(fd);
  return vysledek;
}

std::optional<std::string> prectiOrezanyText(const std::filesystem::path& soubor) {
  auto text = prectiText(soubor);
  if (!text) return std::nullopt;
  std::string o = orizni(*text);
  if (o.empty()) return std::nullopt;
  return o;
}

}  // namespace tyrka
