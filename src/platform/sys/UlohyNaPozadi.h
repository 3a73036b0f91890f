#pragma once
// Background tasks of one owner on the main thread (a model that asks the service): each task runs on a
// thread of its own with a stop token, so tasks never wait for each other, and its result comes back on the
// main thread, unless the owner is gone by then. Destroying the owner's UlohyNaPozadi requests a stop of
// every task and joins their threads; results still on their way are dropped.
//
//   UlohyNaPozadi ulohy_{"org-vyber"};
//   ulohy_.spust<OrgApi::Vysledek>(
//       [](std::stop_token st) { return zeptejSe(st); },        // a worker thread
//       [this](OrgApi::Vysledek v) { pouzij(std::move(v)); });  // the main thread, `this` still alive
//
// Unbounded by design: one thread per task, for owners that start a handful at a time (a load, a move).
// A task must end soon after its stop token is set (the HTTP client does); an exception it throws is logged
// with the label and its result never arrives.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>

namespace tyrka::sys {

class UlohyNaPozadi final {
 public:
  // The label names the threads (cut to the 15 bytes a thread name holds) and log lines.
  explicit UlohyNaPozadi(std::string stitek);
  // Stops and joins every task. Main thread only.
  ~UlohyNaPozadi();
  UlohyNaPozadi(const UlohyNaPozadi&) = delete;
  UlohyNaPozadi& operator=(const UlohyNaPozadi&) = delete;

  // Starts `prace` on a new thread; its result goes to `potom` on the main thread. Main thread only.
  template <class R>
  void spust(std::function<R(std::stop_token)> prace, std::function<void(R)> potom) {
    spustObecne([prace = std::move(prace), potom = std::move(potom)](std::stop_token st) mutable
                    -> std::function<void()> {
      auto vysledek = std::make_shared<R>(prace(st));
      return [potom = std::move(potom), vysledek]() mutable { potom(std::move(*vysledek)); };
    });
  }

  // Tasks started and not yet handed back (or dropped). Main thread only.
  std::size_t bezi() const { return vlakna_.size(); }

 private:
  // `prace` runs on the worker and returns what the main thread runs.
  void spustObecne(std::function<std::function<void()>(std::stop_token)> prace);
  void dokonceno(std::uint64_t id);

  std::string stitek_;
  std::uint64_t dalsi_ = 0;
  std::map<std::uint64_t, std::jthread> vlakna_;
  // False once the owner is going: results that arrive later are dropped. Read and written on the main thread.
  std::shared_ptr<bool> zivy_ = std::make_shared<bool>(true);
};

}  // namespace tyrka::sys
