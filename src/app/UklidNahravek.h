#pragma once
// When the cleanup of old recordings runs, and what it reports: the automatic run is due once a day while
// nothing is recorded, dictated or cleaned up; a run never starts twice; a run the user asked for publishes
// what it freed. Which files go is the housekeeping's business (`Okoli::proved`, normally a run of `Uklid` made
// by `uklidAplikace`). Main thread only; the deletion itself runs off it.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "update/Uklid.h"

namespace tyrka {

class CisteniFronta;

class UklidNahravek final {
 public:
  using Cesta = std::filesystem::path;
  using Smazany = Uklid::Smazany;
  struct Okoli {
    // The housekeeping's real run over the recordings root at `ted`: the files it deleted. Blocking.
    std::function<std::vector<Smazany>(std::chrono::system_clock::time_point ted)> proved;
    std::function<std::optional<int64_t>()> volneMisto;  // bytes free on the recordings root's volume
    std::function<std::string(int64_t)> lidsky;          // a size as the housekeeping writes it
    // Runs `prace` off the main thread, then `potom` on it.
    std::function<void(std::function<void()> prace, std::function<void()> potom)> naPozadi;
    // Published on the settings screen: a run is in progress; the result of a run the user started.
    std::function<void(bool bezi)> zverejniBezi;
    std::function<void(const std::string& hlaska)> zverejniHlasku;
    std::function<bool()> zaneprazdneno;  // a recording, or a dictation recorded or transcribed
    std::function<std::chrono::system_clock::time_point()> ted = &std::chrono::system_clock::now;
  };

  static constexpr std::chrono::seconds kDen{86'400};

  explicit UklidNahravek(Okoli okoli) : o_(std::move(okoli)) {}

  // The cleanup run as the application starts it, over `koren` at `ted`: share links read beside the videos,
  // the real video check, and left alone whatever is in use: the files `nahravane` names (the recorder's
  // meeting folder, its movie, a video's files; asked from the run's thread) and what the cleaning queue
  // holds (`cisteni`; may be null). Any thread.
  static Uklid uklidAplikace(const Cesta& koren, std::chrono::system_clock::time_point ted,
                             std::function<std::vector<Cesta>()> nahravane, const CisteniFronta* cisteni);

  // The automatic cleanup is due: switched on, more than 24 h since the last run, nothing busy, none running.
  bool jeCasNaUklid() const;
  // Starts a run unless one is running; `rucne`: the user asked and gets the result message.
  void uklid(bool rucne);
  // The timer's check: a run when it is due.
  void uklidKdyzJeCas();
  bool uklidBezi() const { return bezi_; }

 private:
  Okoli o_;
  bool bezi_ = false;
};

}  // namespace tyrka
