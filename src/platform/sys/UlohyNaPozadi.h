#pragma once
// Background requests of a model on the main thread (a model that asks the service): each task runs as a job
// of its own with a stop token, so tasks never wait for each other, and its result comes back on the main
// thread, unless the model is gone by then.
//
//   UlohyNaPozadi ulohy_{"organizace", spoustec};  // spoustec: the application's owner of background work
//   ulohy_.spust<OrgApi::Vysledek>(
//       [](std::stop_token st) { return zeptejSe(st); },        // a worker thread
//       [this](OrgApi::Vysledek v) { pouzij(std::move(v)); });  // the main thread, `this` still alive
//
// The jobs run where the owner's launcher puts them: the application hands in its owner of background work
// (sys::Vlakna::spust), so its ordered shutdown stops and joins them; without a launcher they run on a
// sys::Vlakna of this object's own, stopped and joined when it goes. One job per task, for owners that start a
// handful at a time (a load, a move). A task must end soon after its stop token is set (the HTTP client
// does); an exception it throws is logged by Vlakna and its result never arrives.

#include <cstddef>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <utility>

namespace tyrka::sys {

class Vlakna;

class UlohyNaPozadi final {
 public:
  // Starts a named job; false when it will not run (the owner is shutting down). Any thread.
  using Spoustec = std::function<bool(std::string nazev, std::function<void(std::stop_token)> prace)>;

  // `nazev` names the jobs (and their threads). Main thread only.
  explicit UlohyNaPozadi(std::string nazev, Spoustec spoustec = {});
  // Results still on their way are dropped; the own jobs (without a launcher) are stopped and joined.
  // Main thread only.
  ~UlohyNaPozadi();
  UlohyNaPozadi(const UlohyNaPozadi&) = delete;
  UlohyNaPozadi& operator=(const UlohyNaPozadi&) = delete;

  // Starts `prace` as a job; its result goes to `potom` on the main thread. Main thread only.
  template <class R>
  void spust(std::function<R(std::stop_token)> prace, std::function<void(R)> potom) {
    spustObecne([prace = std::move(prace), potom = std::move(potom)](std::stop_token st) mutable
                    -> std::function<void()> {
      auto vysledek = std::make_shared<R>(prace(st));
      return [potom = std::move(potom), vysledek]() mutable { potom(std::move(*vysledek)); };
    });
  }

  // Tasks started whose result has not come back yet (a task that threw stays counted; one the launcher
  // refused is not).
  // Main thread only.
  std::size_t bezi() const { return *bezi_; }

 private:
  // `prace` runs on the worker and returns what the main thread runs.
  void spustObecne(std::function<std::function<void()>(std::stop_token)> prace);

  std::string nazev_;
  Spoustec spoustec_;
  std::unique_ptr<Vlakna> vlastni_;  // without a launcher
  // False once the owner is going: results that arrive later are dropped. Main thread only.
  std::shared_ptr<bool> zivy_ = std::make_shared<bool>(true);
  std::shared_ptr<std::size_t> bezi_ = std::make_shared<std::size_t>(0);
};

}  // namespace tyrka::sys
