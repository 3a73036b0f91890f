#pragma once
// File checks the cleaning makes all the time, where a failure means only "no" or "never mind".

#include <filesystem>
#include <system_error>

namespace tyrka::CisteniZvuku {

// Whether something exists at `p`; false also when that cannot be found out.
inline bool existuje(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::exists(p, ec);
}

// Deletes the file if it is there; a failure is ignored (intermediate files never fail a cleaning).
inline void smazTise(const std::filesystem::path& p) {
  std::error_code ec;
  std::filesystem::remove(p, ec);
}

}  // namespace tyrka::CisteniZvuku
