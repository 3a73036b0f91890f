/*
 * Derives the page's rights from the user's own role, the plan and whether the organisation is
 * personal, which switches off every right in z and radek. It keeps no state, so each call
 * reflects just the values passed in.
 */
#include "organizations/PravaOrg.h"

namespace tyrka {

namespace {

// A missing role becomes empty text, which matches no role tested here and so grants nothing.
std::string mojeRole(const StavOrg& stav) { return stav.ja.role.value_or(""); }

bool osobni(const StavOrg& stav) { return stav.org.osobni.value_or(false); }

}  // namespace

bool PravaOrg::spravce(const StavOrg& stav) {
  const auto r = mojeRole(stav);
  return r == "vlastnik" || r == "admin";
}

bool PravaOrg::jsemVlastnik(const StavOrg& stav) { return mojeRole(stav) == "vlastnik"; }

PravaOrg::Stranka PravaOrg::z(const StavOrg& stav) {
  Stranka s;
  if (osobni(stav)) return s;
  s.clenove = true;
  s.pridat = spravce(stav) && stav.org.plan == "business";
  // Exactly "admin": an owner passes spravce but gets no sharing card.
  s.sdileni = mojeRole(stav) == "admin";
  return s;
}

PravaOrg::Radek PravaOrg::radek(const StavOrg& stav, const Clen& clen) {
  Radek r;
  r.ja = clen.id == stav.ja.id;
  if (osobni(stav)) return r;
  // Owners edit every row; admins every row but owners'; everyone else none.
  r.upravit = spravce(stav) && (clen.role != "vlastnik" || jsemVlastnik(stav));
  if (!r.upravit) return r;
  r.odebrat = !r.ja;
  // An admin's menu leaves out "vlastnik", so only owners are offered the choice of making another
  // owner.
  for (const auto role : Role::poradi)
    if (role != "vlastnik" || jsemVlastnik(stav)) r.role.emplace_back(role);
  return r;
}

std::string PravaOrg::jmeno(const Clen& clen) {
  if (clen.jmeno && !clen.jmeno->empty()) return *clen.jmeno;
  if (clen.email) return *clen.email;
  if (clen.kdo) return *clen.kdo;
  return clen.id;
}

std::string PravaOrg::druhyRadek(const Clen& clen) {
  if (!clen.jmeno || clen.jmeno->empty() || !clen.email || *clen.email == *clen.jmeno) return {};
  return *clen.email;
}

std::string PravaOrg::plan(const Org& org) { return org.plan == "business" ? "Business" : "Individual"; }

}  // namespace tyrka
