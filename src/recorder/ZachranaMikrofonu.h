#pragma once
// The weak microphone's watch and its rescue, one job of the recorder. The watch (HlidacSlabehoMikrofonu)
// is fed by the sample paths of both modes and asked by the application's monitor once a second; the rescue
// switches a meeting's microphone to the built-in one, or else raises the built-in one's volume, and leaves
// a line in the program's log and, for a meeting, in its "mikrofon.log".
//
// Threads: the watch's calls are any thread (one lock guards the watch); zachran() blocks for as long as the
// microphone takes to reconnect (seconds at worst): the recorder runs it on its control queue.

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

#include "recorder/HlidacSlabehoMikrofonu.h"
#include "recorder/RezimNahravani.h"

namespace tyrka {

class ZachranaMikrofonu final {
 public:
  // What the rescue works on; all of them set.
  struct Napojeni {
    std::function<bool()> prepni;  // a meeting's microphone to the built-in one; true when switched
    std::function<bool()> zesil;   // the built-in microphone louder; true when raised
    // The recording that runs now: its mode, its folder (the movie for a video), its recorded seconds.
    std::function<std::optional<RezimNahravani>()> rezim;
    std::function<std::optional<std::filesystem::path>()> slozka;
    std::function<int()> delka;
    std::function<std::chrono::system_clock::time_point()> ted;  // the wall clock
  };

  ZachranaMikrofonu(Napojeni napojeni, double ted);
  ZachranaMikrofonu(const ZachranaMikrofonu&) = delete;
  ZachranaMikrofonu& operator=(const ZachranaMikrofonu&) = delete;

  // ---- the watch (any thread) ----
  void mikrofon(float rms, double cas);
  void system(float rms, double cas);
  void vynuluj(double ted);
  bool chybiDruhaStrana(double ted);
  // The watch under its lock: `prace` gets the value.
  void sHlidacem(const std::function<void(HlidacSlabehoMikrofonu&)>& prace);

  // ---- the rescue ----
  // Switches or raises and records it; (prepnuto, zesileno). Blocks; the recorder's control queue only.
  std::pair<bool, bool> zachran();

 private:
  Napojeni napojeni_;
  std::mutex zamek_;
  HlidacSlabehoMikrofonu hlidac_;  // guarded by zamek_
};

}  // namespace tyrka
