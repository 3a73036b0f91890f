#pragma once
// The per-track tone-shaping chain of the cleaning: high-pass against rumble, a gentle presence cut, a
// high-shelf cut and a de-esser, in place, block by block (any block sizes give the same samples), and
// the peak and RMS of every completed quarter second (12,000 samples) of the processed track.
//
//   auto f = CisteniZvuku::Filtr::rec();   // the one setting every user builds
//   f.proved(blok, n);                     // ... block after block
//   f.spicky, f.rms                        // one entry per whole 12,000 samples; a partial frame is not reported
//
// Plain values: one track on one thread.

#include <cstdint>
#include <vector>

#include "cleaning/Bikvad.h"

namespace tyrka::CisteniZvuku {

// A de-esser with two alternating paths (even and odd samples): the part of the signal above a slow
// one-pole low-pass is divided by a ratio that rises quickly on sharp slope changes (sibilants) and
// falls back slowly.
struct DeEsser {
  double s1 = 0, s2 = 0, s3 = 0;  // the last three inputs, newest first
  double m1 = 0, m2 = 0;          // the last slope products
  double ratioA = 1, ratioB = 1;
  double iirA = 0, iirB = 0;
  bool flip = false;              // the next sample goes through path A when set
  double intenzita = 0;
  double maxdess = 1;
  double iir = 0;

  DeEsser() = default;
  // i: sensitivity, m: depth, f: low-pass setting (0…1 each).
  DeEsser(double i, double m, double f);

  void proved(float* p, int64_t n);
};

struct Filtr {
  Bikvad hp, eq, tr;
  DeEsser de;
  std::vector<float> spicky;  // peak magnitude of each completed frame
  std::vector<float> rms;     // RMS of each completed frame
  float rPk = 0;              // frame in progress: peak, sum of squares, samples
  float rSum = 0;
  int64_t rN = 0;
  int64_t F = 12000;          // frame length in samples (positive)

  // The chain every user builds: high-pass 80 Hz Q 0.707; peaking 3,500 Hz Q 1.2 −2 dB; high shelf
  // 7,000 Hz −4 dB Q 0.5; de-esser 0.5/0.5/0.5; frames of 12,000 samples.
  static Filtr rec();

  // Runs the chain over n samples in place and updates the frame statistics; n = 0 changes nothing.
  void proved(float* p, int64_t n);
};

}  // namespace tyrka::CisteniZvuku
