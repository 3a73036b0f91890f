#pragma once
// Synthetic keystrokes on the X11 desktop (XTest): they reach the focused window as if typed.

#include <initializer_list>

namespace tyrka::input {

enum class Klaves { levyAlt, levyCtrl, v };

struct Stisk {
  Klaves klaves;
  bool dole;
};

// Sends the presses and releases in order and waits until the display has taken them. False without a
// display, without XTest or without a key code for one of the keys. Any thread (own display connection).
bool posliStisky(std::initializer_list<Stisk> stisky);

// Ctrl+V: the paste keystroke.
bool posliVlozeni();

}  // namespace tyrka::input
