#pragma once
// Unpacking a downloaded archive (zip or gzip-compressed tar) into a folder so that nothing can land
// outside it: every entry is checked first, and one entry that fails the check refuses the whole archive
// before a single file is written. Then libarchive extracts with its own safety checks on top.
//
// An entry passes when
//   - its name is relative, not empty, and has no ".." component;
//   - it is a regular file, a folder, a symbolic link or a hard link, with no setuid, setgid or sticky bit;
//   - a symbolic link points downwards: a relative target, neither empty nor ".", without any ".."
//     component (so no chain of links can lead out of the folder, whatever order they come in);
//   - a hard link names an entry that passes the name rule above.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace tyrka::archive {

// Why an archive was refused.
enum class DuvodOdmitnuti {
  cestaMimoSlozku,     // an entry's name or link target leads outside (absolute, "..", link upwards)
  nepovolenaPolozka,   // a device, fifo or socket, or a file with setuid/setgid/sticky bits
  poskozeny,           // not a zip or tar.gz, or its data cannot be read or written
};

class ChybaArchivu final : public std::runtime_error {
 public:
  ChybaArchivu(DuvodOdmitnuti duvod, std::string polozka, const std::string& text)
      : std::runtime_error(text), duvod_(duvod), polozka_(std::move(polozka)) {}
  DuvodOdmitnuti duvod() const noexcept { return duvod_; }
  // The refused entry's name as the archive gives it; empty for a damaged archive.
  const std::string& polozka() const noexcept { return polozka_; }

 private:
  DuvodOdmitnuti duvod_;
  std::string polozka_;
};

// Unpacks `archiv` into the existing folder `cil`. Throws ChybaArchivu (with libarchive's text for a
// damaged archive); after a throw in the check nothing was written, after one during extraction the caller
// removes `cil`. Any thread; blocks on disk I/O.
void rozbal(const std::filesystem::path& archiv, const std::filesystem::path& cil);

// The check applied to one entry (exposed for tests): nothing when it passes, else the reason.
struct Polozka {
  enum class Druh { soubor, slozka, odkaz, pevnyOdkaz, jina };
  std::string nazev;
  Druh druh = Druh::soubor;
  unsigned rezim = 0644;   // permission bits as stored (setuid etc. included)
  std::string cilOdkazu;   // for links
};
std::optional<DuvodOdmitnuti> overPolozku(const Polozka& p);

}  // namespace tyrka::archive
