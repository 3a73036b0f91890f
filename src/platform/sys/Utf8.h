#pragma once
// Checking bytes from files, other programs and the network before they are taken as text.

#include <string_view>

namespace tyrka::sys {

// Whether the bytes are well-formed UTF-8: lead bytes C2–F4 with the right number of continuation bytes, no
// overlong forms, no surrogates, nothing above U+10FFFF, nothing cut off at the end. Any thread.
bool jePlatneUtf8(std::string_view text);

}  // namespace tyrka::sys
