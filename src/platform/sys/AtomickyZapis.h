#pragma once
// Replacing a file's content all at once: readers see the old bytes or the new ones, never a mix,
// and after a crash the file holds one of the two as well.
//
// The bytes go to a temporary file in the target's own folder (".<name>.tmp-XXXXXX"), which is
// flushed with fsync, renamed over the target with rename(2), and then the folder itself is
// flushed so the rename survives a power loss.

#include <filesystem>
#include <string_view>

namespace tyrka::sys {

struct MoznostiZapisu {
  // Mode 0600 from the moment the temporary file exists (tokens, settings); otherwise 0666 less umask.
  bool jenProVlastnika = false;
  // Creates missing parent folders first (0700 with jenProVlastnika, else 0777 less umask).
  bool vytvorSlozky = false;
};

// Writes `obsah` to `cesta` atomically. Any thread; blocks on disk I/O.
// Throws std::runtime_error carrying what failed, the path and strerror's text; the temporary
// file is removed then and the target keeps its previous content.
void zapisAtomicky(const std::filesystem::path& cesta, std::string_view obsah, const MoznostiZapisu& moznosti = {});

// Creates `slozka` and its missing parents (0700 each with jenProVlastnika, else 0777 less umask);
// existing folders are left as they are. Throws std::runtime_error when something else is in the
// way or mkdir fails. Any thread.
void vytvorSlozky(const std::filesystem::path& slozka, bool jenProVlastnika);

}  // namespace tyrka::sys
