#pragma once
// The two module-level values every later component relies on: the recordings root and the call
// applications whose use of the microphone counts as a call. Any thread.

#include <array>
#include <filesystem>
#include <string_view>

namespace tyrka {

// "Movies/zrm-nahravky" in the user's home folder: meetings live in its folder "schuzky", screen videos
// in "videa". Only the path; nothing is created.
std::filesystem::path koren();

// The call applications (and web browsers, since calls also run in web pages) in the order the meeting
// detection reports them: the first listed one that uses the microphone wins.
inline constexpr std::array<std::string_view, 17> aplikaceNaHovory{
    "net.whatsapp.WhatsApp",   "desktop.WhatsApp",          "us.zoom.xos",
    "com.microsoft.teams2",    "com.microsoft.teams",       "com.apple.FaceTime",
    "com.tinyspeck.slackmacgap", "com.hnc.Discord",         "com.facebook.archon",
    "com.google.Chrome",       "com.apple.Safari",          "company.thebrowser.Browser",
    "com.microsoft.edgemac",   "org.mozilla.firefox",       "com.brave.Browser",
    "com.skype.skype",         "ru.keepcoder.Telegram"};

}  // namespace tyrka
