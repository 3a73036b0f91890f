#pragma once
// The 5 s watch of a screen video's file: the video is stopped (and saved, through the normal stop) when the
// disk is nearly full or the movie grows implausibly fast, and an alert tells why. A meeting is left alone.
// Everything it reads and does goes through `Okoli`, so a test drives it tick by tick. Main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "recorder/RezimNahravani.h"

namespace tyrka {

class HlidaniDisku final {
 public:
  struct Okoli {
    std::function<std::optional<RezimNahravani>()> rezim;  // nothing when idle
    std::function<int64_t()> velikostVidea;                 // bytes of the video file being written
    std::function<std::optional<int64_t>()> volneMisto;     // bytes free on the home folder's volume
    std::function<void()> zastavVideo;                      // the normal stop of the running video
    std::function<void(const std::string& zprava, const std::string& text)> upozorneni;  // modal alert
  };

  static constexpr int64_t kMaloMista = 3'000'000'000;   // fewer bytes free than this is too little
  static constexpr int64_t kRychlyRust = 40'000'001;     // growth in one tick (more than 8 MB a second)
  static constexpr int kRychlychTiku = 3;                // fast ticks in a row that stop the video
  static inline const std::string kZastaveno = "Video zastaveno";
  static inline const std::string kRychle =
      "Video rostlo nezvykle rychle (přes 8 MB za sekundu), tak jsem ho pro jistotu zastavil a uložil.";
  static inline const std::string kDisk = "Na disku zbývaly méně než 3 GB, video jsem zastavil a uložil.";

  explicit HlidaniDisku(Okoli okoli) : o_(std::move(okoli)) {}

  // One tick of the watch.
  void tik();

  int64_t minulaVelikost() const { return minulaVelikost_; }
  int rychleTiky() const { return rychleTiky_; }

 private:
  Okoli o_;
  int64_t minulaVelikost_ = 0;
  int rychleTiky_ = 0;
  bool zastavuje_ = false;  // this watch stopped the video and it has not left video mode yet
};

}  // namespace tyrka
