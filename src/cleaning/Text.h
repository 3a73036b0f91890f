#pragma once
// printf-style texts of the cleaning's reports, always with a decimal point whatever the user's locale
// ("hlasitost před srovnáním -23.4 LUFS"), so a report reads the same everywhere it is stored or sent.

#include <string>

namespace tyrka::CisteniZvuku {

// snprintf with the "C" numeric conventions. Any thread.
std::string text(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace tyrka::CisteniZvuku
