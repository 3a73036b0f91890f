#pragma once
// The organisation side file of a recording: which organisation a meeting or a screen video belongs to.
// A meeting folder keeps it as "org.txt" inside; a movie (or an address where nothing exists yet) as its
// full file name with ".org" appended. It holds the bare id in UTF-8; an empty file means "no
// organisation", a missing one "not known". No state of its own; any thread.

#include <filesystem>
#include <optional>
#include <string>

namespace tyrka {

class OrgNahravky final {
 public:
  OrgNahravky() = delete;

  // Where the side file of `nahravka` lies: "org.txt" inside an existing folder, else the full name + ".org".
  static std::filesystem::path soubor(const std::filesystem::path& nahravka);

  // Writes the id (empty text when there is none) atomically. A failure to write is ignored.
  static void zapamatuj(const std::filesystem::path& nahravka, const std::optional<std::string>& org);

  // The side file's content trimmed of white space at both ends; nothing when it is missing, unreadable
  // or not valid UTF-8 (an empty file gives empty text).
  static std::optional<std::string> org(const std::filesystem::path& nahravka);
};

}  // namespace tyrka
