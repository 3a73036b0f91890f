#include "base/AktivniOrg.h"

#include "platform/sys/UlozisteNastaveni.h"

#include <algorithm>

namespace tyrka {

std::optional<std::string> AktivniOrg::id() {
  auto id = sys::UlozisteNastaveni::sdilene().text("aktivniOrg");
  if (!id || !jePlatneId(*id)) return std::nullopt;
  return id;
}

bool AktivniOrg::jePlatneId(std::string_view id) {
  if (id.empty() || id.size() > 128) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == ':';
  });
}

}  // namespace tyrka
