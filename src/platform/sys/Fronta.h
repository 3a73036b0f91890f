#pragma once
// A serial queue: one worker thread runs its work items one at a time, in order.
// Delayed items and repeating timers run on the same thread.
//
// A queue may have a bound (`Mez`): an item handed to async() while that many items wait is dropped and
// async() returns false, so a producer that must never wait (a capture thread) loses the newest item, never
// blocks; what the dropped items would have done is the owner's to make good (a sound writer fills the hole
// with silence). sync() work and timers are never dropped.
//
// The queue has a stop token (pozadejZastaveni()); while an item runs it is the thread's current stop token
// (sys::aktualniZastaveni()), so long work on the queue can be asked to end when its owner shuts down.
//
// As an owner of its thread (sys::VlastnikVlaken): zastavPrijem() closes the queue (the work already queued
// still runs, then the thread ends), pozadejZastaveni() stops the token, pockej(termin) joins the thread
// when it ended by the deadline.

#include "platform/sys/Zivotnost.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>
#include <type_traits>

namespace tyrka::sys {

// A pending piece of work that can be cancelled before it runs. Any thread.
class PracovniPolozka final {
 public:
  explicit PracovniPolozka(std::function<void()> prace) : prace_(std::move(prace)) {}
  PracovniPolozka(const PracovniPolozka&) = delete;
  PracovniPolozka& operator=(const PracovniPolozka&) = delete;

  // After this the work never starts (a run already in progress finishes). Any thread.
  void zrus() { zrusena_.store(true); }
  bool jeZrusena() const { return zrusena_.load(); }
  // Runs the work unless cancelled. Called by whoever owns the schedule.
  void proved() {
    if (!zrusena_.load() && prace_) prace_();
  }

 private:
  std::function<void()> prace_;
  std::atomic<bool> zrusena_{false};
};

// Thrown by sync on a queue that is closing: the work would never run.
class FrontaZavrena final : public std::runtime_error {
 public:
  explicit FrontaZavrena(const std::string& stitek) : std::runtime_error("fronta " + stitek + " je zavřená") {}
};

class Fronta final : public VlastnikVlaken {
 public:
  using Hodiny = VlastnikVlaken::Hodiny;

  // The most items that may wait; 0: no bound.
  struct Mez {
    std::size_t polozek = 0;
  };

  // The label names the queue and its thread (without the "cz.zubrovnik.tyrka." prefix, cut to 15 bytes).
  explicit Fronta(std::string stitek);
  Fronta(std::string stitek, Mez mez);
  // Runs the work already queued, drops delayed items and timers (none is scheduled again once the
  // queue is closing, however long their work takes), joins the thread.
  // Must not be called from the queue's own thread.
  ~Fronta() override;
  Fronta(const Fronta&) = delete;
  Fronta& operator=(const Fronta&) = delete;

  const std::string& stitek() const { return stitek_; }

  // Queues work to run after everything queued before it. A closing queue, and a bounded queue with its
  // bound of items waiting, drops it and returns false. Any thread.
  bool async(std::function<void()> prace);

  // Runs work on the queue and waits for it; an exception it throws reaches the caller.
  // Called on the queue itself, runs the work at once (no deadlock). On a closing queue the work
  // would never run: throws FrontaZavrena at once instead of waiting. Any thread; blocks.
  void sync(const std::function<void()>& prace);

  // sync with a result. Any thread; blocks. Throws FrontaZavrena like sync.
  template <class F>
  auto syncVrat(F&& f) -> std::invoke_result_t<F> {
    using R = std::invoke_result_t<F>;
    if (jsemNaFronte()) return f();
    std::packaged_task<R()> ukol(std::forward<F>(f));
    auto vysledek = ukol.get_future();
    if (!pridej([&ukol] { ukol(); }, false)) throw FrontaZavrena(stitek_);
    return vysledek.get();
  }

  // True once the queue is closing (zastavPrijem() or the destructor): new work is dropped and no timer fires
  // again. Any thread.
  bool jeZavrena() const;

  // Runs work once after a delay; the returned item cancels it. Any thread.
  std::shared_ptr<PracovniPolozka> asyncPo(std::chrono::nanoseconds zpozdeni, std::function<void()> prace);

  // Runs work every interval (first after `prvni`, by default one interval) until the returned item is cancelled.
  // A run that overruns makes the next one start at once; missed ticks are not made up. Any thread.
  std::shared_ptr<PracovniPolozka> opakuj(std::chrono::nanoseconds interval, std::function<void()> prace);
  std::shared_ptr<PracovniPolozka> opakuj(std::chrono::nanoseconds interval, std::chrono::nanoseconds prvni,
                                          std::function<void()> prace);

  // Stops the queue's stop token: work running or queued sees it through sys::aktualniZastaveni(). The queue
  // goes on taking and running work. Any thread.
  void pozadejZastaveni() override { zastaveni_.request_stop(); }

  // The queue's label.
  std::string nazevVlastnika() const override { return stitek_; }
  // Closes the queue: async() and timers are dropped, sync() throws FrontaZavrena; the work already queued
  // still runs, then the thread ends. Any thread.
  void zastavPrijem() override;
  // Waits until the queue's thread has ended (only after zastavPrijem(): an open queue's thread waits for
  // work) or `termin` passed; true once it ended, and then it is joined. Never blocks past `termin`
  // however long the running item takes. Any thread but the queue's (there it answers false at once).
  bool pockej(Hodiny::time_point termin) override;
  // Items waiting to run now (timers not included). Any thread.
  std::size_t cekajicich() const;

  // True when called from this queue's thread. Any thread.
  bool jsemNaFronte() const { return std::this_thread::get_id() == vlaknoId_.load(); }

  // Blocks until everything queued before this call has run (delayed items not included). Any thread but the queue's.
  void pockej() { sync([] {}); }

 private:
  struct Casovana {
    std::shared_ptr<PracovniPolozka> polozka;
    std::chrono::nanoseconds interval{0};  // 0 = once
  };
  void smycka();
  bool pridej(std::function<void()> prace, bool omezit);
  void spustBezpecne(const std::function<void()>& prace);

  std::string stitek_;
  const Mez mez_;
  std::stop_source zastaveni_;
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> hotove_;
  std::multimap<Hodiny::time_point, Casovana> casovane_;
  bool konec_ = false;
  bool skoncila_ = false;            // the thread left its loop (guarded by mutex_)
  std::condition_variable konecCv_;  // notified when `skoncila_` turns true
  std::mutex joinZamek_;             // one joiner at a time
  std::atomic<std::thread::id> vlaknoId_{};
  std::jthread vlakno_;
};

}  // namespace tyrka::sys
