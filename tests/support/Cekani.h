#pragma once
// Waiting for a condition in tests without fixed sleeps.

#include <chrono>
#include <functional>

namespace tyrka::test {

// Polls the condition every few milliseconds until it holds or the limit passes. Returns whether it held.
bool pockejNa(const std::function<bool()>& podminka, std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace tyrka::test
