#include "platform/capture/X11Displeje.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>

using tyrka::capture::X11Displeje;

namespace {

// A base EDID block: header, a timing descriptor, a serial-number text descriptor and, when given,
// a monitor-name descriptor (raw 13 bytes).
std::vector<uint8_t> edid(const std::string& jmeno13, const std::string& seriove = "SN0001\n     ") {
  std::vector<uint8_t> e(128, 0);
  const uint8_t hlavicka[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
  std::memcpy(e.data(), hlavicka, 8);
  e[8] = 0x10;  // maker
  e[54] = 0x02;  // a detailed timing: first bytes not zero
  e[55] = 0x3A;
  e[72 + 3] = 0xFF;
  std::memcpy(&e[72 + 5], seriove.data(), std::min<size_t>(13, seriove.size()));
  if (!jmeno13.empty()) {
    e[90 + 3] = 0xFC;
    std::memcpy(&e[90 + 5], jmeno13.data(), std::min<size_t>(13, jmeno13.size()));
  }
  e[108 + 3] = 0xFD;
  return e;
}

}  // namespace

TEST(X11DisplejeEdid, MonitorNameFromTheNameDescriptor) {
  struct Pripad {
    std::vector<uint8_t> edid;
    std::string nazev;
  } pripady[] = {
      {edid("DELL U2720Q\n "), "DELL U2720Q"},
      {edid("  LG HDR 4K\n  "), "LG HDR 4K"},
      {edid("ABCDEFGHIJKLM"), "ABCDEFGHIJKLM"},  // all 13 bytes, no line feed
      {edid("Mon\x01tor\n"), "Mon?tor"},         // no control characters into menus
      {edid(""), ""},                            // no name descriptor
      {std::vector<uint8_t>(64, 0), ""},         // too short
      {std::vector<uint8_t>(128, 0xFF), ""},     // no EDID header
  };
  for (const auto& p : pripady) EXPECT_EQ(X11Displeje::nazevZEdid(p.edid), p.nazev);
}

TEST(X11DisplejeEdid, IdKeepsTheOutputAndTellsMonitorsApart) {
  EXPECT_EQ(X11Displeje::idDispleje("HDMI-1", {}), "HDMI-1");
  EXPECT_EQ(X11Displeje::idDispleje("HDMI-1", std::vector<uint8_t>(128, 0)), "HDMI-1");  // not an EDID

  const auto a = edid("DELL U2720Q\n");
  const std::string idA = X11Displeje::idDispleje("HDMI-1", a);
  EXPECT_TRUE(std::regex_match(idA, std::regex("HDMI-1:[0-9a-f]{16}"))) << idA;
  EXPECT_EQ(X11Displeje::idDispleje("HDMI-1", a), idA);  // stable

  // Two monitors of one model differ by serial number; one monitor on another connector is another display.
  EXPECT_NE(X11Displeje::idDispleje("HDMI-1", edid("DELL U2720Q\n", "SN0002\n")), idA);
  EXPECT_NE(X11Displeje::idDispleje("DP-2", a), idA);

  // Extension blocks (which some monitors change with their settings) do not move the id.
  auto sRozsirenim = a;
  sRozsirenim.resize(256, 0x5A);
  EXPECT_EQ(X11Displeje::idDispleje("HDMI-1", sRozsirenim), idA);
}
