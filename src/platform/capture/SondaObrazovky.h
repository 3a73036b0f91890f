#pragma once
// Whether this program may read the screen: a 1 × 1 picture of the root window of the display (DISPLAY, or
// the given one) can be taken. No display, a lost connection or a server that refuses the request give false.

#include <string>

namespace tyrka::capture {

// Blocks for one round trip to the X server. Any thread.
bool obrazovkaDostupna(const std::string& displej = {});

}  // namespace tyrka::capture
