// Who may do what on the organisation page: the own role (owner, admin, member) against the own row, an owner's
// row and another row, with the role choices; a personal organisation; the display texts and the plan badge.

#include "organizations/PravaOrg.h"

#include <gtest/gtest.h>

namespace tyrka {
namespace {

using R = PravaOrg::Radek;

// Builds the smallest state the rights depend on: the user's role, the plan and the personal flag.
// The user's id is fixed to "ja", and a member row with that id counts as the own row.
StavOrg stavProPrava(std::optional<std::string> role, std::string plan = "business", std::optional<bool> osobni = false) {
  StavOrg s;
  s.org = Org{.id = "o", .nazev = "Firma", .plan = std::move(plan), .osobni = osobni};
  s.ja.id = "ja";
  s.ja.role = std::move(role);
  return s;
}

TEST(PravaOrg, TabulkaPrav) {
  // The role "?" is only a filler; the loop below replaces it with the role of the case.
  const Clen vlastni{.id = "ja", .role = "?"};
  const Clen vlastnik{.id = "v", .role = "vlastnik"};
  const Clen jiny{.id = "c", .role = "clen"};
  const std::vector<std::string> vse{"vlastnik", "admin", "clen"};
  const std::vector<std::string> bezVlastnika{"admin", "clen"};
  struct Pripad {
    std::optional<std::string> role;
    Clen clen;
    R cekam;
  };
  // Fields left out of an expected row keep their defaults, so {} means no rights and no role
  // choices. An owner may edit any row but not remove the own one. An admin gets the same for
  // non-owners, is never offered "vlastnik" and cannot touch an owner's row. A plain member, a
  // missing role and the unknown "host" get nothing, apart from the member's own row being marked.
  const std::vector<Pripad> pripady = {
      {"vlastnik", vlastni, {.ja = true, .upravit = true, .odebrat = false, .role = vse}},
      {"vlastnik", vlastnik, {.upravit = true, .odebrat = true, .role = vse}},
      {"vlastnik", jiny, {.upravit = true, .odebrat = true, .role = vse}},
      {"admin", vlastni, {.ja = true, .upravit = true, .odebrat = false, .role = bezVlastnika}},
      {"admin", vlastnik, {}},
      {"admin", jiny, {.upravit = true, .odebrat = true, .role = bezVlastnika}},
      {"clen", vlastni, {.ja = true}},
      {"clen", vlastnik, {}},
      {"clen", jiny, {}},
      {std::nullopt, jiny, {}},
      {"host", jiny, {}},
  };
  for (const auto& p : pripady) {
    SCOPED_TRACE(p.role.value_or("(žádná)") + " × " + p.clen.id);
    auto s = stavProPrava(p.role);
    // The own row carries the user's own role.
    Clen c = p.clen;
    // Keeps row and state consistent, as both describe the same user; a missing role becomes an
    // empty string.
    if (c.id == "ja") c.role = p.role.value_or("");
    EXPECT_EQ(PravaOrg::radek(s, c), p.cekam);
  }
}

TEST(PravaOrg, Stranka) {
  using S = PravaOrg::Stranka;
  // Adding members needs both a managing role and the business plan: owner and admin have it here,
  // and both lose it below with "free". The sharing flag follows the admin role alone, so it
  // survives the "free" plan and stays off for an owner.
  EXPECT_EQ(PravaOrg::z(stavProPrava("vlastnik")), (S{.clenove = true, .pridat = true, .sdileni = false}));
  EXPECT_EQ(PravaOrg::z(stavProPrava("admin")), (S{.clenove = true, .pridat = true, .sdileni = true}));
  EXPECT_EQ(PravaOrg::z(stavProPrava("clen")), (S{.clenove = true}));
  EXPECT_EQ(PravaOrg::z(stavProPrava("vlastnik", "free")), (S{.clenove = true, .pridat = false}));
  EXPECT_EQ(PravaOrg::z(stavProPrava("admin", "free")), (S{.clenove = true, .sdileni = true}));
  // A personal organisation shows only its card, whatever the role; its rows offer nothing.
  for (const char* role : {"vlastnik", "admin", "clen"}) {
    const auto s = stavProPrava(role, "business", true);
    EXPECT_EQ(PravaOrg::z(s), S{}) << role;
    EXPECT_FALSE(PravaOrg::radek(s, Clen{.id = "c", .role = "clen"}).upravit) << role;
  }
  EXPECT_TRUE(PravaOrg::spravce(stavProPrava("admin")));
  // A missing role must count as no right, not as a default role.
  EXPECT_FALSE(PravaOrg::spravce(stavProPrava(std::nullopt)));
  EXPECT_TRUE(PravaOrg::jsemVlastnik(stavProPrava("vlastnik")));
  EXPECT_FALSE(PravaOrg::jsemVlastnik(stavProPrava("admin")));
}

TEST(PravaOrg, JmenaAPlan) {
  struct Pripad {
    Clen c;
    std::string jmeno, druhy;
  };
  const std::vector<Pripad> pripady = {
      {{.id = "1", .jmeno = "Jana", .email = "jana@f.cz", .kdo = "k"}, "Jana", "jana@f.cz"},
      {{.id = "2", .jmeno = "", .email = "petr@f.cz", .kdo = "k"}, "petr@f.cz", ""},
      {{.id = "3", .jmeno = "a@f.cz", .email = "a@f.cz"}, "a@f.cz", ""},
      {{.id = "4", .email = ""}, "", ""},
      {{.id = "5", .kdo = "uzivatel-5"}, "uzivatel-5", ""},
      {{.id = "6"}, "6", ""},
  };
  for (const auto& p : pripady) {
    EXPECT_EQ(PravaOrg::jmeno(p.c), p.jmeno) << p.c.id;
    EXPECT_EQ(PravaOrg::druhyRadek(p.c), p.druhy) << p.c.id;
  }
  EXPECT_EQ(PravaOrg::plan(Org{.plan = "business"}), "Business");
  // The plan is compared with exact case, and whatever is not "business", the empty string
  // included, shows as "Individual".
  EXPECT_EQ(PravaOrg::plan(Org{.plan = "Business"}), "Individual");
  EXPECT_EQ(PravaOrg::plan(Org{.plan = ""}), "Individual");
}

}  // namespace
}  // namespace tyrka
