#pragma once
// The computer woke from sleep: logind's PrepareForSleep(false) on the system bus. Main thread only; needs
// the Qt application object (its event loop delivers the signal).

#include <functional>
#include <memory>

namespace tyrka {

class ProbuzeniPocitace final {
 public:
  // Calls `poProbuzeni` on the main thread after each wake while the object lives. Without a system bus
  // (or without logind) nothing is ever called; that is logged once.
  explicit ProbuzeniPocitace(std::function<void()> poProbuzeni);
  ~ProbuzeniPocitace();
  ProbuzeniPocitace(const ProbuzeniPocitace&) = delete;
  ProbuzeniPocitace& operator=(const ProbuzeniPocitace&) = delete;

  // Whether the signal is being listened to.
  bool posloucha() const;

 private:
  struct Prijemce;
  std::unique_ptr<Prijemce> prijemce_;
};

}  // namespace tyrka
