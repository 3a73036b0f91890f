#pragma once
// Who may do what on the organisation page, as one pure function of the state the service sent: the member
// list, adding members, each row's role menu and remove button with its role choices, the sharing switch, and
// the texts the page shows for a member and the plan. The page offers only what this allows; the service
// enforces the same rules and a refusal arrives as an ordinary error. Plain values; any thread.
//
//   const auto p = PravaOrg::z(stav);
//   for (const auto& c : stav.clenove) { const auto r = PravaOrg::radek(stav, c); if (r.upravit) … r.role … }

#include "base/StavOrg.h"

#include <string>
#include <vector>

namespace tyrka {

class PravaOrg final {
 public:
  // The page as a whole.
  struct Stranka {
    bool clenove = false;  // the members section (not in a personal organisation)
    bool pridat = false;   // the add-member row: an owner or admin of a "business" organisation
    bool sdileni = false;  // the "Admini vidí moje nahrávky" card: an admin of a shared organisation
    bool operator==(const Stranka&) const = default;
  };
  // One member row.
  struct Radek {
    bool ja = false;                 // the user's own row
    bool upravit = false;            // the role menu and the remove button are shown
    bool odebrat = false;            // the remove button works (never on the own row)
    std::vector<std::string> role;   // the role menu's choices, in menu order (empty without a menu)
    bool operator==(const Radek&) const = default;
  };

  // The user administers the organisation: the own role is "vlastnik" or "admin".
  static bool spravce(const StavOrg& stav);
  static bool jsemVlastnik(const StavOrg& stav);
  static Stranka z(const StavOrg& stav);
  static Radek radek(const StavOrg& stav, const Clen& clen);

  // A member's display text: a non-empty `jmeno`, else `email` (even empty), else `kdo`, else `id`.
  static std::string jmeno(const Clen& clen);
  // The second line under the name: the e-mail when the member has a non-empty name and another e-mail.
  static std::string druhyRadek(const Clen& clen);
  // "Business" for the plan "business", else "Individual".
  static std::string plan(const Org& org);

  PravaOrg() = delete;
};

}  // namespace tyrka
