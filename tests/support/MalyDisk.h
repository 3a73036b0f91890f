#pragma once
// A small file system of the test's own (a 4 MiB tmpfs mounted over a folder), to make a disk full. Only root
// may mount one: pripojeno() says whether it worked, and a test skips without it. Unmounted on destruction.
//
// vlastniMalyDisk() needs no root: it runs the test again in a child process with a tmpfs of its own.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

namespace tyrka::test {

// Runs the running test again in a child process in which a new empty folder is a small file system of its
// own: a tmpfs of `velikost` bytes mounted in a user and mount namespace of the child (unshare), so no root is
// needed and nothing outside the child sees it. In the child it returns that folder and the test goes on
// there. In the calling process it waits for the child, takes its result (a failure with the child's output,
// or its skip) and returns nothing: the test's body ends there. Where the system allows no such namespaces
// the test is skipped with the reason. For test programs that take no place of scripts/test-env.
std::optional<std::filesystem::path> vlastniMalyDisk(std::uintmax_t velikost = 8 * 1024 * 1024);

// Fills the file system that holds `kde` until only `zbyva` bytes stay free, with one allocated file
// (".vypln") made in one step: nothing is written in pieces that a recording could race with.
void zaplnitAz(const std::filesystem::path& kde, std::uintmax_t zbyva);

class MalyDisk final {
 public:
  explicit MalyDisk(const std::filesystem::path& kde) : kde_(kde) {
    std::filesystem::create_directories(kde_);
    if (::geteuid() != 0) return;
    pripojeno_ = ::mount("tmpfs", kde_.c_str(), "tmpfs", 0, "size=4m,mode=0700") == 0;
  }
  ~MalyDisk() {
    if (pripojeno_) ::umount2(kde_.c_str(), MNT_DETACH);
  }
  MalyDisk(const MalyDisk&) = delete;
  MalyDisk& operator=(const MalyDisk&) = delete;

  bool pripojeno() const { return pripojeno_; }
  // Fills every byte left.
  void zaplnit() {
    const int fd = ::open((kde_ / ".vypln").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    std::vector<char> nuly(64 * 1024, 0);
    while (::write(fd, nuly.data(), nuly.size()) > 0) {
    }
    for (size_t n = 4096; n > 0; n /= 2)
      while (::write(fd, nuly.data(), n) > 0) {
      }
    ::close(fd);
  }
  void uvolni() {
    std::error_code ec;
    std::filesystem::remove(kde_ / ".vypln", ec);
  }

 private:
  std::filesystem::path kde_;
  bool pripojeno_ = false;
};

}  // namespace tyrka::test
