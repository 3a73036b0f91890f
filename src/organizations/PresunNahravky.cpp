/*
 * Tries the keys in the caller's order: with keys A and B and only B in the map, the result holds
 * B and its organisation.
 */
#include "organizations/PresunNahravky.h"

namespace tyrka {

std::optional<CilPresunu> cilPresunu(const std::vector<OrgPolozka>& organizace,
                                     const std::map<std::string, std::string>& moje,
                                     const std::vector<std::string>& klice) {
  if (organizace.size() < 2) return std::nullopt;
  for (const auto& k : klice)
    if (const auto it = moje.find(k); it != moje.end()) return CilPresunu{k, it->second};
  return std::nullopt;
}

}  // namespace tyrka
