/*
 * Decides which display a video records and builds the menu of displays to choose from. The
 * overloads without a list ask the system for its displays anew at each call and pass them on;
 * those taking a list work on it alone. A stored choice is matched by the display's text id, and
 * without a match the main display is used.
 */
#include "recorder/ObrazovkaVidea.h"

#include "recorder/SystemoveZdroje.h"
#include "base/Nastaveni.h"

#include <algorithm>

namespace tyrka {

namespace {

// The system's displays; none when the X server cannot be asked (the menu then has no choice and the
// capture start reports the missing display itself).
std::vector<capture::Displej> systemoveDispleje() {
  try {
    return SystemoveZdroje::sdilene().displeje();
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

std::vector<ObrazovkaVidea::Polozka> ObrazovkaVidea::seznam() { return seznam(systemoveDispleje()); }

uint32_t ObrazovkaVidea::displej() { return displej(systemoveDispleje()); }

std::optional<capture::Displej> ObrazovkaVidea::obrazovka() { return obrazovka(systemoveDispleje(), obrazovkaVidea()); }

uint32_t ObrazovkaVidea::displej(const std::vector<capture::Displej>& displeje) {
  return displej(displeje, obrazovkaVidea());
}

// The first display flagged as main, otherwise the first in the list. 0 stands for no display at
// all.
uint32_t ObrazovkaVidea::hlavni(const std::vector<capture::Displej>& displeje) {
  for (const auto& d : displeje)
    if (d.hlavni) return cislo(d);
  return displeje.empty() ? 0 : cislo(displeje.front());
}

std::vector<ObrazovkaVidea::Polozka> ObrazovkaVidea::seznam(const std::vector<capture::Displej>& displeje) {
  const uint32_t hlavniCislo = hlavni(displeje);
  std::vector<Polozka> vysledek;
  for (size_t i = 0; i < displeje.size(); ++i) {
    const auto& d = displeje[i];
    const uint32_t id = cislo(d);
    // Left out of the menu: 0 already means no display, and a choice with an empty id could never
    // be matched again.
    if (id == 0 || d.id.empty()) continue;
    Polozka p;
    p.uuid = d.id;
    p.id = id;
    p.nazev = d.nazev;
    // The count includes the display itself, so more than 1 means a shared name. The number added
    // is the position in the whole list, skipped displays included: "Monitor" in places 1 and 3
    // gives "Monitor 1" and "Monitor 3".
    const auto stejnych = std::count_if(displeje.begin(), displeje.end(),
                                        [&](const capture::Displej& jiny) { return jiny.nazev == d.nazev; });
    if (stejnych > 1) p.nazev += " " + std::to_string(i + 1);
    if (id == hlavniCislo) p.nazev += " (hlavní)";
    vysledek.push_back(std::move(p));
  }
  return vysledek;
}

uint32_t ObrazovkaVidea::displej(const std::vector<capture::Displej>& displeje,
                                 const std::optional<std::string>& volba) {
  // A chosen display that is no longer connected is not an error: the loop finds nothing and the
  // main one is taken.
  if (volba) {
    for (const auto& d : displeje)
      if (!d.id.empty() && d.id == *volba) return cislo(d);
  }
  return hlavni(displeje);
}

std::optional<capture::Displej> ObrazovkaVidea::obrazovka(const std::vector<capture::Displej>& displeje,
                                                          const std::optional<std::string>& volba) {
  // Goes through the number so that the choice and its fallback follow the same rule as displej().
  // With an empty list the number is 0, the loop has nothing to search and the result is nullopt.
  const uint32_t d = displej(displeje, volba);
  for (const auto& s : displeje)
    if (cislo(s) == d) return s;
  if (!displeje.empty()) return displeje.front();
  return std::nullopt;
}

}  // namespace tyrka
