#pragma once
// The one hop to the main thread (the Qt event loop).

#include <functional>

namespace tyrka::sys {

// Runs work later on the main thread, in the order of the calls. Any thread.
// Without a Qt application (headless modes, unit tests) the work runs on one serial
// fallback queue, so its ordering and "never inline" promises still hold.
void naHlavnimVlakne(std::function<void()> prace);

// True on the thread that runs the Qt application (or the fallback queue). Any thread.
bool jsemNaHlavnimVlakne();

}  // namespace tyrka::sys
