#include "platform/sys/Cesty.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace tyrka::sys {

std::filesystem::path domovskaSlozka() {
  if (const char* h = std::getenv("HOME"); h && h[0] == '/') return h;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

}  // namespace tyrka::sys
