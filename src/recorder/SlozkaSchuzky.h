#pragma once
// What the recorder and its crash recovery both do to a meeting folder: the recording lock that keeps one
// from touching the other's meeting, the "metadata.json" merge, a track's length and the service's time
// stamps.
//
// A running meeting holds an exclusive lock (flock) on ".nahravani.zamek" in its folder; the crash
// recovery takes the same lock before it finishes a folder, so it never touches a meeting that another
// instance of the program still records.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace tyrka::slozkaSchuzky {

// A track or movie shorter than this holds no meeting worth finishing.
inline constexpr double kMinDelka_s = 3.0;

// Room a running meeting keeps on its disk (sys::RezervaMista in the file rezerva()), given back when a write
// finds the disk full so that both tracks and the movie still end whole and "metadata.json" is written.
// What has to fit: everything written between the disk filling and the tracks' ends (the stop is asked for
// at once, but reaches the writers through the main thread and the stop's queue, seconds on a busy machine)
// plus the ends themselves. The meeting writes at most 32 kB a second (two 64 kbit/s tracks and the movie's
// two), the movie's last fragment holds at most 5 s, a track's end and the records are a few kB: 2 MiB is a
// minute of all of it.
inline constexpr std::uintmax_t kRezerva_B = 2u * 1024 * 1024;

// The reserve's file in a meeting folder. Never uploaded or listed (nothing takes it by name); a crash can
// leave it behind, and the crash recovery removes it.
std::filesystem::path rezerva(const std::filesystem::path& slozka);

// The same for a screen video, whose writer has the same fragments: it writes at most about 140 kB a second
// (1 Mbit/s of picture and two 64 kbit/s tracks) in fragments of at most 10 s: 8 MiB is its last fragment
// and the better part of a minute. A hidden file beside the movie (".<movie's file name>.rezerva-mista").
inline constexpr std::uintmax_t kRezervaVidea_B = 8u * 1024 * 1024;
std::filesystem::path rezervaVidea(const std::filesystem::path& film);
// The movie a video reserve's file belongs to; nothing for another file.
std::optional<std::filesystem::path> filmRezervy(const std::filesystem::path& soubor);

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
