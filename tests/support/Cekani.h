#pragma once
// Waiting for a condition in tests without fixed sleeps.

#include <chrono>
#include <functional>

namespace tyrka::test {

// Polls the condition every few milliseconds until it holds or the limit passes. Returns whether it held.
// The default is generous: on a busy two-core machine a background scan or a hop to the main thread can take
// seconds, and a condition that holds ends the wait at once.
bool pockejNa(const std::function<bool()>& podminka, std::chrono::milliseconds limit = std::chrono::seconds(30));

// Waits until everything posted to the main thread before the call has run (the main thread runs its work in
// order): a test that shows no further event was posted looks after this, not after a pause. Returns whether
// the main thread got there within the limit.
bool dobehniHlavniVlakno(std::chrono::milliseconds limit = std::chrono::seconds(30));

}  // namespace tyrka::test
