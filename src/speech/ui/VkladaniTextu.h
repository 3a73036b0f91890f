#pragma once
// Putting dictated text into the focused application: the text goes to the clipboard and a Ctrl+V keystroke
// is sent (XTest); 0.6 s later the previous plain-text clipboard is put back, unless the text is to stay.
// Main thread only.

#include <string>

namespace tyrka {

// Pastes the text into the focused window. With `nechatVeSchrance` (or when the clipboard held no plain
// text) the text stays on the clipboard.
void vlozText(const std::string& text, bool nechatVeSchrance);

// Whether the focused element takes text. Known only for this program's own windows (the focused widget
// accepts text input); the desktop's accessibility service is not asked, so for other applications the
// answer is no and the text is pasted and also left on the clipboard.
bool jeKamPsat();

// Replaces the clipboard's contents with plain text.
void doSchranky(const std::string& text);

inline constexpr int kObnoveniSchranky_ms = 600;

}  // namespace tyrka
