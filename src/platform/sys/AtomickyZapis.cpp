#include "platform/sys/AtomickyZapis.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>

namespace tyrka::sys {
namespace {

[[noreturn]] void selhalo(const std::filesystem::path& cesta, const char* co, int chyba) {
  throw std::runtime_error("atomický zápis " + cesta.string() + ": " + co + ": " + std::strerror(chyba));
}

std::string nahodnaPripona() {
  static constexpr char znaky[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937_64 gen{std::random_device{}()};
  std::uniform_int_distribution<size_t> d(0, sizeof znaky - 2);
  std::string s(8, 'x');
  for (char& c : s) c = znaky[d(gen)];
  return s;
}

void zapisVse(int fd, std::string_view obsah, const std::filesystem::path& cesta) {
  const char* p = obsah.data();
  size_t zbyva = obsah.size();
  while (zbyva > 0) {
    const ssize_t n = ::write(fd, p, zbyva);
    if (n < 0) {
      if (errno == EINTR) continue;
      selhalo(cesta, "zápis dočasného souboru selhal", errno);
    }
    p += n;
    zbyva -= static_cast<size_t>(n);
  }
}

// Removes the temporary file unless the rename consumed it.
struct DocasnySoubor {
  std::filesystem::path cesta;
  int fd = -1;
  bool prejmenovano = false;
  ~DocasnySoubor() {
    if (fd >= 0) ::close(fd);
    if (!cesta.empty() && !prejmenovano) ::unlink(cesta.c_str());
  }
};

}  // namespace

void vytvorSlozky(const std::filesystem::path& slozka, bool jenProVlastnika) {
  if (slozka.empty()) return;
  const mode_t mod = jenProVlastnika ? 0700 : 0777;
  std::filesystem::path cast;
  for (const auto& dil : slozka) {
    cast /= dil;
    if (::mkdir(cast.c_str(), mod) == 0) continue;
    const int chyba = errno;
    struct stat st {};
    if (chyba == EEXIST && ::stat(cast.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    throw std::runtime_error("nelze vytvořit složku " + cast.string() + ": " +
                             std::strerror(chyba == EEXIST ? ENOTDIR : chyba));
  }
}

void zapisAtomicky(const std::filesystem::path& cesta, std::string_view obsah, const MoznostiZapisu& moznosti) {
  const std::filesystem::path cil = cesta.is_absolute() ? cesta : std::filesystem::absolute(cesta);
  const std::filesystem::path slozka = cil.parent_path();
  const std::string jmeno = cil.filename().string();
  if (jmeno.empty() || jmeno == "." || jmeno == "..") selhalo(cil, "neplatné jméno souboru", EINVAL);
  if (moznosti.vytvorSlozky) vytvorSlozky(slozka, moznosti.jenProVlastnika);

  const mode_t mod = moznosti.jenProVlastnika ? 0600 : 0666;
  DocasnySoubor tmp;
  for (int pokus = 0; tmp.fd < 0; ++pokus) {
    tmp.cesta = slozka / ("." + jmeno + ".tmp-" + nahodnaPripona());
    tmp.fd = ::open(tmp.cesta.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mod);
    if (tmp.fd >= 0) break;
    const int chyba = errno;
    tmp.cesta.clear();  // nothing of ours to remove
    if ((chyba == EEXIST && pokus < 100) || chyba == EINTR) continue;
    selhalo(cil, "nelze vytvořit dočasný soubor", chyba);
  }

  zapisVse(tmp.fd, obsah, cil);
  if (::fsync(tmp.fd) != 0) selhalo(cil, "fsync dočasného souboru selhal", errno);
  const int fd = tmp.fd;
  tmp.fd = -1;
  if (::close(fd) != 0 && errno != EINTR) selhalo(cil, "zavření dočasného souboru selhalo", errno);

  if (::rename(tmp.cesta.c_str(), cil.c_str()) != 0) selhalo(cil, "přejmenování dočasného souboru selhalo", errno);
  tmp.prejmenovano = true;

  // The rename lives in the folder: flush it too. File systems that cannot sync a folder say EINVAL.
  const int fdSlozky = ::open(slozka.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fdSlozky < 0) return;  // the new content is in place; only the flush of the folder is lost
  const int vysledek = ::fsync(fdSlozky);
  const int chyba = errno;
  ::close(fdSlozky);
  if (vysledek != 0 && chyba != EINVAL && chyba != EROFS) selhalo(cil, "fsync složky selhal", chyba);
}

}  // namespace tyrka::sys
