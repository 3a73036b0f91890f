#pragma once
// The interruption watchdog of one cleaning: every long loop calls over(), which asks `smiPokracovat`
// (may the work go on?) at most once every 0.5 s, however many threads share the watchdog, and throws
// Preruseno once the answer was "no" — then and for every later check, without asking again.
//
//   auto h = std::make_shared<CisteniZvuku::Hlidac>([] { return nicSeNenahrava(); });
//   for (...) { h->over(); ... }                       // any thread; throws CisteniZvuku::Preruseno
//
// `smiPokracovat` runs under the watchdog's lock: it must be quick and must not check the same watchdog.
// A watchdog without it never interrupts. The clock is injectable for tests.

#include <chrono>
#include <functional>
#include <mutex>

namespace tyrka::CisteniZvuku {

class Hlidac final {
 public:
  using Hodiny = std::function<std::chrono::steady_clock::time_point()>;

  explicit Hlidac(std::function<bool()> smiPokracovat = {}, Hodiny hodiny = {});
  Hlidac(const Hlidac&) = delete;
  Hlidac& operator=(const Hlidac&) = delete;

  // The cooperative check. Any thread. Throws Preruseno.
  void over();

  // Whether the interruption has been latched. Any thread.
  bool preruseno() const;

  static constexpr std::chrono::milliseconds kInterval{500};

 private:
  const std::function<bool()> smiPokracovat_;
  const Hodiny hodiny_;
  mutable std::mutex zamek_;
  std::chrono::steady_clock::time_point dalsi_;  // guarded by zamek_; the first check always asks
  bool preruseno_ = false;                       // guarded by zamek_
};

}  // namespace tyrka::CisteniZvuku
