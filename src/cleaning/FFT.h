#pragma once
// The cleaning's real FFT: the platform transform with the packed layout (DC and Nyquist in bin 0,
// forward ×2, inverse without 1/n; a round trip multiplies by 2n). The echo canceller uses n = 2,048,
// the delay search n = 32,768. One instance per thread.
//
//   CisteniZvuku::FFT fft(2048);
//   fft.dopredu(x, re, im);  fft.zpet(re, im, y);

#include "platform/dsp/RealneFft.h"

namespace tyrka::CisteniZvuku {

using FFT = dsp::RealneFft;

}  // namespace tyrka::CisteniZvuku
