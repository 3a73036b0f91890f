#include "account/PrihlaseniAPI.h"

#include "base/JenNahravani.h"
#include "base/Nastaveni.h"
#include "base/Sluzba.h"
#include "platform/sys/Pocitac.h"

#include <nlohmann/json.hpp>

namespace tyrka {

std::string PrihlaseniAPI::userAgent(const std::optional<std::string>& nazevPocitace) {
  return "Uxo Týrka Mac (" + nazevPocitace.value_or("Mac") + ")";
}

std::string PrihlaseniAPI::userAgent() {
  // The name does not change while the program runs.
  static const std::string text = userAgent(sys::nazevPocitace());
  return text;
}

net::Pozadavek PrihlaseniAPI::pozadavek(const std::string& adresa, std::string_view cesta,
                                        const std::map<std::string, std::string>& telo,
                                        const std::optional<std::string>& token) {
  net::Pozadavek p = pozadavekTyrky(net::pripojCestu(adresa, cesta), kCasovyLimit_s);
  p.metoda = net::Metoda::post;
  p.hlavicky.push_back({"Content-Type", "application/json"});
  p.hlavicky.push_back({"User-Agent", userAgent()});
  if (token) p.hlavicky.push_back({"Authorization", "Bearer " + *token});
  try {
    p.telo = nlohmann::json(telo).dump();
  } catch (const nlohmann::json::exception&) {
    // A text that is not UTF-8: the request has no body.
  }
  return p;
}

void PrihlaseniAPI::odhlasMistne() {
  ulozTokenTyrky("");
  nastavUcetEmail(std::nullopt);
  JenNahravani::nastav(std::nullopt);
}

void PrihlaseniAPI::odhlas(const SluzbaTyrky& sluzba, std::stop_token zastaveni) {
  const auto token = sluzba.tokenTed();
  // The local sign-out comes first: nothing that happens to the request can undo it.
  odhlasMistne();
  if (!token) return;
  try {
    net::proved(pozadavek(sluzba.adresa, "api/odhlasit", {}, token), zastaveni);
  } catch (const std::exception&) {
    // Unreachable, silent or refused: the user is signed out here all the same.
  }
}

}  // namespace tyrka
