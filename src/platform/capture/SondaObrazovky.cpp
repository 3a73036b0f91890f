#include "platform/capture/SondaObrazovky.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdexcept>

#include "platform/capture/X11Spojeni.h"

namespace tyrka::capture {

bool obrazovkaDostupna(const std::string& displej) {
  try {
    X11Spojeni x(displej);
    XImage* obraz = nullptr;
    const auto chyba = x.zachytBezCekani(
        [&] { obraz = XGetImage(x.dpy(), x.koren(), 0, 0, 1, 1, AllPlanes, ZPixmap); });
    const bool ok = obraz && !chyba && !x.ztraceno();
    if (obraz) XDestroyImage(obraz);
    return ok;
  } catch (const std::runtime_error&) {
    return false;
  }
}

}  // namespace tyrka::capture
