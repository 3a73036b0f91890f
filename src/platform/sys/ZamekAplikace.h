#pragma once
// The one-instance lock of the program: a file lock (flock) on "aplikace.zamek" in the per-user temporary
// folder. The bar holds it for its whole run; the update watcher takes it to know that the bar is not
// running and holds it through a swap, so the bar cannot start in the middle of one. The kernel drops the
// lock when its holder ends, also after a crash or a kill.

#include <filesystem>

namespace tyrka::sys {

// "<per-user temporary folder>/aplikace.zamek", or in `slozka` when given. Throws as docasnaSlozka().
std::filesystem::path souborZamkuAplikace(const std::filesystem::path& slozka = {});

// One holder of the lock. Single owner; not shared between threads.
class ZamekAplikace final {
 public:
  // Opens (creates, 0600) the lock file; takes nothing yet. An unopenable file leaves otevreny() false.
  explicit ZamekAplikace(std::filesystem::path soubor);
  ~ZamekAplikace();
  ZamekAplikace(const ZamekAplikace&) = delete;
  ZamekAplikace& operator=(const ZamekAplikace&) = delete;

  bool otevreny() const { return fd_ >= 0; }
  // Takes the lock when it is free; true when this object holds it now. Never waits.
  bool zkus();
  // Gives it up (kept open for a later zkus()).
  void uvolni();
  bool drzim() const { return drzim_; }

 private:
  int fd_ = -1;
  bool drzim_ = false;
};

}  // namespace tyrka::sys
