#pragma once
// The keys under which the service knows a local recording: one for a meeting, two for a screen video (the
// video upload and the meeting upload each filed it). Pure; any thread.

#include <filesystem>
#include <string>
#include <vector>

namespace tyrka {

// A meeting folder: {"nahravka/<folder name>"}. A movie: {"video/<name without extension>",
// "nahravka/video-<name without extension>"}.
std::vector<std::string> kliceNahravky(bool video, const std::filesystem::path& nahravka);

}  // namespace tyrka
