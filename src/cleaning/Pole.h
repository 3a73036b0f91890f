#pragma once
// Fixed-length, zero-filled raw buffers of the heavy loops: one aligned allocation that never grows,
// unchecked access through `p`. A length of 0 or 1 still allocates one element.
//
//   CisteniZvuku::Pole okno(2048);     // floats
//   CisteniZvuku::PoleD r(78 * 1025);  // doubles
//   okno.p[i] = ...;

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace tyrka::CisteniZvuku {

template <class T>
class PoleT final {
 public:
  explicit PoleT(std::ptrdiff_t pocet) : n(pocet) {
    const size_t prvku = pocet > 1 ? static_cast<size_t>(pocet) : 1;
    const size_t bajtu = (prvku * sizeof(T) + 63) / 64 * 64;  // aligned_alloc wants a multiple of the alignment
    p = static_cast<T*>(std::aligned_alloc(64, bajtu));
    if (!p) throw std::bad_alloc();
    std::memset(p, 0, bajtu);
  }
  ~PoleT() { std::free(p); }
  PoleT(const PoleT&) = delete;
  PoleT& operator=(const PoleT&) = delete;

  T& operator[](std::ptrdiff_t i) { return p[i]; }
  const T& operator[](std::ptrdiff_t i) const { return p[i]; }

  T* p = nullptr;
  const std::ptrdiff_t n;
};

using Pole = PoleT<float>;
using PoleD = PoleT<double>;

}  // namespace tyrka::CisteniZvuku
