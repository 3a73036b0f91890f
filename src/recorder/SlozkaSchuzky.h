#pragma once
// What the recorder and its crash recovery both do to a meeting folder: the recording lock that keeps one
// from touching the other's meeting, the "metadata.json" merge, a track's length and the service's time
// stamps.
//
// A running meeting holds an exclusive lock (flock) on ".nahravani.zamek" in its folder; the crash
// recovery takes the same lock before it finishes a folder, so it never touches a meeting that another
// instance of the program still records.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace tyrka::slozkaSchuzky {

// A track or movie shorter than this holds no meeting worth finishing.
inline constexpr double kMinDelka_s = 3.0;

// Takes the recording lock of a meeting folder; -1 when another holder has it (or it cannot be had).
// Any thread.
int zamkni(const std::filesystem::path& slozka);

// Releases the lock `fd` (from zamkni) and removes its file while still holding it, so no one else is
// between. Nothing for -1. Any thread.
void odemkni(const std::filesystem::path& slozka, int fd);

// The same lock for a screen video, a hidden file beside the movie (".<movie's file name>.nahravani"): held
// while the video is recorded, taken by the crash recovery before it finishes an interrupted one.
std::filesystem::path zamekVidea(const std::filesystem::path& film);
int zamkniVideo(const std::filesystem::path& film);
void odemkniVideo(const std::filesystem::path& film, int fd);

// Merges `klice` over whatever "metadata.json" of the folder holds (the locked read-modify-write); a
// failure is logged for the meeting and not thrown. Any thread; blocks.
void zapisMetadata(const std::filesystem::path& slozka, const nlohmann::json& klice);

// The length of a media file when it exists, loads and is a number. Any thread; blocks.
std::optional<double> delkaMedia(const std::filesystem::path& soubor);

// One log line about a meeting: "schůzka <folder name>: <text>". Any thread.
void log(const std::filesystem::path& slozka, const std::string& text);

}  // namespace tyrka::slozkaSchuzky
