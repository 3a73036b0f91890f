#pragma once
// Putting dictated text into the focused application: the text goes to the clipboard and a Ctrl+V keystroke
// is sent (XTest); 0.6 s later the previous plain-text clipboard is put back, unless the text is to stay or
// the keystroke could not be sent. Main thread only.

#include <functional>
#include <string>

namespace tyrka {

// Pastes the text into the focused window. With `nechatVeSchrance` (or when the clipboard held no plain
// text) the text stays on the clipboard. When Ctrl+V cannot be sent the text stays too, so it is not lost,
// and the answer is false. `posli` sends the keystroke; default: XTest.
bool vlozText(const std::string& text, bool nechatVeSchrance, const std::function<bool()>& posli = {});

// Whether the focused element takes text. For this program's own windows the focused widget must accept
// text input; for other applications the desktop's accessibility service (AT-SPI) is asked for an editable
// focused element. Without that service the answer is no, so the text is pasted and also left on the
// clipboard. Blocks for at most 0.4 s.
bool jeKamPsat();

// Replaces the clipboard's contents with plain text.
void doSchranky(const std::string& text);

inline constexpr int kObnoveniSchranky_ms = 600;

}  // namespace tyrka
