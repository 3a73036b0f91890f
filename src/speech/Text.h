#pragma once
// Small text helpers of the speech engines.

#include <string>
#include <string_view>

namespace tyrka::rec {

// The text without white space and line breaks (Unicode ones included) at both ends.
std::string orizni(std::string_view text);

// A number with a fixed count of decimals and a decimal point whatever the process's locale ("3.0").
std::string desetinne(double hodnota, int mist);

}  // namespace tyrka::rec
