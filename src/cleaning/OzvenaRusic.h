#pragma once
// Echo canceller of the cleaning: removes from one track (the target) whatever can be predicted from the
// other (the reference), offline, in the short-time Fourier domain (2,048-sample Hann frames, hop 512).
// Per bin a 12-tap filter over the reference's last 12 frames is fitted by least squares on 16 s windows
// and applied to the 8 s in their middle; the predicted echo is subtracted and what remains of it is
// suppressed by a per-bin gain (never below −26 dB).
//
//   float spicka = CisteniZvuku::aec(mic, gMic, sys, gSys, posun, n, "mic-aec.caf", hlidac);
//
// The output (working-format CAF) holds exactly n samples; memory stays bounded (about 50 MB) however long
// the recording is. Throws the reader's or writer's error before any work, a write error as it comes, and
// Preruseno when the watchdog (asked after every 8 s segment) stops it — the output then stays partial.
// Uses only its own storage: several calls may run at once on different threads. Blocks the caller's thread;
// the two inputs are decoded ahead on threads of their own, and the per-bin statistics and fit run half on a
// second thread, all joined before it returns (the output is that of one thread, to the bit).

#include <cstdint>
#include <filesystem>

namespace tyrka::CisteniZvuku {

class Hlidac;
template <class T>
class PoleT;

// Target `cil` × gCil, reference `ref` × gRef delayed by `posun` samples (negative = 0); n samples are
// processed and written to `vystup`. Returns the largest magnitude written.
float aec(const std::filesystem::path& cil, float gCil, const std::filesystem::path& ref, float gRef, int64_t posun,
          int64_t n, const std::filesystem::path& vystup, Hlidac& h);

// The per-bin solve of the fit (exposed for its tests): R·x = c for every one of P bins, R Hermitian
// 12 × 12 given by its 78 upper-triangle entries (entry·P + bin; entry 0 = (0,0), 11 = (0,11), 12 = (1,1) …),
// c and x by tap·P + bin. A ridge of one millionth of the mean diagonal; a bin whose factorisation meets a
// non-positive pivot gets zero taps. idx[a][b]: the entry index of (min(a,b), max(a,b)).
void vyres(const PoleT<double>& Rr, const PoleT<double>& Ri, const PoleT<double>& br, const PoleT<double>& bi,
           PoleT<double>& xr, PoleT<double>& xi, const int (&idx)[12][12], int P);

}  // namespace tyrka::CisteniZvuku
