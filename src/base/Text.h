#pragma once
// Small text helpers over Qt's Unicode tables, for texts the user reads.

#include <string>
#include <string_view>

namespace tyrka {

// The text with its first user-perceived character (grapheme) in upper case by the full Unicode mapping,
// independent of the locale ("ß nejde" → "SS nejde", "čas" → "Čas"); the rest unchanged, an empty text
// stays empty. Any thread.
std::string sVelkymZacatkem(std::string_view text);

}  // namespace tyrka
