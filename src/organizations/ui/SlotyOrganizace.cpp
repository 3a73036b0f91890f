#include "organizations/ui/SlotyOrganizace.h"

#include "base/Koren.h"
#include "base/OrgNahravky.h"
#include "organizations/OrgVyber.h"
#include "organizations/ui/OrgNabidka.h"
#include "organizations/ui/PresunDoOrg.h"
#include "organizations/ui/SdiletNahravku.h"
#include "organizations/ui/TymVKnihovne.h"

namespace tyrka {

namespace {

// The organisation a local recording belongs to, by its first key: its side file's content (empty: none), or
// nothing when it has no side file (the active organisation then).
std::optional<std::string> orgMistni(const std::string& typ, const std::string& id) {
  if (typ == "video") return OrgNahravky::video(id);
  return OrgNahravky::org(koren() / "schuzky" / id);
}

}  // namespace

SlotyKnihovny slotyOrganizace(OrgVyber& v, sys::UlohyNaPozadi::Spoustec naPozadi, std::optional<NahledTymu> nahled) {
  SlotyKnihovny s;
  s.orgPrepinac = [&v](QWidget* rodic) -> QWidget* { return new OrgPrepinac(v, rodic); };
  s.poZobrazeni = [&v] { v.nacti(false); };
  s.tym = [&v, naPozadi, nahled = std::move(nahled)](QWidget* rodic) -> std::unique_ptr<TymKnihovny> {
    TymData::Zavislosti z;
    z.naPozadi = naPozadi;
    z.sluzba = v.sluzba();
    return std::make_unique<TymVKnihovne>(&v, std::move(z), rodic, nahled);
  };
  s.presunDoOrg = [&v](QWidget* rodic, const std::vector<std::string>& klice,
                       std::function<void(const std::optional<std::string>&)> hotovo) -> QWidget* {
    return new PresunDoOrg(v, klice, std::move(hotovo), rodic);
  };
  s.menuPresunu = [&v](QMenu& menu, const std::vector<std::string>& klice) { PresunDoOrg::pridejDoMenu(menu, v, klice); };
  s.sdiletNahravku = [&v](QWidget* rodic, const std::string& typ, const std::string& id) -> QWidget* {
    if (typ.empty() || id.empty() || id == "." || id == ".." || id.find('/') != std::string::npos) return nullptr;
    return new SdiletNahravku(typ, id, std::nullopt, orgMistni(typ, id), v.sluzba(), rodic);
  };
  return s;
}

}  // namespace tyrka
