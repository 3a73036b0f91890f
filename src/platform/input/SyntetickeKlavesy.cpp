/*
 * Translates a list of key strokes into key codes and plays them through XTest on a connection
 * opened for that one call. `posliVlozeni()` is a fixed sequence passed to `posliStisky()`.
 */
#include "platform/input/SyntetickeKlavesy.h"

#include "platform/capture/X11Spojeni.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <memory>
#include <vector>

namespace tyrka::input {

namespace {

KeySym symbol(Klaves k) {
  switch (k) {
    case Klaves::levyAlt: return XK_Alt_L;
    case Klaves::levyCtrl: return XK_Control_L;
    case Klaves::v: return XK_v;
  }
  return NoSymbol;
}

}  // namespace

bool posliStisky(std::initializer_list<Stisk> stisky) {
  std::unique_ptr<capture::X11Spojeni> spojeni;
  try {
    spojeni = std::make_unique<capture::X11Spojeni>();
  } catch (const std::exception&) {
    return false;
  }
  Display* d = spojeni->dpy();
  int udalost = 0, chyba = 0, hlavni = 0, vedlejsi = 0;
  if (!XTestQueryExtension(d, &udalost, &chyba, &hlavni, &vedlejsi)) return false;
  // All keys are resolved before the first is sent, so a missing code sends nothing instead of
  // leaving, say, Ctrl pressed.
  std::vector<std::pair<KeyCode, bool>> kody;
  for (const auto& s : stisky) {
    const KeyCode kod = XKeysymToKeycode(d, symbol(s.klaves));
    if (kod == 0) return false;
    kody.emplace_back(kod, s.dole);
  }
  for (const auto& [kod, dole] : kody) XTestFakeKeyEvent(d, kod, dole ? True : False, CurrentTime);
  // The events are only buffered until here; this waits for the server to process them before the
  // connection closes.
  XSync(d, False);
  return !spojeni->ztraceno();
}

bool posliVlozeni() {
  return posliStisky({{Klaves::levyCtrl, true}, {Klaves::v, true}, {Klaves::v, false}, {Klaves::levyCtrl, false}});
}

}  // namespace tyrka::input
