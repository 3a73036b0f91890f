#pragma once
// One organisation request as the team models send it, and the routine that sends it: OrgApi::zavolej with a
// stop token and, where a recording's own organisation applies, that organisation in place of the active one.
// The models take the routine as a seam, so tests can script the answers.

#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/OrgApi.h"

namespace tyrka {

struct PozadavekOrg {
  PozadavekOrg(net::Metoda m, std::vector<std::string> c, std::optional<nlohmann::json> t = std::nullopt)
      : metoda(m), cesta(std::move(c)), telo(std::move(t)) {}

  net::Metoda metoda;
  std::vector<std::string> cesta;        // path segments, each one encoded segment
  std::optional<nlohmann::json> telo;
  std::map<std::string, std::string> dotaz;
  std::optional<std::string> org;        // OrgApi::Volby::org
};

// Blocking; called on a worker thread.
using VolaniOrg = std::function<OrgApi::Vysledek(const PozadavekOrg& pozadavek, std::stop_token stop)>;

// OrgApi::zavolej with `sluzba`.
inline VolaniOrg vychoziVolaniOrg(SluzbaTyrky sluzba) {
  return [sluzba = std::move(sluzba)](const PozadavekOrg& p, std::stop_token stop) {
    OrgApi::Volby volby;
    volby.zastaveni = std::move(stop);
    volby.org = p.org;
    return OrgApi::zavolej(sluzba, p.metoda, p.cesta, p.telo, p.dotaz, volby);
  };
}

}  // namespace tyrka
