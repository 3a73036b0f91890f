// The merge into a meeting's "metadata.json": only into an existing object, other keys untouched, and
// concurrent merges never lose each other's keys.

#include "cleaning/CisteniFronta.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "support/DocasnyDomov.h"

namespace tyrka {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Reads the raw bytes, so a test can tell an untouched file from one rewritten with equal JSON. A
// file that cannot be opened also gives an empty string.
std::string obsah(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Replaces any earlier content. The temporary stream closes at the end of the statement, so the
// text is on disk before the next call reads it.
void zapis(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

class MetadataTest : public test::DocasnyDomovFixture {
 protected:
  fs::path slozka = domov.tmp() / "2025-03-01_10-00-00";
  void SetUp() override { fs::create_directories(slozka); }
};

TEST_F(MetadataTest, DoplniKliceAOstatniNecha) {
  struct Pripad {
    json pred, nove, po;
  };
  // The second case changes a value's type from number to text under the same key; the third
  // starts from an empty object, which still counts as one.
  const std::vector<Pripad> pripady = {
      {{{"status", "completed"}, {"cisteni_chyba", 2}},
       {{"cisteni", 1}},
       {{"status", "completed"}, {"cisteni_chyba", 2}, {"cisteni", 1}}},
      {{{"cisteni_chyba", 2}, {"a", "b"}}, {{"cisteni_chyba", "text"}}, {{"cisteni_chyba", "text"}, {"a", "b"}}},
      {json::object(), {{"soukroma", true}, {"x", {1, 2}}}, {{"soukroma", true}, {"x", {1, 2}}}},
  };
  for (const auto& p : pripady) {
    zapis(slozka / "metadata.json", p.pred.dump());
    CisteniFronta::doplnMeta(slozka, p.nove);
    EXPECT_EQ(CisteniFronta::meta(slozka), p.po) << p.nove.dump();
  }
}

TEST_F(MetadataTest, PoskozenyNeboChybejiciSouborZustaneJakByl) {
  // The first and last texts are valid JSON but not objects; the middle two do not parse at all.
  for (const std::string text : {"[1, 2]", "{\"status\": ", "", "\"text\""}) {
    zapis(slozka / "metadata.json", text);
    CisteniFronta::doplnMeta(slozka, {{"cisteni", 1}});
    EXPECT_EQ(obsah(slozka / "metadata.json"), text);
    EXPECT_FALSE(CisteniFronta::meta(slozka)) << text;
  }
  const fs::path prazdna = domov.tmp() / "prazdna";
  fs::create_directories(prazdna);
  CisteniFronta::doplnMeta(prazdna, {{"cisteni", 1}});
  EXPECT_TRUE(fs::is_empty(prazdna)) << "neither the file nor a lock file appears";
  CisteniFronta::doplnMeta(domov.tmp() / "neni", {{"cisteni", 1}});
  EXPECT_FALSE(fs::exists(domov.tmp() / "neni"));
}

TEST_F(MetadataTest, SoubezneSlouceniNeztratiZadnyKlic) {
  zapis(slozka / "metadata.json", R"({"status": "completed"})");
  std::vector<std::thread> vlakna;
  for (int v = 0; v < 8; ++v) {
    // The index is captured by value because the loop changes it while threads run; it keeps their
    // keys distinct, such as "k3-7".
    vlakna.emplace_back([&, v] {
      for (int i = 0; i < 20; ++i) CisteniFronta::doplnMeta(slozka, {{"k" + std::to_string(v) + "-" + std::to_string(i), i}});
    });
  }
  for (auto& v : vlakna) v.join();
  const auto m = CisteniFronta::meta(slozka);
  ASSERT_TRUE(m);
  // One original key plus 160 merged ones makes 161; a merge that overwrote another's result would
  // leave fewer.
  EXPECT_EQ(m->size(), 1u + 8 * 20);
  EXPECT_EQ(m->value("status", ""), "completed");
}

}  // namespace
}  // namespace tyrka
