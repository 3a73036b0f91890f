/*
 * Turns a QWidget into a floating window that refuses focus, and tells whether the screen is
 * composited. Both panel setups go through nastavVsechnyPlochy, which writes X11 properties
 * straight onto the native window after the Qt flags are set. The X11 parts borrow Qt's own
 * display connection; without one the panels keep just their Qt flags and the compositor check
 * answers true.
 */
#include "platform/ui/PlovouciPanel.h"

#include <QGuiApplication>
#include <QWidget>

#include <string>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace tyrka::ui {

namespace {

// EWMH hints Qt has no flag for, set on the still unmapped window (Qt keeps states it does not manage when it
// maps the window): every desktop, no task-bar and no pager entry.
void nastavVsechnyPlochy(QWidget& widget) {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !x11->display()) return;
  Display* d = x11->display();
  const Window okno = static_cast<Window>(widget.winId());
  // Xlib reads format 32 data as an array of longs, 64 bits each on 64-bit Linux, so a uint32_t
  // here would be read past its end.
  const unsigned long vsechny = 0xFFFFFFFFul;
  XChangeProperty(d, okno, XInternAtom(d, "_NET_WM_DESKTOP", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&vsechny), 1);
  const Atom stavy[] = {XInternAtom(d, "_NET_WM_STATE_STICKY", False), XInternAtom(d, "_NET_WM_STATE_SKIP_TASKBAR", False),
                        XInternAtom(d, "_NET_WM_STATE_SKIP_PAGER", False), XInternAtom(d, "_NET_WM_STATE_ABOVE", False)};
  XChangeProperty(d, okno, XInternAtom(d, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(stavy), 4);
  XFlush(d);
}

}  // namespace

void nastavPlovouciPanel(QWidget& widget) {
  widget.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                        Qt::WindowDoesNotAcceptFocus);
  widget.setAttribute(Qt::WA_ShowWithoutActivating);
  widget.setAttribute(Qt::WA_X11DoNotAcceptFocus);
  nastavVsechnyPlochy(widget);
}

void nastavPruchoziPanel(QWidget& widget) {
  nastavPlovouciPanel(widget);
  widget.setWindowFlag(Qt::WindowTransparentForInput, true);
  // Changing a window flag can make Qt replace the native window, so the properties from the first
  // call are written again on the current one.
  nastavVsechnyPlochy(widget);
}

bool kompozitorBezi() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !x11->display()) return true;
  Display* d = x11->display();
  const std::string vyber = "_NET_WM_CM_S" + std::to_string(DefaultScreen(d));
  return XGetSelectionOwner(d, XInternAtom(d, vyber.c_str(), False)) != None;
}

}  // namespace tyrka::ui
