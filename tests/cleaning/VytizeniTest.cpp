// The safeguards' readings: the load note and the thermal zones against their critical trip points, on
// made-up numbers and a made-up sysfs tree.

#include <gtest/gtest.h>

#include <fstream>

#include "cleaning/Vytizeni.h"
#include "support/DocasnyDomov.h"

#include <algorithm>

namespace tyrka::CisteniZvuku {
namespace {

namespace fs = std::filesystem;

TEST(Vytizeni, ZatezNadJadryMinusDve) {
  struct P {
    double zatez;
    int jader;
    std::optional<std::string> pozn;
  };
  for (const P& p : {P{6.0, 8, std::nullopt}, P{6.04, 8, "zátěž 6.0 na 8 jader"}, P{7.25, 8, "zátěž 7.2 na 8 jader"},
                     P{0.5, 2, "zátěž 0.5 na 2 jader"}, P{0.0, 2, std::nullopt},
                     P{0.0, 1, "zátěž 0.0 na 1 jader"}})
    EXPECT_EQ(vytizeno(p.zatez, p.jader), p.pozn) << p.zatez << " / " << p.jader;
}

TEST(Vytizeni, PrehratiProtiKritickemuBodu) {
  struct P {
    const char* nazev;
    std::vector<TeplotaZony> zony;
    bool horko;
  };
  const std::vector<P> pripady = {
      {"no zones: nominal", {}, false},
      {"no critical trip point: nothing to judge by", {{120'000, std::nullopt}}, false},
      {"far below", {{60'000, 105'000}}, false},
      {"just short of the reserve", {{94'999, 105'000}}, false},
      {"within 10 degrees", {{95'000, 105'000}}, true},
      {"beyond the point", {{110'000, 105'000}}, true},
      {"one hot zone of several", {{40'000, 100'000}, {92'000, 100'000}}, true},
  };
  for (const auto& p : pripady) EXPECT_EQ(prehraty(p.zony), p.horko) << p.nazev;
}

TEST(Vytizeni, ZonyZeSysfs) {
  test::DocasnyDomov domov;
  const fs::path k = domov.tmp() / "thermal";
  auto zapis = [](const fs::path& f, const std::string& s) {
    fs::create_directories(f.parent_path());
    std::ofstream(f) << s << "\n";
  };
  zapis(k / "thermal_zone0/temp", "45000");
  zapis(k / "thermal_zone0/trip_point_0_type", "passive");
  zapis(k / "thermal_zone0/trip_point_0_temp", "80000");
  zapis(k / "thermal_zone0/trip_point_1_type", "critical");
  zapis(k / "thermal_zone0/trip_point_1_temp", "105000");
  zapis(k / "thermal_zone1/temp", "52000");  // no trip points
  zapis(k / "thermal_zone2/temp", "nevim");  // unreadable: left out
  zapis(k / "cooling_device0/cur_state", "0");
  auto zony = teplotyZon(k);
  std::sort(zony.begin(), zony.end(), [](const auto& a, const auto& b) { return a.teplota_mC < b.teplota_mC; });
  ASSERT_EQ(zony.size(), 2u);
  EXPECT_EQ(zony[0].teplota_mC, 45'000);
  EXPECT_EQ(zony[0].kriticka_mC, 105'000);
  EXPECT_EQ(zony[1].teplota_mC, 52'000);
  EXPECT_EQ(zony[1].kriticka_mC, std::nullopt);
  EXPECT_TRUE(teplotyZon(k / "chybi").empty());
}

}  // namespace
}  // namespace tyrka::CisteniZvuku
