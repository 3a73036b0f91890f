/*
 * Swaps two paths with a single system call and turns its failure into an exception.
 */
#include "platform/sys/VymenaCest.h"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>
#include <cstring>

namespace tyrka::sys {

void vymenCesty(const std::filesystem::path& a, const std::filesystem::path& b) {
  if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) return;
  // Saved first, since building the message may change errno.
  const int kod = errno;
  throw ChybaVymeny("výměna \"" + a.string() + "\" a \"" + b.string() + "\" selhala: " + std::strerror(kod), kod);
}

}  // namespace tyrka::sys
