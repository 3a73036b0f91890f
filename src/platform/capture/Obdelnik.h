#pragma once
// A rectangle in X root-window coordinates (pixels, y grows downwards).

namespace tyrka::capture {

struct Obdelnik {
  int x = 0;
  int y = 0;
  int sirka = 0;
  int vyska = 0;

  bool prazdny() const { return sirka <= 0 || vyska <= 0; }
  bool operator==(const Obdelnik&) const = default;
};

// The common part of two rectangles; empty when they do not meet.
inline Obdelnik prunik(const Obdelnik& a, const Obdelnik& b) {
  const int x0 = a.x > b.x ? a.x : b.x;
  const int y0 = a.y > b.y ? a.y : b.y;
  const int x1 = (a.x + a.sirka) < (b.x + b.sirka) ? (a.x + a.sirka) : (b.x + b.sirka);
  const int y1 = (a.y + a.vyska) < (b.y + b.vyska) ? (a.y + a.vyska) : (b.y + b.vyska);
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

// Video encoders want even sizes: drops the last column and row of an odd size.
inline int sude(int n) { return n & ~1; }

}  // namespace tyrka::capture
