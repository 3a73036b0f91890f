/*
 * Holds an flock on an open descriptor; drzim_ remembers success, so a repeated zkus() makes no
 * system call.
 */
#include "platform/sys/ZamekAplikace.h"

#include "platform/sys/DocasnaSlozka.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tyrka::sys {

std::filesystem::path souborZamkuAplikace(const std::filesystem::path& slozka) {
  return (slozka.empty() ? docasnaSlozka() : slozka) / "aplikace.zamek";
}

// O_CLOEXEC keeps the descriptor out of programs started from here, which would otherwise hold the
// lock after this object closes it.
ZamekAplikace::ZamekAplikace(std::filesystem::path soubor)
    : fd_(::open(soubor.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {}

ZamekAplikace::~ZamekAplikace() {
  if (fd_ >= 0) ::close(fd_);
}

bool ZamekAplikace::zkus() {
  if (fd_ < 0) return false;
  if (!drzim_) drzim_ = ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
  return drzim_;
}

void ZamekAplikace::uvolni() {
  if (fd_ >= 0 && drzim_) ::flock(fd_, LOCK_UN);
  drzim_ = false;
}

}  // namespace tyrka::sys
