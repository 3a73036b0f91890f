#pragma once
// The disk room one recording holds back for its end. Its writers give the room up when a write finds the disk
// full, so that the files can still be closed whole; the pipeline gives it back at the stop. Any thread.

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "recorder/SelhaniStopy.h"

namespace tyrka {

namespace sys {
class RezervaMista;
}

class RezervaNahravani final {
 public:
  // The room of the recording that starts; nothing: it records without one.
  void drz(std::shared_ptr<sys::RezervaMista> rezerva);

  // What the writer of `stopa` calls when a write found the disk full: the room is freed (the first time, logged
  // and told to `selhala` as a failed track that ends the recording) and the call says whether the room is back
  // on the disk. Empty while no room is held.
  std::function<bool()> dosloMisto(std::string stopa, std::function<void(const SelhaniStopy&)> selhala) const;

  // Gives the room back; later calls do nothing.
  void vrat();

 private:
  mutable std::mutex zamek_;
  std::shared_ptr<sys::RezervaMista> rezerva_;
};

}  // namespace tyrka
