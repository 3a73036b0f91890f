#include "platform/sys/Cesty.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

namespace tyrka::sys {

std::filesystem::path domovskaSlozka() {
  if (const char* h = std::getenv("HOME"); h && h[0] == '/') return h;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

std::filesystem::path slozkaMezipameti(std::string_view podslozka) {
  std::filesystem::path koren;
  if (const char* c = std::getenv("XDG_CACHE_HOME"); c && c[0] == '/') {
    koren = c;
  } else {
    koren = domovskaSlozka() / ".cache";
  }
  const auto program = koren / "zrm-tyrka";
  const auto slozka = program / std::string(podslozka);
  std::error_code ec;
  std::filesystem::create_directories(slozka, ec);
  if (ec || !std::filesystem::is_directory(slozka)) {
    throw std::runtime_error("nelze vytvořit složku " + slozka.string() + ": " +
                             (ec ? ec.message() : std::string("není to složka")));
  }
  for (const auto& s : {program, slozka}) ::chmod(s.c_str(), 0700);
  return slozka;
}

std::filesystem::path vlastniProgram() {
  std::error_code chyba;
  auto cesta = std::filesystem::read_symlink("/proc/self/exe", chyba);
  if (chyba) return {};
  return cesta;
}

}  // namespace tyrka::sys
