#pragma once
// The QCoreApplication of the sys tests that need a real main thread with an event loop.

#include <chrono>
#include <functional>

namespace tyrka::test {

// Processes the main thread's events until the condition holds or the limit passes. Main thread only.
bool zpracujDokud(const std::function<bool()>& podminka, std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace tyrka::test
