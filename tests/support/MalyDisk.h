#pragma once
// A small file system of the test's own (a 4 MiB tmpfs mounted over a folder), to make a disk full. Only root
// may mount one: pripojeno() says whether it worked, and a test skips without it. Unmounted on destruction.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <vector>

namespace tyrka::test {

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
