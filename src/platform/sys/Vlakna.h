#pragma once
// Threads with an owner. Each job runs on a std::jthread of its own, under a name (also the thread's name,
// cut to 15 bytes), with a stop token. The owner stops taking jobs, asks every running job to stop and
// waits for them up to a deadline; nothing is ever detached, and a finished job's thread is joined at the
// owner's next call.
//
// While a job runs, its stop token is also its thread's current stop token (aktualniZastaveni()); the
// blocking layers below (HTTP requests, child processes) honour the current token when the caller passes
// none, so a job stops at the next request or process without threading the token through every call.
// A queue (Fronta) gives its work items the queue's own stop token the same way.
//
//   sys::Vlakna vlakna("aplikace");
//   vlakna.spust("dohon videí", [](std::stop_token stop) { while (!stop.stop_requested()) krok(); });
//   ...
//   vlakna.zastavPrijem();
//   vlakna.pozadejZastaveni();
//   if (!vlakna.pockej(std::chrono::steady_clock::now() + 5s)) { /* some job did not stop in time */ }

#include "platform/sys/Zivotnost.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace tyrka::sys {

// The stop token of the owned job or queue item that runs on this thread; a token that can never be
// stopped elsewhere. Any thread.
std::stop_token aktualniZastaveni();

// Sets this thread's current stop token for its lifetime and puts the previous one back at its end.
class AktualniZastaveni final {
 public:
  explicit AktualniZastaveni(std::stop_token token);
  ~AktualniZastaveni();
  AktualniZastaveni(const AktualniZastaveni&) = delete;
  AktualniZastaveni& operator=(const AktualniZastaveni&) = delete;

 private:
  std::stop_token predchozi_;
};

// The name a thread gets: the label without the "cz.zubrovnik.tyrka." prefix, cut to 15 bytes.
std::string jmenoVlakna(const std::string& stitek);

class Vlakna final : public VlastnikVlaken {
 public:
  using Hodiny = VlastnikVlaken::Hodiny;

  // `vlastnik` names the owner in log lines.
  explicit Vlakna(std::string vlastnik);
  // Stops taking jobs, asks every running job to stop and joins them all, without a deadline. Never from one
  // of its own jobs.
  ~Vlakna() override;
  Vlakna(const Vlakna&) = delete;
  Vlakna& operator=(const Vlakna&) = delete;

  // Starts `prace` on a thread of its own. An exception it lets out is logged with the job's name. False
  // (and nothing runs) once the owner takes no more jobs. Any thread.
  bool spust(std::string nazev, std::function<void(std::stop_token)> prace);
  // The same, but only when no job of this name runs now; false otherwise. Any thread.
  bool spustJedinou(std::string nazev, std::function<void(std::stop_token)> prace);

  // The owner's name given at construction.
  std::string nazevVlastnika() const override { return vlastnik_; }
  // No more jobs start (spust returns false). Any thread.
  void zastavPrijem() override;
  // Asks every running job to stop (its token is stopped). Any thread.
  void pozadejZastaveni() override;
  // Waits until every job has ended or `do_` has passed; true when all have ended (and are joined). Any
  // thread but one of its jobs.
  bool pockej(Hodiny::time_point do_) override;

  // The names of the jobs still running. Any thread.
  std::vector<std::string> bezici() const;
  bool prijima() const;

 private:
  struct Uloha {
    std::string nazev;
    bool hotovo = false;
    std::jthread vlakno;
  };
  void uklidHotove(std::unique_lock<std::mutex>& l);

  const std::string vlastnik_;
  mutable std::mutex zamek_;
  std::condition_variable skoncila_;
  std::list<Uloha> ulohy_;
  bool prijima_ = true;
  bool zastavit_ = false;
};

}  // namespace tyrka::sys
