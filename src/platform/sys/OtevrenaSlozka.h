#pragma once
// A folder held open by its descriptor, for work that must stay inside it: its entries are looked at, read,
// appended to and removed relative to the descriptor (fstatat, openat, unlinkat), never through a symbolic
// link. A folder or file swapped for a link after it was opened or looked at cannot send the work elsewhere:
// the descriptor keeps naming the folder that was opened, and a link met by name is refused or, when
// removed, removed itself, never its target.
//
// Entry names are single plain names: empty, ".", ".." and names holding "/" are refused. Failures throw
// std::system_error whose text says what was being done, with the path. One object is used by one thread at a
// time; different objects on any threads.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tyrka::sys {

class OtevrenaSlozka final {
 public:
  // What an entry is, read without following a link.
  struct Polozka {
    enum class Druh { soubor, slozka, odkaz, jiny };
    Druh druh = Druh::jiny;
    std::int64_t velikost = 0;  // bytes, the logical size
    std::int64_t naDisku = 0;   // bytes allocated on disk (st_blocks × 512)
  };

  // Opens the folder at `cesta`. Links in the path before its last component are followed; the last
  // component must be a folder itself, not a link to one. Throws std::system_error.
  static OtevrenaSlozka otevri(const std::filesystem::path& cesta);

  OtevrenaSlozka(OtevrenaSlozka&& jina) noexcept;
  OtevrenaSlozka& operator=(OtevrenaSlozka&& jina) noexcept;
  OtevrenaSlozka(const OtevrenaSlozka&) = delete;
  OtevrenaSlozka& operator=(const OtevrenaSlozka&) = delete;
  ~OtevrenaSlozka();

  // The path it was opened by (for messages and for naming entries; the work itself never uses it).
  const std::filesystem::path& cesta() const { return cesta_; }

  // Opens the entry `nazev` as a folder; a link (even to a folder) is refused. Throws std::system_error.
  OtevrenaSlozka podslozka(std::string_view nazev) const;

  // The names of the entries ("." and ".." left out), sorted by their bytes. Throws std::system_error.
  std::vector<std::string> nazvy() const;

  // What the entry is, without following a link; nothing when it does not exist or cannot be asked.
  std::optional<Polozka> info(std::string_view nazev) const;

  // The content of the entry when it is a regular file (not a link) of at most `limit` bytes; nothing when
  // it is missing, something else, larger or unreadable.
  std::optional<std::string> precti(std::string_view nazev, std::size_t limit) const;

  // Removes the entry (unlinkat): a file, or a link itself; a folder is refused. Throws std::system_error.
  void smaz(std::string_view nazev) const;

  // Appends `text` to the entry with one write(2) on an O_APPEND descriptor, creating it with mode 0600 when
  // it is missing; a link is refused. Throws std::system_error.
  void pripoj(std::string_view nazev, std::string_view text) const;

  // Whether `cesta`, read now without following its last component, is this very folder (same device and
  // inode): the path still leads where the descriptor is.
  bool jeNaCeste(const std::filesystem::path& cesta) const;

 private:
  OtevrenaSlozka(int fd, std::filesystem::path cesta) : fd_(fd), cesta_(std::move(cesta)) {}
  int fd_ = -1;
  std::filesystem::path cesta_;
};

}  // namespace tyrka::sys
