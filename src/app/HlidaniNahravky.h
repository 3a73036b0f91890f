#pragma once
// Rules of the recording-health watch, kept apart from the recorder so that a test can step through
// them with made-up times: the one silence or weak-microphone notice a recording gets, the reconnect
// schedule for computer sound gone to pure zeros, and the report of a video file that stopped growing.
// Times are seconds on any one clock. Main thread only.

#include <cstdint>
#include <optional>

namespace tyrka {

// A recording (known by its start time) gets at most one silence or weak-microphone notice.
class JednoUpozorneni {
 public:
  // True the first time for a recording start, false after that until another start.
  bool jesteNeupozorneno(double startNahravky);

 private:
  std::optional<double> upozornenoProNahravku_;
};

// When to reconnect computer sound that has been silent: after 30 s of silence, then with waits doubling up
// to 300 s (30, 90, 210, 450, 750, 1050 … s); sound heard again starts the schedule over.
class HlidacNapojeni {
 public:
  // ticho: seconds since the last computer-sound buffer that was not silence; odHlasu: seconds since the
  // user's own voice. True: reconnect now (then call poNapojeni with the same ticho, whatever the outcome).
  bool napojit(double ticho, double odHlasu);
  void poNapojeni(double ticho);

  double po() const { return po_; }
  double cekani() const { return cekani_; }

 private:
  double po_ = 30;
  double cekani_ = 30;
};

// A screen video's file that keeps one size for more than 45 s is reported once per size.
class HlidacRustuVidea {
 public:
  explicit HlidacRustuVidea(double ted) : od_(ted) {}
  // One tick; the seconds the size has stood still when this is the report, else nothing.
  std::optional<double> tik(bool nahravaVideo, bool pozastaveno, int64_t velikost, double ted);

 private:
  int64_t velikost_ = 0;
  double od_;
  bool varovano_ = false;
};

}  // namespace tyrka
