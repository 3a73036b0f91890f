#pragma once
// Timers of the application's main thread behind a small interface, so that the logic that counts down,
// offers and hides can be driven by a fake clock in tests. Main thread only.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class QTimer;

namespace tyrka {

class Casovace {
 public:
  using Id = std::uint64_t;  // 0 is never a live timer
  virtual ~Casovace() = default;
  // Runs `prace` once, `za` from now, on the main thread.
  virtual Id jednou(std::chrono::milliseconds za, std::function<void()> prace) = 0;
  // Runs `prace` every `kazdych`, the first time `kazdych` from now, until zrus().
  virtual Id opakovane(std::chrono::milliseconds kazdych, std::function<void()> prace) = 0;
  // Stops a timer; an unknown, finished or zero id is ignored. Safe from inside the timer's own work.
  virtual void zrus(Id id) = 0;
};

// The real timers: one QTimer each on the main thread's event loop.
class CasovaceQt final : public Casovace {
 public:
  CasovaceQt();
  ~CasovaceQt() override;
  Id jednou(std::chrono::milliseconds za, std::function<void()> prace) override;
  Id opakovane(std::chrono::milliseconds kazdych, std::function<void()> prace) override;
  void zrus(Id id) override;

 private:
  Id pridej(std::chrono::milliseconds interval, bool opakovat, std::function<void()> prace);
  Id dalsi_ = 1;
  std::map<Id, std::unique_ptr<QTimer>> casovace_;
};

}  // namespace tyrka
