#include "platform/sys/MistoNaDisku.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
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

namespace {

std::string textChyby(int kod) { return std::error_code(kod, std::generic_category()).message(); }

}  // namespace

RezervaMista::RezervaMista(std::filesystem::path soubor, std::uintmax_t velikost) : soubor_(std::move(soubor)) {
  const int fd = ::open(soubor_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    chyba_ = textChyby(errno);
    return;
  }
  // The blocks themselves are taken, not just a size: a sparse file would give nothing back. Where the file
  // system cannot allocate, the C library writes the blocks instead.
  const int r = ::posix_fallocate(fd, 0, static_cast<off_t>(velikost));
  const bool zavreno = ::close(fd) == 0;
  if (r != 0 || !zavreno) {
    chyba_ = textChyby(r != 0 ? r : errno);
    ::unlink(soubor_.c_str());
    return;
  }
  drzi_ = true;
}

RezervaMista::~RezervaMista() { uvolni(); }

bool RezervaMista::uvolni() {
  std::lock_guard z(zamek_);
  if (!drzi_) return false;
  // Nothing holds the file open, so its blocks are free the moment it is unlinked.
  ::unlink(soubor_.c_str());
  drzi_ = false;
  vracena_ = true;
  return true;
}

bool RezervaMista::vracena() const {
  std::lock_guard z(zamek_);
  return vracena_;
}

bool RezervaMista::drzi() const {
  std::lock_guard z(zamek_);
  return drzi_;
}

}  // namespace tyrka::sys
