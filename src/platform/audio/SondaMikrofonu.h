#pragma once
// Whether this program may record from the microphone: a short record stream on the default input of the
// sound server reaches its ready state. A missing server, a refused connection, no input or a policy that
// refuses the stream all give false. Nothing is read from the stream.

#include <chrono>

namespace tyrka::audio {

// Blocks up to `limit`. Any thread.
bool mikrofonDostupny(std::chrono::milliseconds limit = std::chrono::milliseconds(1500));

}  // namespace tyrka::audio
