#pragma once
// Small text files beside recordings (titles, share links, the path of a transcript): read whole as UTF-8,
// trimmed the way the user sees text. No state; any thread; reading blocks on the disk.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/sys/Utf8.h"

namespace tyrka {

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF): the
// platform's one check.
using sys::jePlatneUtf8;

// The text without Unicode white space and line ends at both ends (blanks, tabs, line feeds, no-break and
// other Unicode spaces, line and paragraph separators). The text must be UTF-8.
std::string orizni(std::string_view text);

// How many user-perceived characters (grapheme clusters) UTF-8 text has: "č" written as "c" and a combining caron
// is one.
std::size_t pocetZnaku(std::string_view text);

// The first `n` user-perceived characters (grapheme clusters) of UTF-8 text, so a cut never parts a letter from
// its accent; the whole text when it has no more.
std::string prvnichZnaku(std::string_view text, std::size_t n);

// The whole content of a regular file when it is valid UTF-8; nothing when the file is missing, is no regular
// file (a folder, a pipe: never waited on), cannot be read or is not UTF-8.
std::optional<std::string> prectiText(const std::filesystem::path& soubor);
// The same for a path relative to an open folder (openat(2)): a scan that opened the folder once looks each name
// up there instead of walking the whole path again.
std::optional<std::string> prectiText(int slozka, const std::filesystem::path& soubor);

// The same, trimmed; nothing also when nothing is left.
std::optional<std::string> prectiOrezanyText(const std::filesystem::path& soubor);

}  // namespace tyrka
