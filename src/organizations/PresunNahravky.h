#pragma once
// Whether the control that moves a recording to another organisation shows, and for which key: only for a user
// with at least two organisations, and only for a recording the service lists among the user's own (the first
// of its keys found in OrgVyber::moje). Pure; any thread.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/StavOrg.h"

namespace tyrka {

struct CilPresunu {
  std::string klic;  // the recording's key on the service ("typ/id")
  std::string org;   // the organisation it sits in now
};

std::optional<CilPresunu> cilPresunu(const std::vector<OrgPolozka>& organizace,
                                     const std::map<std::string, std::string>& moje,
                                     const std::vector<std::string>& klice);

}  // namespace tyrka
