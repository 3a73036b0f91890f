#pragma once
// The dictation's one delayed hop to the main thread (the Qt event loop): the default of every `pozdeji`
// seam. Any thread; needs the Qt application.

#include <functional>

namespace tyrka {

void pozdejiNaHlavnim(double sekund, std::function<void()> prace);

}  // namespace tyrka
