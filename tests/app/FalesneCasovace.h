#pragma once
// Timers on a fake clock: nothing runs until the test moves the clock with posun(), which runs every timer
// that falls due on the way, in time order.

#include <chrono>
#include <map>
#include <tuple>

#include "app/Casovace.h"

namespace tyrka::test {

class FalesneCasovace final : public Casovace {
 public:
  using ms = std::chrono::milliseconds;

  Id jednou(ms za, std::function<void()> prace) override { return pridej(za, ms(0), std::move(prace)); }
  Id opakovane(ms kazdych, std::function<void()> prace) override { return pridej(kazdych, kazdych, std::move(prace)); }
  void zrus(Id id) override { casovace_.erase(id); }

  void posun(ms o) {
    const ms cil = ted_ + o;
    for (;;) {
      auto dalsi = casovace_.end();
      for (auto it = casovace_.begin(); it != casovace_.end(); ++it)
        if (it->second.kdy <= cil && (dalsi == casovace_.end() || it->second.kdy < dalsi->second.kdy)) dalsi = it;
      if (dalsi == casovace_.end()) break;
      ted_ = dalsi->second.kdy;
      auto prace = dalsi->second.prace;
      if (dalsi->second.interval.count() > 0) {
        dalsi->second.kdy += dalsi->second.interval;
      } else {
        casovace_.erase(dalsi);
      }
      prace();
    }
    ted_ = cil;
  }
  ms ted() const { return ted_; }
  std::size_t zivych() const { return casovace_.size(); }

 private:
  struct C {
    ms kdy;
    ms interval;
    std::function<void()> prace;
  };
  Id pridej(ms za, ms interval, std::function<void()> prace) {
    const Id id = dalsi_++;
    casovace_.emplace(id, C{ted_ + za, interval, std::move(prace)});
    return id;
  }
  Id dalsi_ = 1;
  ms ted_{0};
  std::map<Id, C> casovace_;
};

}  // namespace tyrka::test
