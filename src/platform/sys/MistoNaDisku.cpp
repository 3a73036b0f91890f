#include "platform/sys/MistoNaDisku.h"

#include <sys/statvfs.h>

#include <system_error>

namespace tyrka::sys {

std::optional<std::int64_t> volneMisto(const std::filesystem::path& misto) {
  std::filesystem::path p = misto;
  std::error_code ec;
  while (!p.empty() && !std::filesystem::exists(p, ec) && p != p.root_path()) p = p.parent_path();
  if (p.empty()) p = ".";
  struct statvfs v {};
  if (::statvfs(p.c_str(), &v) != 0) return std::nullopt;
  return static_cast<std::int64_t>(v.f_bavail) * static_cast<std::int64_t>(v.f_frsize);
}

}  // namespace tyrka::sys
