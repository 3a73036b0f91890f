#include "platform/sys/OtevrenaSlozka.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

namespace tyrka::sys {

namespace {

[[noreturn]] void chybaSlozky(int chyba, const std::string& co) {
  throw std::system_error(chyba, std::generic_category(), co);
}

bool jeProstyNazevPolozky(std::string_view nazev) {
  return !nazev.empty() && nazev != "." && nazev != ".." && nazev.find('/') == std::string_view::npos &&
         nazev.find('\0') == std::string_view::npos;
}

std::string overenyNazev(std::string_view nazev) {
  if (!jeProstyNazevPolozky(nazev)) chybaSlozky(EINVAL, "neplatný název položky „" + std::string(nazev) + "“");
  return std::string(nazev);
}

// Closes a descriptor when it goes out of scope.
struct ZavreniDeskriptoru {
  int fd;
  ~ZavreniDeskriptoru() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

OtevrenaSlozka OtevrenaSlozka::otevri(const std::filesystem::path& cesta) {
  if (cesta.empty()) chybaSlozky(ENOENT, "nejde otevřít složku: prázdná cesta");
  const int fd = ::open(cesta.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) chybaSlozky(errno, "nejde otevřít složku " + cesta.string());
  return OtevrenaSlozka(fd, cesta);
}

OtevrenaSlozka::OtevrenaSlozka(OtevrenaSlozka&& jina) noexcept
    : fd_(std::exchange(jina.fd_, -1)), cesta_(std::move(jina.cesta_)) {}

OtevrenaSlozka& OtevrenaSlozka::operator=(OtevrenaSlozka&& jina) noexcept {
  if (this != &jina) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(jina.fd_, -1);
    cesta_ = std::move(jina.cesta_);
  }
  return *this;
}

OtevrenaSlozka::~OtevrenaSlozka() {
  if (fd_ >= 0) ::close(fd_);
}

OtevrenaSlozka OtevrenaSlozka::podslozka(std::string_view nazev) const {
  const std::string n = overenyNazev(nazev);
  const int fd = ::openat(fd_, n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) chybaSlozky(errno, "nejde otevřít složku " + (cesta_ / n).string());
  return OtevrenaSlozka(fd, cesta_ / n);
}

std::vector<std::string> OtevrenaSlozka::nazvy() const {
  // A descriptor of its own: readdir moves the position, which a dup() would share.
  const int fd = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) chybaSlozky(errno, "nejde číst složku " + cesta_.string());
  DIR* d = ::fdopendir(fd);
  if (!d) {
    const int chyba = errno;
    ::close(fd);
    chybaSlozky(chyba, "nejde číst složku " + cesta_.string());
  }
  std::vector<std::string> nazvy;
  errno = 0;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view n = e->d_name;
    if (n != "." && n != "..") nazvy.emplace_back(n);
    errno = 0;
  }
  const int chyba = errno;
  ::closedir(d);
  if (chyba != 0) chybaSlozky(chyba, "nejde číst složku " + cesta_.string());
  std::sort(nazvy.begin(), nazvy.end());
  return nazvy;
}

std::optional<OtevrenaSlozka::Polozka> OtevrenaSlozka::info(std::string_view nazev) const {
  if (!jeProstyNazevPolozky(nazev)) return std::nullopt;
  struct stat st {};
  if (::fstatat(fd_, std::string(nazev).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  Polozka p;
  if (S_ISREG(st.st_mode)) {
    p.druh = Polozka::Druh::soubor;
  } else if (S_ISDIR(st.st_mode)) {
    p.druh = Polozka::Druh::slozka;
  } else if (S_ISLNK(st.st_mode)) {
    p.druh = Polozka::Druh::odkaz;
  }
  p.velikost = static_cast<std::int64_t>(st.st_size);
  p.naDisku = static_cast<std::int64_t>(st.st_blocks) * 512;
  return p;
}

std::optional<std::string> OtevrenaSlozka::precti(std::string_view nazev, std::size_t limit) const {
  if (!jeProstyNazevPolozky(nazev)) return std::nullopt;
  ZavreniDeskriptoru f{::openat(fd_, std::string(nazev).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK)};
  if (f.fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) > limit)
    return std::nullopt;
  std::string obsah;
  char blok[65536];
  while (true) {
    const ssize_t n = ::read(f.fd, blok, sizeof blok);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    obsah.append(blok, static_cast<std::size_t>(n));
    if (obsah.size() > limit) return std::nullopt;  // it grew while being read
  }
  return obsah;
}

void OtevrenaSlozka::smaz(std::string_view nazev) const {
  const std::string n = overenyNazev(nazev);
  if (::unlinkat(fd_, n.c_str(), 0) != 0) chybaSlozky(errno, "nejde smazat " + (cesta_ / n).string());
}

void OtevrenaSlozka::pripoj(std::string_view nazev, std::string_view text) const {
  const std::string n = overenyNazev(nazev);
  ZavreniDeskriptoru f{::openat(fd_, n.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600)};
  if (f.fd < 0) chybaSlozky(errno, "nejde otevřít " + (cesta_ / n).string() + " pro zápis");
  std::size_t zapsano = 0;
  while (zapsano < text.size()) {
    const ssize_t k = ::write(f.fd, text.data() + zapsano, text.size() - zapsano);
    if (k < 0) {
      if (errno == EINTR) continue;
      chybaSlozky(errno, "nejde zapsat do " + (cesta_ / n).string());
    }
    zapsano += static_cast<std::size_t>(k);
  }
}

bool OtevrenaSlozka::jeNaCeste(const std::filesystem::path& cesta) const {
  struct stat mam {}, tam {};
  if (::fstat(fd_, &mam) != 0 || ::lstat(cesta.c_str(), &tam) != 0) return false;
  return S_ISDIR(tam.st_mode) && mam.st_dev == tam.st_dev && mam.st_ino == tam.st_ino;
}

}  // namespace tyrka::sys
