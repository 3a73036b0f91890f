// "--test-prevod-zvuku": all seven input formats come out as 2 s of a 440 Hz tone.

#include <gtest/gtest.h>

#include <sstream>

#include "selftest/ZvukoveTesty.h"

namespace tyrka {
namespace {

std::vector<std::string> radky(const std::string& text) {
  std::vector<std::string> r;
  std::istringstream s(text);
  // A newline at the very end of the text adds no empty last element, which the exact line count
  // in the test relies on.
  for (std::string l; std::getline(s, l);) r.push_back(l);
  return r;
}

TEST(SamotestPrevoduZvuku, AllSevenFormatsPass) {
  testing::internal::CaptureStdout();
  const int stav = samotest::testPrevoduZvuku({});
  const auto r = radky(testing::internal::GetCapturedStdout());
  EXPECT_EQ(stav, 0);
  // Seven format lines and one verdict. This must be fatal, since the checks below index the lines
  // directly.
  ASSERT_EQ(r.size(), 8u);
  // These are prefixes, compared only at position 0. They break off inside a number to leave room
  // for measured values: "tón 4" accepts 440 as well as 439.9, and the 96000, 44100 and 24000 Hz
  // rows leave the length open too.
  const char* zacatky[] = {"48000 Hz 1 kan. odděl. float: délka 2.000 s, tón 4",
                           "48000 Hz 2 kan. prokl. float: délka 2.000 s, tón 4",
                           "48000 Hz 3 kan. prokl. float: délka 2.000 s, tón 4",
                           "96000 Hz 1 kan. odděl. float: délka ",
                           "44100 Hz 2 kan. odděl. float: délka ",
                           "24000 Hz 2 kan. prokl. int16: délka ",
                           "48000 Hz 2 kan. odděl. float: délka 2.000 s, tón 4"};
  for (size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(r[i].rfind(zacatky[i], 0), 0u) << r[i];
    EXPECT_TRUE(r[i].ends_with(" Hz OK")) << r[i];
  }
  EXPECT_EQ(r[7], "VŠE OK");
}

}  // namespace
}  // namespace tyrka
