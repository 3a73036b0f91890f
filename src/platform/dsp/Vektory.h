#pragma once
// Vector routines of the signal processing: plain loops over contiguous floats that the compiler turns
// into SIMD code. Pure functions; any thread.

#include <cstddef>

namespace tyrka::dsp {

// Largest magnitude of n samples (0 for n = 0).
float maxMagnituda(const float* x, std::ptrdiff_t n);

// Sum of the squares of n samples, accumulated in single precision (0 for n = 0).
float sumaCtvercu(const float* x, std::ptrdiff_t n);

// Σ x[i]·y[i] over n samples, accumulated in single precision (0 for n = 0).
float skalarniSoucin(const float* x, const float* y, std::ptrdiff_t n);

// x[i] *= g for n samples.
void vynasob(float* x, std::ptrdiff_t n, float g);

}  // namespace tyrka::dsp
