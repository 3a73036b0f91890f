#pragma once
// Floating panels: frameless windows that stay above the others and never take the keyboard
// focus from the application the user works in (recording bar, bubbles, notices).

class QWidget;

namespace tyrka::ui {

// Makes the widget a frameless always-on-top tool window that does not accept focus and is
// shown without being activated. Call before showing it (changing window flags hides a shown
// window). Main thread only.
void nastavPlovouciPanel(QWidget& widget);

}  // namespace tyrka::ui
