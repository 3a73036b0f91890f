/*
 * Rebuilds a recording's value from its path alone; for a movie only the last extension is
 * dropped, so "a.b.mov" gives "a.b".
 */
#include "base/ZaznamNahravky.h"

#include "base/OrgNahravky.h"

namespace tyrka {

ZaznamNahravky ZaznamNahravky::schuzky(const std::filesystem::path& slozka) {
  return ZaznamNahravky{slozka, DruhNahravky::schuzka, slozka.filename().string(), OrgNahravky::org(slozka)};
}

ZaznamNahravky ZaznamNahravky::videa(const std::filesystem::path& film) {
  return ZaznamNahravky{film, DruhNahravky::video, film.stem().string(), OrgNahravky::org(film)};
}

}  // namespace tyrka
