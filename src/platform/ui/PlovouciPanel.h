#pragma once
// Floating panels: frameless windows that stay above the others and never take the keyboard
// focus from the application the user works in (recording bar, bubbles, notices).

class QWidget;

namespace tyrka::ui {

// Makes the widget a frameless always-on-top tool window that does not accept focus, is shown without
// being activated, has no task-bar or pager entry and, on X11, appears on every virtual desktop. Call before
// showing it (changing window flags hides a shown window). Main thread only.
void nastavPlovouciPanel(QWidget& widget);

// The same window properties for a panel that must also let every mouse event pass through it (the hover
// bubble: it may lie over the buttons it describes).
void nastavPruchoziPanel(QWidget& widget);

// Whether a compositing manager draws the screen now, so that translucent parts of a window show what lies
// under them (X11: the selection _NET_WM_CM_S<screen> has an owner). Without one, a translucent pixel shows
// whatever the window's buffer last held: floating panels then draw opaque inside their shape. Off X11 (the
// off-screen platform of the picture tests) true. Main thread only; one round trip to the X server.
bool kompozitorBezi();

}  // namespace tyrka::ui
