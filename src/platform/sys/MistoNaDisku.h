#pragma once
// Free space on a file system.

#include <cstdint>
#include <filesystem>
#include <optional>

namespace tyrka::sys {

// Bytes available to us on the file system that holds `misto`, or, when it does not exist, its nearest
// existing parent (statvfs: f_bavail × f_frsize); nothing when it cannot be asked. Any thread; blocks.
std::optional<std::int64_t> volneMisto(const std::filesystem::path& misto);

}  // namespace tyrka::sys
