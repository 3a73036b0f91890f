#pragma once
// The per-user temporary folder: "$TMPDIR/zrm-tyrka-<uid>" (or under /tmp), mode 0700, so temporary
// work never sits under a guessable name in a folder everyone can write to.

#include <filesystem>
#include <string_view>

namespace tyrka::sys {

// The folder, created 0700 when missing. An existing one is used only when it is a real folder (not
// a symbolic link) owned by us; its mode is then narrowed to 0700 if wider. Anything else at that name
// is refused (logged) and a fresh folder "zrm-tyrka-<uid>-XXXXXX" from mkdtemp is used instead, the
// same one for the rest of the process. Throws std::runtime_error when no folder can be made.
// Any thread.
std::filesystem::path docasnaSlozka();

// A per-user temporary folder on the file system that holds `misto` (its nearest existing folder): the
// folder of docasnaSlozka() when it lies there, else ".zrm-tyrka-<uid>" inside `misto`'s nearest existing
// folder, created 0700 and checked as above. For large work files that end up renamed next to `misto`:
// they neither fill a RAM-backed /tmp nor cross file systems. Falls back to docasnaSlozka() when the folder
// cannot be made. Throws as docasnaSlozka() does. Any thread.
std::filesystem::path docasnaSlozkaNa(const std::filesystem::path& misto);

// A new, unique 0700 folder "<predpona>XXXXXX" inside docasnaSlozka(), marked as this process's work
// (PracovniSlozky.h); the caller removes it. A "/" in the prefix becomes "_". Throws std::runtime_error on
// failure. Any thread.
std::filesystem::path novaDocasnaSlozka(std::string_view predpona);

}  // namespace tyrka::sys
