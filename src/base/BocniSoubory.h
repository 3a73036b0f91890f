#pragma once
// The side files of a screen video: named by the movie's full file name with one more extension appended
// ("a.mov.odkaz", "a.mov.zvuk.m4a", "a.mov.vlna.json"). Any thread; what reads the disk says so.

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tyrka {

// "<movie>.<pripona>": the side file "a.mov.hotovo" of "a.mov" for "hotovo".
std::filesystem::path bocniSoubor(const std::filesystem::path& film, std::string_view pripona);

// The video's levelled audio side file, "<movie>.zvuk.m4a" (formed from the path alone).
std::filesystem::path zvukVidea(const std::filesystem::path& film);

// That side file when it exists and was modified no earlier than the movie (to the nanosecond); nothing when
// it is missing or older, or when either file's attributes cannot be read.
std::optional<std::filesystem::path> hotovyZvukVidea(const std::filesystem::path& film);

// The share link stored beside a video ("<movie>.odkaz"), trimmed of white space; nothing when the file is missing,
// unreadable, not UTF-8 or blank. A video with a link counts as being on the service. Reads the disk.
std::optional<std::string> odkazVidea(const std::filesystem::path& film);

// The side file's modification time `zvuk` is not earlier than the movie's `film`: the rule of hotovyZvukVidea
// for times already read.
bool zvukVideaAktualni(const struct timespec& zvuk, const struct timespec& film);

}  // namespace tyrka
