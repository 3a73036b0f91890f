#pragma once
// Whether the desktop lets this program see the dictation key and type into other applications: the X
// display offers XTEST (synthetic keys) and XInput 2 (the raw key stream), and the accessibility service
// answers (the focused text field). Together they stand for the accessibility permission.

#include <string>

namespace tyrka::input {

// The display (DISPLAY, or the given one) has XTEST and XInput 2.0 or later. One round trip. Any thread.
bool klavesyDispleje(const std::string& displej = {});

// klavesyDispleje() and registrAtspiOdpovida() (FokusAtspi.h). Blocks up to about half a second. Any thread.
bool zpristupneniDostupne();

}  // namespace tyrka::input
