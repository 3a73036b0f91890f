// The one check of text from files, other programs and the network: well-formed UTF-8 only.

#include "platform/sys/Utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace tyrka::sys {
namespace {

TEST(Utf8, JenSpravneTvary) {
  struct Pripad {
    // A std::string carries its length, so the case with a NUL passes all three bytes; a plain C
    // string would end after "a".
    std::string bajty;
    bool platne;
    const char* proc;
  };
  // Valid and invalid forms sit next to each other at the limits. ED 9F BF is U+D7FF and passes,
  // ED A0 80 would be U+D800 and fails; F4 8F BF BF is the last code point, and F4 90 80 80 would
  // be U+110000.
  const Pripad pripady[] = {
      {"", true, "empty"},
      {"abc", true, "ASCII"},
      {"\xC4\x8D\xC5\xA1\xC5\xBE", true, "Czech letters"},
      {"\xE2\x82\xAC", true, "three bytes"},
      {"\xF0\x9F\x98\x80", true, "four bytes"},
      {"\xF4\x8F\xBF\xBF", true, "U+10FFFF"},
      {"\xED\x9F\xBF", true, "just below the surrogates"},
      {"\xC0\x80", false, "overlong two bytes"},
      {"\xC1\xBF", false, "overlong two bytes"},
      {"\xE0\x80\x80", false, "overlong three bytes"},
      {"\xE0\x9F\xBF", false, "overlong three bytes"},
      {"\xF0\x8F\xBF\xBF", false, "overlong four bytes"},
      {"\xED\xA0\x80", false, "a surrogate"},
      {"\xF4\x90\x80\x80", false, "above U+10FFFF"},
      {"\xF5\x80\x80\x80", false, "no such lead byte"},
      {"\x80", false, "a lone continuation byte"},
      {"\xC4", false, "cut off"},
      {"\xE2\x82", false, "cut off"},
      {"a\xE2\x28\xA1", false, "a broken continuation"},
      {std::string("a\0b", 3), true, "a NUL is a character"},
  };
  // `proc` is printed on a failure, as the raw bytes alone would be hard to read.
  for (const auto& p : pripady) EXPECT_EQ(jePlatneUtf8(p.bajty), p.platne) << p.proc;
}

}  // namespace
}  // namespace tyrka::sys
