#pragma once
// One lifecycle for every owner of threads. An owner (a pool of jobs, a queue, a recorder, a live upload, the
// speech engine…) stops in three steps that the shutdown runs in order for all of them under one deadline:
//   1. zastavPrijem()      takes no new work (a request after it is refused or dropped, never run later);
//   2. pozadejZastaveni()  asks the work that runs to stop (stop tokens, cancelled requests, killed helpers);
//   3. pockej(termin)      waits until its threads ended or `termin` passed; false when something still runs.
// The steps are idempotent and may be called from any thread except the owner's own workers. An owner that
// returned true from pockej() has joined every thread it started; its destructor then blocks on nothing.
//
//   PoradiZastaveni poradi;
//   poradi.pridej(ulohy);            // built first …
//   poradi.pridej(fronta);           // … stopped after what was built later
//   const auto zbyva = poradi.zastav(steady_clock::now() + 5s);   // names of owners still running
//
// Threads: see each member.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tyrka::sys {

class VlastnikVlaken {
 public:
  using Hodiny = std::chrono::steady_clock;
  virtual ~VlastnikVlaken() = default;
  // A short name for the shutdown's log ("úlohy aplikace", "fronta přepínání").
  virtual std::string nazevVlastnika() const = 0;
  virtual void zastavPrijem() = 0;
  virtual void pozadejZastaveni() = 0;
  virtual bool pockej(Hodiny::time_point termin) = 0;
};

// An owner made of three callables, for the services whose stop already exists under other names.
class VlastnikZFunkci final : public VlastnikVlaken {
 public:
  struct Kroky {
    std::string nazev{};
    std::function<void()> zastavPrijem{};
    std::function<void()> pozadejZastaveni{};
    std::function<bool(Hodiny::time_point)> pockej{};
  };
  explicit VlastnikZFunkci(Kroky kroky) : k_(std::move(kroky)) {}
  std::string nazevVlastnika() const override { return k_.nazev; }
  void zastavPrijem() override {
    if (k_.zastavPrijem) k_.zastavPrijem();
  }
  void pozadejZastaveni() override {
    if (k_.pozadejZastaveni) k_.pozadejZastaveni();
  }
  bool pockej(Hodiny::time_point termin) override { return !k_.pockej || k_.pockej(termin); }

 private:
  Kroky k_;
};

// The owners of one program part in the order they were built. zastav() runs the three steps in reverse order
// of building: every owner takes no work first, then each is asked to stop and waited for, the last built
// first, all under the one deadline. Main thread (or the one thread that owns the list).
class PoradiZastaveni final {
 public:
  // `vlastnik` must outlive the list's zastav(), or be removed before it goes.
  void pridej(VlastnikVlaken& vlastnik);
  void pridej(std::shared_ptr<VlastnikVlaken> vlastnik);
  // The names of the owners that did not end by `termin` (empty: all joined). A second call repeats the
  // waits, so a caller may try again with a later deadline.
  std::vector<std::string> zastav(VlastnikVlaken::Hodiny::time_point termin);
  // Only step 1, for every owner (the shutdown's start while the recording is still being saved).
  void zastavPrijem();
  std::size_t pocet() const { return vlastnici_.size(); }

 private:
  std::vector<VlastnikVlaken*> vlastnici_;
  std::vector<std::shared_ptr<VlastnikVlaken>> drzene_;
};

}  // namespace tyrka::sys
