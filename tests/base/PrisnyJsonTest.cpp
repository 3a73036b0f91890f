// The strict reading every service record goes through: which values count as which type, and that one bad
// member makes the whole reply unreadable.

#include "base/PrisnyJson.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tyrka {
namespace {

struct Zaznam {
  std::string id;
  std::int64_t pocet;
  std::optional<bool> volba;
  std::optional<std::vector<std::string>> stitky;
  bool operator==(const Zaznam&) const = default;
};

Zaznam zaznam(const PrisnyJson& j) {
  return Zaznam{j.text("id"), j.cele("pocet"), j.logickaNepovinna("volba"),
                j.seznamNepovinny("stitky", [](const PrisnyJson& s) { return s.text(); })};
}

TEST(PrisnyJson, CelyZaznamNeboNic) {
  struct Pripad {
    const char* telo;
    std::optional<Zaznam> ocekavany;
  };
  const Pripad pripady[] = {
      {R"({"id": "a", "pocet": 3})", Zaznam{"a", 3, std::nullopt, std::nullopt}},
      {R"({"id": "a", "pocet": 3, "volba": true, "stitky": ["x", "y"], "navic": {}})",
       Zaznam{"a", 3, true, std::vector<std::string>{"x", "y"}}},
      {R"({"id": "a", "pocet": 3, "volba": null, "stitky": null})", Zaznam{"a", 3, std::nullopt, std::nullopt}},
      {R"({"id": "a", "pocet": 12.0})", Zaznam{"a", 12, std::nullopt, std::nullopt}},
      {R"({"id": "a", "pocet": -9223372036854775808})", Zaznam{"a", INT64_MIN, std::nullopt, std::nullopt}},
      {R"({"id": "a", "pocet": 12.5})", std::nullopt},                  // not a whole number
      {R"({"id": "a", "pocet": 9223372036854775808})", std::nullopt},   // past 64 bits
      {R"({"id": "a", "pocet": 1e300})", std::nullopt},
      {R"({"id": "a", "pocet": true})", std::nullopt},                  // a Boolean is no number
      {R"({"id": "a", "pocet": "3"})", std::nullopt},
      {R"({"id": "a", "pocet": 3, "volba": 1})", std::nullopt},         // a number is no Boolean
      {R"({"id": "a", "pocet": 3, "volba": "true"})", std::nullopt},
      {R"({"id": "a", "pocet": 3, "stitky": ["x", 1]})", std::nullopt}, // one bad element
      {R"({"id": "a", "pocet": 3, "stitky": {}})", std::nullopt},
      {R"({"id": null, "pocet": 3})", std::nullopt},                    // required and null
      {R"({"pocet": 3})", std::nullopt},                                // required and missing
      {R"({"id": 7, "pocet": 3})", std::nullopt},
      {R"([{"id": "a", "pocet": 3}])", std::nullopt},                   // not an object
      {R"({"id": "a", "pocet": 3)", std::nullopt},                      // cut off
      {"", std::nullopt},
      {"{\"id\": \"\xff\", \"pocet\": 3}", std::nullopt},               // not UTF-8
  };
  for (const auto& p : pripady) EXPECT_EQ(PrisnyJson::precti(p.telo, zaznam), p.ocekavany) << p.telo;
}

TEST(PrisnyJson, DuvodUvadiCestu) {
  try {
    PrisnyJson::prectiNebo(R"({"a": [{"b": 1}, {"b": "x"}]})", [](const PrisnyJson& j) {
      return j.seznam("a", [](const PrisnyJson& p) { return p.cele("b"); });
    });
    FAIL() << "čteno";
  } catch (const NecitelnyJson& e) {
    EXPECT_EQ(std::string(e.what()), "$.a[1].b: čekám celé číslo, je text");
  }
  try {
    PrisnyJson::prectiNebo(R"({"a": {}})", [](const PrisnyJson& j) { return j.clen("a").text("b"); });
    FAIL() << "čteno";
  } catch (const NecitelnyJson& e) {
    EXPECT_EQ(std::string(e.what()), "$.a.b: chybí");
  }
}

TEST(PrisnyJson, CisloPrijmeCeleIDesetinne) {
  const auto cislo = [](const PrisnyJson& j) { return j.cislo("x"); };
  EXPECT_EQ(PrisnyJson::precti(R"({"x": 2})", cislo), 2.0);
  EXPECT_EQ(PrisnyJson::precti(R"({"x": 2.25})", cislo), 2.25);
  EXPECT_EQ(PrisnyJson::precti(R"({"x": false})", cislo), std::nullopt);
}

}  // namespace
}  // namespace tyrka
