#pragma once
// Plays a sound file into a sink of the test sound server (paplay) on a thread of its own.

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

  Prehravani(std::filesystem::path soubor, std::string vystup) {
    zacatek_ = Hodiny::now();
    vlakno_ = std::jthread([this, soubor = std::move(soubor), vystup = std::move(vystup)](std::stop_token stop) {
      sys::Prikaz p;
      p.argumenty = {"paplay", "-d", vystup, soubor.string()};
      p.limit = std::chrono::seconds(60);
      vysledek_ = sys::spust(p, stop);
    });
  }
  // Waits for the end of the file (or stops playing when `hned`).
  void dohraj(bool hned = false) {
    if (hned) vlakno_.request_stop();
    if (vlakno_.joinable()) vlakno_.join();
  }
  Hodiny::time_point zacatek() const { return zacatek_; }
  const sys::VysledekProcesu& vysledek() const { return vysledek_; }

 private:
  Hodiny::time_point zacatek_;
  sys::VysledekProcesu vysledek_;
  std::jthread vlakno_;
};

}  // namespace tyrka::test
