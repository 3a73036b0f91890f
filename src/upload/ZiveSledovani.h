#pragma once
// Live delivery of the transcript lines of one running recording to the service. For now only its entry
// points, which record what they are given: the delivery timer, the requests and the state callback come
// with the meeting upload subsystem and keep these signatures.

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "speech/ZivyPrepis.h"

namespace tyrka {

class ZiveSledovani final {
 public:
  // `typ` "schuzka" or "video"; `recId` the recording's id; `nazevSoubor` the title file read while
  // recording; `zacatek` the start of the recording. Nothing runs before spust().
  ZiveSledovani(std::string typ, std::string recId, std::filesystem::path nazevSoubor,
                std::chrono::system_clock::time_point zacatek);
  ZiveSledovani(const ZiveSledovani&) = delete;
  ZiveSledovani& operator=(const ZiveSledovani&) = delete;

  // Called on the main thread whenever live delivery becomes active or inactive. Main thread only.
  static inline std::function<void(bool aktivni)> naZmenuStavu;

  // Starts the delivery timer. Any thread.
  void spust();
  // Appends lines; an empty list is ignored. Any thread.
  void pridej(const std::vector<RadekPrepisu>& radky);
  // Delivers what is left and tells the service the recording ended. Any thread.
  void ukonci();

  const std::string& typ() const { return typ_; }
  const std::string& recId() const { return recId_; }
  const std::filesystem::path& nazevSoubor() const { return nazevSoubor_; }
  std::chrono::system_clock::time_point zacatek() const { return zacatek_; }

  // What was received so far. Any thread.
  struct Zaznam {
    bool spusteno = false;
    bool ukonceno = false;
    std::vector<RadekPrepisu> radky;
    int davek = 0;  // non-empty batches appended
  };
  Zaznam zaznam() const;

 private:
  std::string typ_;
  std::string recId_;
  std::filesystem::path nazevSoubor_;
  std::chrono::system_clock::time_point zacatek_;
  mutable std::mutex zamek_;
  Zaznam zaznam_;  // guarded by zamek_
};

}  // namespace tyrka
