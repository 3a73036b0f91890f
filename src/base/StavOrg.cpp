#include "base/StavOrg.h"

#include "base/PrisnyJson.h"

namespace tyrka {

OrgPolozka OrgPolozka::z(const PrisnyJson& j) {
  return OrgPolozka{j.text("id"), j.text("nazev"), j.text("role"), j.text("plan")};
}

Org Org::z(const PrisnyJson& j) {
  return Org{j.text("id"), j.text("nazev"), j.text("plan"), j.logickaNepovinna("osobni")};
}

Clen Clen::z(const PrisnyJson& j) {
  return Clen{j.text("id"), j.textNepovinny("jmeno"), j.textNepovinny("email"), j.text("role"),
              j.textNepovinny("kdo")};
}

StavOrg::Ja StavOrg::Ja::z(const PrisnyJson& j) {
  return Ja{j.text("id"), j.textNepovinny("role"), j.logickaNepovinna("sdilet_s_adminy")};
}

StavOrg StavOrg::z(const PrisnyJson& j) {
  StavOrg s;
  s.org = Org::z(j.clen("org"));
  s.ja = Ja::z(j.clen("ja"));
  s.clenove = j.seznam("clenove", Clen::z);
  s.organizace = j.seznamNepovinny("organizace", OrgPolozka::z);
  s.mcp = j.textNepovinny("mcp");
  return s;
}

std::optional<StavOrg> StavOrg::zOdpovedi(std::string_view telo) { return PrisnyJson::precti(telo, StavOrg::z); }

std::string Role::nazev(std::string_view role) {
  if (role == "vlastnik") return "Vlastník";
  if (role == "admin") return "Admin";
  if (role == "clen") return "Člen";
  return std::string(role);
}

}  // namespace tyrka
