#pragma once
// Work folders of long jobs (audio cleaning, the audio of a video, track exports): large files in a folder
// named by a prefix in a per-user temporary folder, removed by the job when it ends. A job that is killed
// (SIGTERM at logout, a crash) cannot remove its folder, so each folder names its owner, the process that
// made it, in a small file; the next start removes the folders whose owner is gone.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tyrka::sys {

// Marks `slozka` (existing) as this process's work: writes ".vlastnik" into it. A failure is ignored (the
// folder then counts as ownerless, see below). Any thread.
void oznacVlastnika(const std::filesystem::path& slozka);

struct UklizeneSlozky {
  int slozek = 0;
  std::uintmax_t bajtu = 0;
};

// Removes, in each of `mista`, the folders whose name begins with one of `predpony` and whose owner is no
// longer running (its process ended, or its number now belongs to another process). A folder without an
// owner file (one made by a program without it) is removed once nothing in it changed for `bezVlastnika`.
// Folders of running processes, this one included, are left alone; errors skip the folder. Blocks (it
// deletes); never on the main thread. Any other thread.
UklizeneSlozky uklidOpustenePracovniSlozky(const std::vector<std::filesystem::path>& mista,
                                           const std::vector<std::string>& predpony,
                                           std::chrono::seconds bezVlastnika = std::chrono::hours(1));

}  // namespace tyrka::sys
