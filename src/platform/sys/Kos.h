#pragma once
// The user's Trash, kept the freedesktop way: an item on the home folder's disk goes to the
// home Trash below the user's data folder ($XDG_DATA_HOME/Trash, "files" and "info" with its ".trashinfo"), an item
// on another disk to that disk's ".Trash-<uid>" at its top. The desktop's file manager shows both and can put an
// item back.

#include <filesystem>

namespace tyrka::sys {

// Moves a file or a folder (with everything in it) to the Trash and returns where it now lies. Creates the user's
// data folder when it is missing (a fresh home has none; the Trash needs it). Throws std::runtime_error with the
// path and the reason when nothing exists at `cesta` or it could not be moved; the item then stays where it was.
// Any thread; blocks on the disk.
std::filesystem::path doKose(const std::filesystem::path& cesta);

}  // namespace tyrka::sys
