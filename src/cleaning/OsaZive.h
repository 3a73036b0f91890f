#pragma once
// The input of live cleaning: the two tracks of a call (0 the microphone, 1 the computer's sound) as
// 48 kHz mono samples on one common timeline, where a sample's index is its time since the start of the
// recording × 48,000. Samples never delivered count as silence.
//
//   CisteniZvuku::OsaZive osa;
//   osa.pridej(0, 12.5, vzorky, 480);          // a piece of a track at its own time
//   if (auto d = osa.dostupne(false)) ...       // how far both tracks can be cleaned
//   auto okno = osa.usek(0, od, do_);           // [od, do_) of a track, zeros where nothing lies
//   osa.uvolni(hotovo - 480'000);               // forget what no later window needs
//
// Rules of a piece: a hole before it becomes silence, the part of it that overlaps what the track already
// holds is dropped (the earlier samples stay), and a piece 600 s or more after the track's end is dropped.
// Such a piece is kept aside, though: when the track's next piece starts where it ended, the track resumes
// at the new time (the kept piece first, the long hole silence) instead of staying silent for the rest of
// the call. Plain value; the owner guards it with its lock.

#include <cstdint>
#include <optional>
#include <vector>

namespace tyrka::CisteniZvuku {

class OsaZive final {
 public:
  static constexpr int kStop = 2;
  static constexpr int64_t kFrekvence = 48'000;
  static constexpr double kNejpozdeji_s = 43'200;      // 12 h: later pieces are ignored
  static constexpr int64_t kNejvetsiMezera = 28'799'999;  // a longer hole is not filled with silence
  static constexpr int64_t kNaskok = 240'000;            // 5 s: how far one track may run ahead of the other
  static constexpr int64_t kNavazani = 4'800;            // 0.1 s: a resumed track's pieces must meet this close

  // Adds `pocet` samples of track `stopa` whose first lies `cas` seconds after the start. A track outside
  // 0…1, no samples, or a time that is not in [0, 43,200) is ignored.
  void pridej(int stopa, double cas, const float* vzorky, int64_t pocet);

  // Where cleaning may go: nothing before any piece arrived; with `konec` the end of the longest track;
  // otherwise the end of the shortest delivering track, but at most 5 s behind the longest (a track that lags
  // or stopped delivering then counts as silence).
  std::optional<int64_t> dostupne(bool konec) const;

  // Samples [od, do_) of a track, zeros where it holds nothing.
  std::vector<float> usek(int stopa, int64_t od, int64_t do_) const;

  // Forgets every sample before `do_` (a piece kept aside stays).
  void uvolni(int64_t do_);

  // Forgets everything; later pieces are still taken.
  void vyprazdni();

  // The index after a track's last sample (0 before its first piece).
  int64_t konec(int stopa) const;
  // Samples a track holds in memory.
  int64_t drzeno(int stopa) const;
  bool dostal(int stopa) const { return stopy_[stopa].dostal; }

 private:
  struct Kus {
    int64_t od = 0;
    std::vector<float> v;
    int64_t konec() const { return od + static_cast<int64_t>(v.size()); }
  };
  struct Stopa {
    std::vector<Kus> kusy;  // in time order, not overlapping; gaps between them are silence
    int64_t konec = 0;      // end of the last sample taken (survives uvolni)
    bool dostal = false;
    std::optional<Kus> odlozeny;  // a piece far after the end, waiting for the track to go on from it
  };

  Stopa stopy_[kStop];
};

}  // namespace tyrka::CisteniZvuku
