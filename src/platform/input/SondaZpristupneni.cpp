/*
 * Probes the display over a short-lived connection and combines the result with the accessibility
 * registry's answer.
 */
#include "platform/input/SondaZpristupneni.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <stdexcept>

#include "platform/capture/X11Spojeni.h"
#include "platform/input/FokusAtspi.h"

namespace tyrka::input {

bool klavesyDispleje(const std::string& displej) {
  try {
    capture::X11Spojeni x(displej);
    int op = 0, udalost = 0, chyba = 0;
    if (!XQueryExtension(x.dpy(), "XTEST", &op, &udalost, &chyba)) return false;
    if (!XQueryExtension(x.dpy(), "XInputExtension", &op, &udalost, &chyba)) return false;
    // In: the version this client supports. Out: the one the server offers, hence the check of
    // `hlavni` afterwards.
    int hlavni = 2, vedlejsi = 0;
    return XIQueryVersion(x.dpy(), &hlavni, &vedlejsi) == Success && hlavni >= 2 && !x.ztraceno();
  } catch (const std::runtime_error&) {
    return false;
  }
}

// The accessibility query, which may block, is skipped when the display fails the test.
bool zpristupneniDostupne() { return klavesyDispleje() && registrAtspiOdpovida(); }

}  // namespace tyrka::input
