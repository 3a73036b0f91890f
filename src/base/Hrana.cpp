#include "base/Hrana.h"

namespace tyrka {

std::string_view surovaHodnota(Hrana hrana) {
  switch (hrana) {
    case Hrana::vlevo: return "vlevo";
    case Hrana::vpravo: return "vpravo";
    case Hrana::nahore: return "nahore";
    case Hrana::dole: return "dole";
  }
  return "vlevo";
}

std::optional<Hrana> hranaZ(std::string_view text) {
  for (Hrana h : {Hrana::vlevo, Hrana::vpravo, Hrana::nahore, Hrana::dole})
    if (surovaHodnota(h) == text) return h;
  return std::nullopt;
}

}  // namespace tyrka
