#pragma once
// Free space on a file system, and a reserve of it kept for the end of a recording.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace tyrka::sys {

// Bytes available to us on the file system that holds `misto`, or, when it does not exist, its nearest
// existing parent (statvfs: f_bavail × f_frsize); nothing when it cannot be asked. Any thread; blocks.
std::optional<std::int64_t> volneMisto(const std::filesystem::path& misto);

// Room kept on a disk for the moment it fills: a file of `velikost` bytes allocated (fallocate) at `soubor`
// when the reserve is made, removed when a write on that disk fails for want of space, so that what is being
// written can still end whole (a last fragment, a file's end, a small record). The file goes when the
// reserve is given back or destroyed; it is never left behind by a reserve that ends normally.
class RezervaMista final {
 public:
  // Allocates the file (replacing one of that name). A disk without that much room, or a folder that
  // cannot take the file, leaves the reserve empty (drzi() false, chyba() says why); never throws. Blocks.
  RezervaMista(std::filesystem::path soubor, std::uintmax_t velikost);
  ~RezervaMista();  // removes the file
  RezervaMista(const RezervaMista&) = delete;
  RezervaMista& operator=(const RezervaMista&) = delete;

  // Gives the room back (removes the file). True only for the one call that did. Any thread.
  bool uvolni();
  // The room was held and has been given back (a call that comes while another gives it back waits for the
  // file to be gone). Any thread.
  bool vracena() const;
  // The room is held now. Any thread.
  bool drzi() const;
  // Why the room could not be allocated (the system's text); empty when it was.
  const std::string& chyba() const { return chyba_; }
  const std::filesystem::path& soubor() const { return soubor_; }

 private:
  std::filesystem::path soubor_;
  std::string chyba_;
  mutable std::mutex zamek_;
  bool drzi_ = false;     // guarded by zamek_
  bool vracena_ = false;  // guarded by zamek_
};

}  // namespace tyrka::sys
