#include "platform/sys/Log.h"
#include "base/Cas.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <regex>
#include <string>

namespace {

using namespace std::chrono;

// Fixes the process time zone for one test and restores it afterwards.
class PevneTZ {
 public:
  explicit PevneTZ(const char* tz) {
    if (const char* p = std::getenv("TZ")) puvodni_ = p;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~PevneTZ() {
    if (puvodni_.empty())
      unsetenv("TZ");
    else
      setenv("TZ", puvodni_.c_str(), 1);
    tzset();
  }

 private:
  std::string puvodni_;
};

TEST(FormatDelky, Tabulka) {
  const std::pair<std::int64_t, const char*> pripady[] = {
      {0, "0:00"},      {59, "0:59"},        {60, "1:00"},         {75, "1:15"},          {3599, "59:59"},
      {3600, "1:00:00"}, {3725, "1:02:05"}, {36000, "10:00:00"}, {360000, "100:00:00"}, {-5, "0:00"}};
  for (auto [n, text] : pripady) EXPECT_EQ(tyrka::formatDelky(n), text) << n;
}

TEST(CasovaZnacka, MistniCasVeTvaruJmenaNahravky) {
  // 2025-03-14 08:05:07 UTC.
  const auto utc = sys_days{year{2025} / 3 / 14} + hours{8} + minutes{5} + seconds{7};
  struct Pripad {
    const char* tz;
    const char* text;
  };
  for (const Pripad& p : {Pripad{"UTC0", "2025-03-14_08-05-07"}, Pripad{"Europe/Prague", "2025-03-14_09-05-07"},
                          Pripad{"America/New_York", "2025-03-14_04-05-07"}}) {
    PevneTZ tz(p.tz);
    EXPECT_EQ(tyrka::casovaZnacka(utc), p.text) << p.tz;
  }
  // Summer time: 2025-07-01 22:30:00 UTC is already the next day in Prague.
  PevneTZ tz("Europe/Prague");
  EXPECT_EQ(tyrka::casovaZnacka(sys_days{year{2025} / 7 / 1} + hours{22} + minutes{30}), "2025-07-02_00-30-00");
  // The same second gives the same text; a fraction does not show.
  EXPECT_EQ(tyrka::casovaZnacka(utc + milliseconds{999}), tyrka::casovaZnacka(utc));
}

TEST(CasZNazvu, MistniCasZpetVcetneLetnihoCasu) {
  for (const char* zona : {"UTC0", "Europe/Prague", "America/New_York", "Australia/Lord_Howe"}) {
    PevneTZ tz(zona);
    // Every half hour of a year, summer time changes included: the name of a moment reads back as it.
    for (auto t = sys_days{year{2025} / 1 / 1} + minutes{7}; t < sys_days{year{2026} / 1 / 1}; t += minutes{30}) {
      const std::string nazev = tyrka::casovaZnacka(t);
      const auto zpet = tyrka::casZNazvu(nazev);
      ASSERT_TRUE(zpet) << zona << " " << nazev;
      // An hour that a change to winter time repeats names two moments: either counts.
      const auto rozdil = *zpet - t;
      EXPECT_TRUE(rozdil == minutes{0} || tyrka::casovaZnacka(*zpet) == nazev) << zona << " " << nazev;
    }
  }
  PevneTZ tz("Europe/Prague");
  EXPECT_EQ(tyrka::casZNazvu("2025-03-14_09-05-07"), sys_days{year{2025} / 3 / 14} + hours{8} + minutes{5} + seconds{7});
  // The hour skipped in spring still names a moment, an hour on.
  EXPECT_EQ(tyrka::casZNazvu("2025-03-30_02-30-00"), sys_days{year{2025} / 3 / 30} + hours{1} + minutes{30});
  for (const char* spatny : {"2025-03-14_09-05", "2025-03-14 09-05-07", "2025-03-14_09-05-07x", "schuzka", "",
                             "2025-13-14_09-05-07", "2025-03-14_25-05-07"})
    EXPECT_FALSE(tyrka::casZNazvu(spatny)) << spatny;
}

TEST(CasovaZnacka, TedMaSpravnyTvar) {
  EXPECT_TRUE(std::regex_match(tyrka::casovaZnacka(), std::regex(R"(\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d)")));
}

TEST(RadekLogu, CasVUtcMezeraTextALineFeed) {
  PevneTZ tz("Europe/Prague");  // the log stays in UTC whatever the zone
  const std::regex utc(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)");
  for (const std::string zprava : {"video: start", "", "a\nb"}) {
    const std::string r = tyrka::sys::radekLogu(zprava);
    ASSERT_GE(r.size(), 22u);
    EXPECT_TRUE(std::regex_match(r.substr(0, 20), utc)) << r;
    EXPECT_EQ(r.substr(20), " " + zprava + "\n");
  }
}

TEST(CasIso, UtcSeZetemACelymiSekundami) {
  PevneTZ tz("Europe/Prague");  // stored times never depend on the computer's zone
  const auto kdy = sys_days{year{2025} / 3 / 14} + hours{8} + minutes{5} + seconds{7} + milliseconds{999};
  EXPECT_EQ(tyrka::casIso(kdy), "2025-03-14T08:05:07Z");
  EXPECT_EQ(tyrka::casZIso(tyrka::casIso(kdy)), floor<seconds>(kdy));
}

TEST(CasZIso, JenInternetovyTvarSeZonouBezZlomkuSekund) {
  const auto zaklad = sys_days{year{2025} / 3 / 14} + hours{8} + minutes{5} + seconds{7};
  const std::pair<const char*, std::optional<system_clock::time_point>> pripady[] = {
      {"2025-03-14T08:05:07Z", zaklad},
      {"2025-03-14T09:05:07+01:00", zaklad},
      {"2025-03-14T09:05:07+0100", zaklad},
      {"2025-03-14T03:35:07-04:30", zaklad},
      {"2024-02-29T00:00:00Z", sys_days{year{2024} / 2 / 29}},
      {"2025-03-14T08:05:07.250Z", std::nullopt},  // fractional seconds
      {"2025-03-14T08:05:07", std::nullopt},       // no zone
      {"2025-03-14 08:05:07Z", std::nullopt},
      {"2025-03-14T08:05:07z", std::nullopt},
      {"2025-03-14T08:05:07+01", std::nullopt},
      {"2025-03-14T08:05:07Z ", std::nullopt},
      {"2025-02-29T08:05:07Z", std::nullopt},
      {"2025-13-01T08:05:07Z", std::nullopt},
      {"2025-03-14T24:00:00Z", std::nullopt},
      {"2025-03-14T08:60:00Z", std::nullopt},
      {"2025-3-14T08:05:07Z", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, cas] : pripady) EXPECT_EQ(tyrka::casZIso(text), cas) << text;
}

TEST(CasZIso, DatumMimoRozumnyRozsahSeNebere) {
  // Past 2262 a time point wraps into the past: a meeting "from 2999" would count as old.
  struct Pripad {
    const char* text;
    bool cte;
    bool mimo;
  };
  const Pripad pripady[] = {
      {"1970-01-01T00:00:00Z", true, false},
      {"2199-12-31T23:59:59Z", true, false},
      {"2200-01-01T00:00:00Z", false, true},
      {"2262-04-12T00:00:00Z", false, true},
      {"2999-01-01T10:00:00Z", false, true},
      {"9999-12-31T23:59:59+01:00", false, true},
      {"1969-12-31T23:59:59Z", false, true},
      {"0001-01-01T00:00:00Z", false, true},
      {"1970-01-01T00:30:00+01:00", false, true},  // 23:30 the day before, in UTC
      {"2999-02-30T10:00:00Z", false, false},      // no date at all
      {"včera", false, false},
  };
  for (const auto& p : pripady) {
    EXPECT_EQ(tyrka::casZIso(p.text).has_value(), p.cte) << p.text;
    EXPECT_EQ(tyrka::isoMimoRozsah(p.text), p.mimo) << p.text;
  }
  for (const char* nazev : {"2999-01-01_10-00-00", "2262-04-12_00-00-00", "1900-01-01_00-00-00"})
    EXPECT_FALSE(tyrka::casZNazvu(nazev)) << nazev;
  EXPECT_TRUE(tyrka::casZNazvu("2199-06-01_10-00-00"));
}

}  // namespace
