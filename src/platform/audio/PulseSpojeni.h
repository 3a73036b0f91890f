#pragma once
// The one connection of this process to the sound server: a threaded main loop of libpulse
// (the "pulse thread") and one context on it, created on first use and created anew after the
// server went away. Used by the .cpp files of this folder only; the rest of the program sees
// PulseMikrofon, PulseZvukPocitace and the functions of ZvukovaZarizeni.h.
//
// Rules: every call into libpulse holds the lock (Zamek). Callbacks run on the pulse thread with
// the lock held. Waiting for the server happens without the lock, on our own condition variable,
// with a time limit; on time-out the pending operation is cancelled so that its callback never
// runs with a pointer into a stack frame that has gone.

struct pa_context;
struct pa_operation;
struct pa_threaded_mainloop;

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace tyrka::audio {

class PulseSpojeni final {
 public:
  using Hodiny = std::chrono::steady_clock;

  // The shared connection, made on first call (the pulse thread starts then; nothing connects
  // until pripoj()) and never destroyed: it ends with the process. Any thread.
  static std::shared_ptr<PulseSpojeni> sdilene();
  // Lets go of the shared connection: it disconnects and its pulse thread is stopped and joined as soon
  // as no user holds it any more (at once when none does); a later sdilene() makes a new one. The
  // shutdown calls it once the users of the sound server have stopped. Never left to the static
  // destruction at exit: the exit may come while a thread still uses the connection, and freeing the
  // main loop under it aborts inside libpulse. Any thread but the pulse thread.
  static void ukonciSdilene();

  PulseSpojeni();
  ~PulseSpojeni();
  PulseSpojeni(const PulseSpojeni&) = delete;
  PulseSpojeni& operator=(const PulseSpojeni&) = delete;

  // Holds the main loop's lock (recursive: a callback may take it again). Any thread.
  class Zamek final {
   public:
    explicit Zamek(PulseSpojeni& s);
    ~Zamek();
    Zamek(const Zamek&) = delete;
    Zamek& operator=(const Zamek&) = delete;

   private:
    PulseSpojeni& s_;
  };

  // Makes sure a ready context exists: connects, or reconnects after the server went away, and
  // waits until `konec`. Throws ChybaZvuku with the server's text or a time-out. Any thread but
  // the pulse thread (there it throws std::logic_error); blocks; must not hold the lock.
  void pripoj(Hodiny::time_point konec);

  // The current context; null before the first connection. Lock held.
  pa_context* kontext() const { return kontext_; }
  pa_threaded_mainloop* smycka() const { return smycka_; }

  // True on the pulse thread. Any thread.
  bool jsemNaVlakne() const;

  // The server's text for the context's last error. Lock held.
  std::string chybaKontextu() const;

  // A request under way. A callback of the request sets the result fields of the derived
  // struct and calls dokonci(); pockej() waits for that.
  struct Pozadavek {
    PulseSpojeni* spojeni = nullptr;
    bool hotovo = false;    // guarded by the connection's own mutex
    uint64_t generace = 0;  // context the request was made on
    // Pulse thread, lock held: marks the request finished and wakes its waiter.
    void dokonci();
  };

  // Marks `p` as belonging to the current context. Lock held; call before starting the operation.
  void zacni(Pozadavek& p);

  // Waits until the request finishes, the context it was made on goes away, or `konec` passes.
  // `op` is the operation started under the lock (unreferenced here; may be null for requests
  // that finish through another callback, e.g. a stream's state). On time-out or connection loss
  // it cancels the operation under the lock and throws ChybaZvuku naming `co`. Any thread but the
  // pulse thread; must not hold the lock.
  void pockej(pa_operation* op, Pozadavek& p, Hodiny::time_point konec, std::string_view co);

 private:
  static void naStavKontextu(pa_context* c, void* ja);
  void novyKontext();  // lock held

  pa_threaded_mainloop* smycka_ = nullptr;
  pa_context* kontext_ = nullptr;  // guarded by the lock

  std::mutex mutex_;  // guards the fields below; taken after the lock, never before
  std::condition_variable cv_;
  uint64_t generace_ = 0;  // +1 for every new context
  int stav_ = 0;           // pa_context_state_t of the current context
  std::string chyba_;      // text of the last connection failure
};

}  // namespace tyrka::audio
