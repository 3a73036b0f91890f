#pragma once
// Extended attributes in the user namespace. Names are given without the "user." prefix
// ("cz.zubrovnik.cisteni"); the prefix Linux requires for unprivileged attributes is added here.
// Symbolic links are followed. All functions: any thread.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tyrka::sys {

// Thrown when the file system does not take user attributes (ENOTSUP), so callers can fall back
// to a side file.
class XattrNepodporovano final : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Xattr final {
 public:
  Xattr() = delete;

  // Sets the attribute to the bytes of `hodnota` (no terminator). Throws std::runtime_error with
  // strerror's text and the path (XattrNepodporovano when the file system refuses).
  static void nastav(const std::filesystem::path& soubor, std::string_view jmeno, std::string_view hodnota);

  // The attribute's bytes, or nothing when the file has no such attribute. Any other failure
  // (missing file, refusal, I/O) throws as nastav does.
  static std::optional<std::string> precti(const std::filesystem::path& soubor, std::string_view jmeno);

  // Removes the attribute; an attribute that is not there is no error. Other failures throw.
  static void odstran(const std::filesystem::path& soubor, std::string_view jmeno);

  // True when the file system holding `soubor` (a file or folder that exists) refuses user
  // attributes. Reads only; changes nothing.
  static bool nepodporuje(const std::filesystem::path& soubor);

  // "user." + jmeno.
  static std::string plneJmeno(std::string_view jmeno);
};

}  // namespace tyrka::sys
