#pragma once
// The mouse pointer drawn into captured pictures: its image from the X server and the blending.

struct _XDisplay;
union _XEvent;

#include <cstdint>
#include <vector>

namespace tyrka::capture {

class X11Spojeni;

// A pointer image: premultiplied ARGB, one 32-bit value per pixel (alpha in the top byte), row by row.
struct ObrazKurzoru {
  int sirka = 0;
  int vyska = 0;
  int horkyX = 0;  // the hot spot: the pixel that sits at the pointer position
  int horkyY = 0;
  std::vector<uint32_t> pixely;
};

// Blends the pointer over a BGRA picture with its hot spot at (x, y) in picture coordinates; the parts
// that fall outside the picture are left out. The picture stays opaque.
void vykresliKurzor(uint8_t* obraz, int sirka, int vyska, int radekBajtu, const ObrazKurzoru& kurzor, int x, int y);

// Follows the pointer of one connection: its position and, through XFixes, its current image (fetched
// again only after the server says that it changed). Owner thread of the connection only.
class X11Kurzor final {
 public:
  // Throws std::runtime_error when the server has no XFixes.
  explicit X11Kurzor(X11Spojeni& spojeni);
  X11Kurzor(const X11Kurzor&) = delete;
  X11Kurzor& operator=(const X11Kurzor&) = delete;

  // Takes note of an event read from the connection; true when it was a pointer-image change.
  bool udalost(const _XEvent& udalost);
  // Pointer position in root coordinates; false when the pointer is on another screen.
  bool poloha(int& x, int& y);
  // The current image (empty when the server gives none).
  const ObrazKurzoru& obraz();

 private:
  X11Spojeni& spojeni_;
  int zakladUdalosti_ = 0;
  bool zastaraly_ = true;
  ObrazKurzoru obraz_;
};

}  // namespace tyrka::capture
