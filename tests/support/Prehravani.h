#pragma once
// Plays a sound file into a sink of the test sound server (paplay) on a thread of its own. Destroying it or
// zastav() ends the player.

#include <chrono>
#include <filesystem>
#include <stop_token>
#include <string>
#include <thread>

#include "platform/sys/Proces.h"

namespace tyrka::test {

class Prehravani final {
 public:
  using Hodiny = std::chrono::steady_clock;

  Prehravani(std::filesystem::path soubor, std::string vystup,
             std::chrono::milliseconds limit = std::chrono::seconds(120)) {
    zacatek_ = Hodiny::now();
    vlakno_ = std::jthread([this, soubor = std::move(soubor), vystup = std::move(vystup), limit](std::stop_token stop) {
      sys::Prikaz p;
      p.argumenty = {"paplay", "-d", vystup, soubor.string()};
      p.limit = limit;
      vysledek_ = sys::spust(p, stop);
      konec_ = Hodiny::now();
    });
  }
  ~Prehravani() { zastav(); }
  Prehravani(const Prehravani&) = delete;
  Prehravani& operator=(const Prehravani&) = delete;

  // Waits for the end of the file (or stops playing at once when `hned`).
  void dohraj(bool hned = false) {
    if (hned) vlakno_.request_stop();
    if (vlakno_.joinable()) vlakno_.join();
  }
  void zastav() { dohraj(true); }
  // When the player started and ended (valid once dohraj() returned).
  Hodiny::time_point zacatek() const { return zacatek_; }
  Hodiny::time_point konec() const { return konec_; }
  const sys::VysledekProcesu& vysledek() const { return vysledek_; }

 private:
  Hodiny::time_point zacatek_;
  Hodiny::time_point konec_;
  sys::VysledekProcesu vysledek_;
  std::jthread vlakno_;
};

}  // namespace tyrka::test
