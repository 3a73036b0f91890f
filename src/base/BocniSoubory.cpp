#include "base/BocniSoubory.h"

#include <string>

#include "base/TextSouboru.h"

namespace tyrka {

std::filesystem::path bocniSoubor(const std::filesystem::path& film, std::string_view pripona) {
  std::string cesta = film.string();
  cesta += '.';
  cesta += pripona;
  return cesta;
}

std::filesystem::path zvukVidea(const std::filesystem::path& film) { return bocniSoubor(film, "zvuk.m4a"); }

std::optional<std::filesystem::path> hotovyZvukVidea(const std::filesystem::path& film) {
  auto vedlejsi = zvukVidea(film);
  struct stat z {}, f {};
  if (::stat(vedlejsi.c_str(), &z) != 0 || ::stat(film.c_str(), &f) != 0) return std::nullopt;
  if (!zvukVideaAktualni(z.st_mtim, f.st_mtim)) return std::nullopt;
  return vedlejsi;
}

std::optional<std::string> odkazVidea(const std::filesystem::path& film) {
  return prectiOrezanyText(bocniSoubor(film, "odkaz"));
}

bool zvukVideaAktualni(const struct timespec& zvuk, const struct timespec& film) {
  return zvuk.tv_sec > film.tv_sec || (zvuk.tv_sec == film.tv_sec && zvuk.tv_nsec >= film.tv_nsec);
}

}  // namespace tyrka
