#pragma once
// The active organisation: where new recordings go and in whose name organisation requests act.
// It lives only in the settings store under "aktivniOrg" and is read fresh at every use.

#include <optional>
#include <string>
#include <string_view>

namespace tyrka {

class AktivniOrg final {
 public:
  // The notice posted (with no data) whenever the active organisation changes.
  static constexpr std::string_view zmena = "aktivniOrgZmena";

  // The id stored under "aktivniOrg"; nothing when the key is absent, holds empty text or another type, or
  // an id that fails jePlatneId (it counts as none everywhere: in headers, in new recordings' side files).
  // Any thread.
  static std::optional<std::string> id();

  // Whether an organisation id may travel in the "x-uxo-org" header: 1 to 128 characters of letters,
  // digits, '-', '_', '.' and ':', so a stored value can never add header lines. Any thread.
  static bool jePlatneId(std::string_view id);

  AktivniOrg() = delete;
};

}  // namespace tyrka
