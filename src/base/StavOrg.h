#pragma once
// The organisation records of the service's replies: the state of one organisation as the signed-in user
// sees it ("/api/org" answers every load and member change with it), one of the user's organisations, and
// the role vocabulary with its Czech labels. Read strictly (base/PrisnyJson.h): a required key missing, null
// or of another type makes the whole reply unreadable; an optional one missing or null is absent. The
// records are never written back. Plain values; any thread.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tyrka {

class PrisnyJson;

// One organisation of the user (an item of "organizace"); all four keys required.
struct OrgPolozka {
  std::string id;     // the organisation's id on the service; the item's identity in lists
  std::string nazev;  // display name
  std::string role;   // the user's role in it, shown through Role::nazev
  std::string plan;   // as the service names it; carried, not interpreted

  static OrgPolozka z(const PrisnyJson& j);
  bool operator==(const OrgPolozka&) const = default;
};

// The organisation a state is about.
struct Org {
  std::string id;                // sent as the organisation header
  std::string nazev;
  std::string plan;              // the client gives meaning only to "business"
  std::optional<bool> osobni;    // true for the user's personal organisation

  static Org z(const PrisnyJson& j);
  bool operator==(const Org&) const = default;
};

// One member.
struct Clen {
  std::string id;                     // identity; the last path segment of the member requests
  std::optional<std::string> jmeno;   // display name (may be empty)
  std::optional<std::string> email;
  std::string role;                   // "vlastnik", "admin", "clen" or another text
  std::optional<std::string> kdo;     // the member's user key, a fallback display text

  static Clen z(const PrisnyJson& j);
  bool operator==(const Clen&) const = default;
};

// The state of one organisation as the signed-in user sees it.
struct StavOrg {
  // The user's own membership.
  struct Ja {
    std::string id;                        // compared with Clen::id to find the user's own row
    std::optional<std::string> role;
    std::optional<bool> sdiletSAdminy;     // "sdilet_s_adminy"; absent counts as false where shown

    static Ja z(const PrisnyJson& j);
    bool operator==(const Ja&) const = default;
  };

  Org org;                                         // the organisation as the service resolved it
  Ja ja;
  std::vector<Clen> clenove;                       // in the service's order
  std::optional<std::vector<OrgPolozka>> organizace;  // every organisation of the user
  std::optional<std::string> mcp;                  // the organisation's connector address

  static StavOrg z(const PrisnyJson& j);
  // The reply body read as a state; nothing when it is unreadable.
  static std::optional<StavOrg> zOdpovedi(std::string_view telo);
  bool operator==(const StavOrg&) const = default;
};

// The role vocabulary.
class Role final {
 public:
  // The role texts in the order role menus list them.
  static constexpr std::array<std::string_view, 3> poradi{"vlastnik", "admin", "clen"};
  // "Vlastník", "Admin", "Člen"; any other text (the empty one too) comes back unchanged.
  static std::string nazev(std::string_view role);

  Role() = delete;
};

}  // namespace tyrka
