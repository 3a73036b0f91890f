#include "platform/capture/Kurzor.h"

#include "platform/capture/X11Spojeni.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <algorithm>
#include <stdexcept>

namespace tyrka::capture {

void vykresliKurzor(uint8_t* obraz, int sirka, int vyska, int radekBajtu, const ObrazKurzoru& kurzor, int x, int y) {
  if (kurzor.pixely.size() < size_t(kurzor.sirka) * size_t(kurzor.vyska)) return;
  const int x0 = x - kurzor.horkyX;
  const int y0 = y - kurzor.horkyY;
  const int zacX = std::max(0, -x0), konX = std::min(kurzor.sirka, sirka - x0);
  const int zacY = std::max(0, -y0), konY = std::min(kurzor.vyska, vyska - y0);
  for (int ky = zacY; ky < konY; ++ky) {
    const uint32_t* zdroj = kurzor.pixely.data() + size_t(ky) * kurzor.sirka;
    auto* cil = reinterpret_cast<uint32_t*>(obraz + size_t(y0 + ky) * radekBajtu) + x0;
    for (int kx = zacX; kx < konX; ++kx) {
      const uint32_t s = zdroj[kx];
      const uint32_t a = s >> 24;
      if (a == 0) continue;
      if (a == 255) {
        cil[kx] = s;
        continue;
      }
      const uint32_t d = cil[kx];
      uint32_t vysledek = 0xFF000000u;
      for (int posun = 0; posun < 24; posun += 8) {
        const uint32_t sc = (s >> posun) & 0xFF;
        const uint32_t dc = (d >> posun) & 0xFF;
        const uint32_t c = std::min<uint32_t>(255, sc + (dc * (255 - a) + 127) / 255);
        vysledek |= c << posun;
      }
      cil[kx] = vysledek;
    }
  }
}

X11Kurzor::X11Kurzor(X11Spojeni& spojeni) : spojeni_(spojeni) {
  Display* dpy = spojeni_.dpy();
  int chyby = 0;
  if (!XFixesQueryExtension(dpy, &zakladUdalosti_, &chyby))
    throw std::runtime_error("X11: server nemá rozšíření XFIXES, ukazatel myši nelze kreslit");
  int hlavni = 0, vedlejsi = 0;
  XFixesQueryVersion(dpy, &hlavni, &vedlejsi);
  XFixesSelectCursorInput(dpy, spojeni_.koren(), XFixesDisplayCursorNotifyMask);
}

bool X11Kurzor::udalost(const _XEvent& udalost) {
  if (udalost.type != zakladUdalosti_ + XFixesCursorNotify) return false;
  zastaraly_ = true;
  return true;
}

bool X11Kurzor::poloha(int& x, int& y) {
  Window koren = 0, dite = 0;
  int wx = 0, wy = 0;
  unsigned int maska = 0;
  Bool naObrazovce = False;
  auto chyba = spojeni_.zachytBezCekani([&] {
    naObrazovce = XQueryPointer(spojeni_.dpy(), spojeni_.koren(), &koren, &dite, &x, &y, &wx, &wy, &maska);
  });
  return !chyba && naObrazovce;
}

const ObrazKurzoru& X11Kurzor::obraz() {
  if (!zastaraly_) return obraz_;
  zastaraly_ = false;
  XFixesCursorImage* o = nullptr;
  spojeni_.zachytBezCekani([&] { o = XFixesGetCursorImage(spojeni_.dpy()); });
  obraz_ = {};
  if (!o) return obraz_;
  obraz_.sirka = o->width;
  obraz_.vyska = o->height;
  obraz_.horkyX = o->xhot;
  obraz_.horkyY = o->yhot;
  const size_t n = size_t(o->width) * o->height;
  obraz_.pixely.resize(n);
  // Xlib hands the 32-bit pixels over in longs.
  for (size_t i = 0; i < n; ++i) obraz_.pixely[i] = uint32_t(o->pixels[i]);
  XFree(o);
  return obraz_;
}

}  // namespace tyrka::capture
