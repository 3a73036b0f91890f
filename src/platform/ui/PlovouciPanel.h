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

}  // namespace tyrka::ui
