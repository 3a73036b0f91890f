/*
 * Turns a sound-layer error text into a short Czech cause by searching it for known fragments in a
 * fixed table and taking the first hit. It keeps no state, and a text that matches nothing, an
 * empty one included, gets a general phrase.
 */
#include "platform/audio/PopisChybyZvuku.h"

#include <array>
#include <string_view>
#include <utility>

namespace tyrka::audio {

std::string popisChybyZvuku(const std::string& text) {
  // The first match decides: the server's own words before our Czech wrappers around them, which name what
  // we were doing rather than the cause.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kPravidla{{
      {"Connection terminated", "zvukový server se odpojil (nejspíš se restartoval)"},
      {"spojení se serverem skončilo", "zvukový server se odpojil (nejspíš se restartoval)"},
      {"Connection refused", "zvukový server neběží"},
      {"Timeout", "zvukový server neodpovídá"},
      {"neodpověděl včas", "zvukový server neodpovídá"},
      {"Access denied", "zvukový server nepovolil přístup"},
      {"Device or resource busy", "zařízení právě používá jiná aplikace"},
      {"No such entity", "zařízení už není připojené"},
      {"zdroj zmizel", "zařízení už není připojené"},
      {"neexistuje", "zařízení už není připojené"},
      {"žádný vstup zvuku", "k počítači není připojený žádný mikrofon"},
      {"nemá výchozí výstup", "zvukový server nemá žádný výstup zvuku"},
      {"nemá monitor", "výstup zvuku nejde nahrávat"},
      {"Input/Output error", "zařízení ohlásilo chybu čtení"},
  }};
  // The test is a case-sensitive substring search, so the words around the cause do not matter:
  // "zvuk: údaje serveru: Access denied" passes the first five rules and stops at the sixth.
  for (const auto& [vzor, popis] : kPravidla) {
    if (text.find(vzor) != std::string::npos) return std::string(popis);
  }
  return "zvukový server ohlásil chybu";
}

}  // namespace tyrka::audio
