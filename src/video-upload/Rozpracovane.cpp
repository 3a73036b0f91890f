/*
 * Keeps one process-wide set of held video keys behind a mutex: taking a key inserts it, giving it
 * back erases it and wakes the waiters through a condition variable.
 */
#include "video-upload/Rozpracovane.h"

#include <condition_variable>
#include <mutex>
#include <set>

namespace tyrka::rozpracovane {

namespace {

struct Stav {
  std::mutex mutex;
  std::condition_variable_any uvolneno;
  std::set<std::string> drzene;
};

Stav& stav() {
  static Stav s;
  return s;
}

}  // namespace

bool zaber(const std::string& klic) {
  std::lock_guard l(stav().mutex);
  return stav().drzene.insert(klic).second;
}

bool zaberPoCekani(const std::string& klic, std::stop_token stop, bool& zabrano) {
  auto& s = stav();
  std::unique_lock l(s.mutex);
  bool cekal = false;
  zabrano = false;
  while (s.drzene.count(klic)) {
    cekal = true;
    if (!s.uvolneno.wait(l, stop, [&] { return !s.drzene.count(klic); })) return true;
  }
  s.drzene.insert(klic);
  zabrano = true;
  return cekal;
}

void uvolni(const std::string& klic) {
  {
    std::lock_guard l(stav().mutex);
    stav().drzene.erase(klic);
  }
  // All keys share one condition, so every waiter must wake and test its own key; notify_one could
  // wake one that waits for another video.
  stav().uvolneno.notify_all();
}

}  // namespace tyrka::rozpracovane
