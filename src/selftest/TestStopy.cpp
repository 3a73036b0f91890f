// "--test-stopy": exports a movie's sound tracks into separate files, one per source.

#include <filesystem>
#include <string>
#include <vector>

#include "selftest/OdesilaniTesty.h"
#include "selftest/Samotest.h"
#include "upload/Odesilac.h"
#include "video/ZvukVidea.h"

namespace tyrka::samotest {

// Takes the movie and the target folder. Returns 1 without both of them or when no track comes
// out.
int testStopy(const std::vector<std::string>& argumenty) {
  if (argumenty.size() < 2) return 1;
  const std::filesystem::path film = argumenty[0];
  const std::filesystem::path slozka = argumenty[1];
  const auto stopy = spustAPockej([&] { return Odesilac::vytahniStopy(film, slozka, &ZvukVidea::vytahni); });
  if (stopy.empty()) {
    vypis("CHYBA");
    return 1;
  }
  std::string text;
  // Puts the line break before each entry but the first, so the text has one "name path" line per
  // track and no empty line at its end.
  for (const auto& [nazev, soubor] : stopy) text += (text.empty() ? "" : "\n") + nazev + " " + soubor.string();
  vypis(text);
  return 0;
}

}  // namespace tyrka::samotest
