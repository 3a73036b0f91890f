#pragma once
// The weak-microphone and missing-other-side watch of a call. It keeps a per-second account of the
// microphone and of the computer's sound and answers, once a second, two questions: does the user's
// microphone record next to nothing while the other side is heard, and is the other side missing while
// the user talks. A plain value: the recorder keeps one under its lock and every call holds that lock.
// Times are wall-clock seconds since 1970; "a second" is the floor of such a time.

#include <cstdint>
#include <vector>

namespace tyrka {

struct HlidacSlabehoMikrofonu {
  // RMS from which a block counts as sound, and as voice.
  static constexpr float kZvuk = 0.003f;
  static constexpr float kHlas = 0.01f;
  // The window of the two per-second lists.
  static constexpr double kOkno_s = 90.0;

  double posledniHlas = 0;                  // last time the microphone carried voice
  std::vector<double> sekundySystemu;       // seconds in which the computer's sound carried speech, newest last
  int sekundyHlasu = 0;                     // seconds in which the microphone carried voice (recorder's life)
  double posledniSekundaHlasu = -1;
  int sekundyKlienta = 0;                   // seconds in which the computer's sound carried sound (recorder's life)
  double posledniSekundaKlienta = -1;
  double posledniSystem = 0;                // last time the computer's sound carried sound
  std::vector<double> sekundyMluveni;       // seconds in which the microphone carried sound, newest last

  // A fresh watch for a recorder made at `ted`.
  static HlidacSlabehoMikrofonu novy(double ted);

  // Accounts one block of microphone sound.
  void mikrofon(float rms, double cas);
  // Accounts one block of the computer's sound.
  void system(float rms, double cas);
  // True: the microphone is weak (no voice for 90 s, 300 s once the user was heard for 5 seconds, while
  // the other side spoke in at least 9 of the last 90 seconds). An alarm restarts the bookkeeping.
  bool zkontroluj(double cas);
  // True: the other side is missing (the computer's sound silent for 90 s, or 300 s once it sounded for
  // 5 seconds, while the user made sound in at least 20 of the last 90 seconds); not again for 300 s.
  bool chybiDruhaStrana(double cas);
  // Start of a recording or a resume: the silent spells are measured from `ted`, the lists start empty;
  // the counters stay for the recorder's life.
  void vynuluj(double ted);
};

// RMS over every fourth sample (0, 4, 8, …), divided by max(1, pocet ÷ 4); 0 for no samples.
float rmsVzorku(const float* vzorky, int64_t pocet);

}  // namespace tyrka
