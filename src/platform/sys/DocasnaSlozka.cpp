#include "platform/sys/DocasnaSlozka.h"
#include "platform/sys/PracovniSlozky.h"

#include "platform/sys/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>

namespace tyrka::sys {
namespace {

std::filesystem::path zaklad() {
  if (const char* t = std::getenv("TMPDIR"); t && t[0] == '/') {
    struct stat st {};
    if (::stat(t, &st) == 0 && S_ISDIR(st.st_mode)) return t;
  }
  return "/tmp";
}

// Whether `cesta` is a folder (not a link to one) owned by us, narrowing its mode to 0700.
// The checks run on an open descriptor, so the name cannot be swapped between check and chmod.
bool jeNase(const std::filesystem::path& cesta, std::string& proc) {
  const int fd = ::open(cesta.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    proc = (errno == ELOOP || errno == ENOTDIR) ? "není složka (symbolický odkaz nebo soubor)" : std::strerror(errno);
    return false;
  }
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0;
  if (!ok) {
    proc = std::strerror(errno);
  } else if (st.st_uid != ::geteuid()) {
    proc = "patří uživateli " + std::to_string(st.st_uid);
    ok = false;
  } else if ((st.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0) {
    proc = std::string("nelze nastavit práva 0700: ") + std::strerror(errno);
    ok = false;
  }
  ::close(fd);
  return ok;
}

std::filesystem::path vytvorUnikatni(const std::filesystem::path& sablona) {
  std::string s = sablona.string();
  if (!::mkdtemp(s.data())) {
    throw std::runtime_error("dočasná složka: nelze vytvořit " + sablona.string() + ": " + std::strerror(errno));
  }
  return s;
}

}  // namespace

std::filesystem::path docasnaSlozka() {
  static std::mutex mutex;
  static std::filesystem::path nahradni;  // the mkdtemp folder after a refusal
  std::lock_guard l(mutex);

  const std::string uid = std::to_string(::geteuid());
  const std::filesystem::path cesta = zaklad() / ("zrm-tyrka-" + uid);
  std::string proc;
  if (::mkdir(cesta.c_str(), 0700) == 0 || errno == EEXIST) {
    if (jeNase(cesta, proc)) return cesta;
  } else {
    proc = std::strerror(errno);
  }

  std::string procNahradni;
  if (!nahradni.empty() && jeNase(nahradni, procNahradni)) return nahradni;
  zapisDoLogu("dočasná složka: " + cesta.string() + " odmítnuta (" + proc + ")");
  nahradni = vytvorUnikatni(zaklad() / ("zrm-tyrka-" + uid + "-XXXXXX"));
  return nahradni;
}

std::filesystem::path docasnaSlozkaNa(const std::filesystem::path& misto) {
  const std::filesystem::path obecna = docasnaSlozka();
  std::filesystem::path existujici = misto.empty() ? std::filesystem::path(".") : misto;
  struct stat st {};
  while (::stat(existujici.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    if (!existujici.has_parent_path() || existujici.parent_path() == existujici) return obecna;
    existujici = existujici.parent_path();
  }
  struct stat stObecne {};
  if (::stat(obecna.c_str(), &stObecne) == 0 && stObecne.st_dev == st.st_dev) return obecna;
  const std::filesystem::path cesta = existujici / (".zrm-tyrka-" + std::to_string(::geteuid()));
  std::string proc;
  if (::mkdir(cesta.c_str(), 0700) == 0 || errno == EEXIST) {
    if (jeNase(cesta, proc)) return cesta;
  } else {
    proc = std::strerror(errno);
  }
  zapisDoLogu("dočasná složka: " + cesta.string() + " odmítnuta (" + proc + "), použita " + obecna.string());
  return obecna;
}

std::filesystem::path novaDocasnaSlozka(std::string_view predpona) {
  std::string jmeno(predpona);
  for (char& c : jmeno)
    if (c == '/') c = '_';
  const auto slozka = vytvorUnikatni(docasnaSlozka() / (jmeno + "XXXXXX"));
  oznacVlastnika(slozka);  // left by a killed process, it is removed at the next start
  return slozka;
}

}  // namespace tyrka::sys
