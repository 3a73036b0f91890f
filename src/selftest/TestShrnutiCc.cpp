// "--test-shrnuti-cc": the meeting-summary path once, end to end, on a given transcript.

#include <QString>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "base/Sluzba.h"
#include "selftest/OdesilaniTesty.h"
#include "selftest/Samotest.h"
#include "upload/ClaudeShrnuti.h"

namespace tyrka::samotest {
namespace {

// The file as UTF-8 text; empty when it cannot be read or is not UTF-8.
std::string prectiPrepis(const std::string& cesta) {
  std::ifstream f(cesta, std::ios::binary);
  if (!f) return {};
  std::string obsah((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (QString::fromUtf8(obsah.data(), static_cast<qsizetype>(obsah.size())).toUtf8().toStdString() != obsah) return {};
  return obsah;
}

}  // namespace

int testShrnutiCc(const std::vector<std::string>& argumenty) {
  if (argumenty.empty()) return 1;
  const std::string prepis = prectiPrepis(argumenty[0]);
  const char* zProstredi = std::getenv("ZRM_CLAUDE_MODEL");
  const std::string testovaciModel = zProstredi ? zProstredi : "haiku";

  std::vector<std::string> radky;
  bool vseProslo = false;
  spustAPockej([&] {
    const auto stav = ClaudeShrnuti::zjisti(true);
    if (stav.druh == ClaudeShrnuti::Stav::nenalezen) {
      radky.push_back(std::string(kChyba) + "claude: Nenalezen");
      return;
    }
    if (stav.druh == ClaudeShrnuti::Stav::neprihlasen) {
      radky.push_back(std::string(kChyba) + "claude: Nepřihlášen");
      return;
    }
    radky.push_back(std::string(kOk) + "claude nalezen a přihlášen: " + stav.verze);

    const auto token = tokenTyrky();
    if (!token) {
      radky.push_back(std::string(kChyba) + "bez tokenu týrky");
      return;
    }
    const auto p = ClaudeShrnuti::prompt("schuzka", "test-shrnuti-cc", "Test", 300, prepis, serverTyrky(), *token);
    if (!p) {
      radky.push_back(std::string(kChyba) + "prompt ze serveru nepřišel");
      return;
    }
    radky.push_back(std::string(kOk) + "prompt ze serveru: " + std::to_string(ClaudeShrnuti::pocetZnaku(p->first)) +
                    " znaků, model serveru " + p->second + ", test " + testovaciModel);

    const auto zacatek = std::chrono::steady_clock::now();
    const auto shrnuti = ClaudeShrnuti::spust(p->first, testovaciModel, 300);
    if (!shrnuti) {
      radky.push_back(std::string(kChyba) + "claude nevrátil platné shrnutí (log ~/Library/Logs/ZRMTyrka.log)");
      return;
    }
    const auto sekund =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - zacatek).count();
    radky.push_back(std::string(kOk) + "platný JSON za " + std::to_string(sekund) + " s");
    try {
      radky.push_back(shrnuti->dump(2));  // object keys come out sorted
    } catch (const std::exception&) {
      // Left out when it cannot be written as text.
    }
    vseProslo = true;
  });

  std::string text;
  for (const auto& r : radky) text += (text.empty() ? "" : "\n") + r;
  vypis(text);
  zapisZpravu(radky);
  return vseProslo ? 0 : 1;
}

}  // namespace tyrka::samotest
