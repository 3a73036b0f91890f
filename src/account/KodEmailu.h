#pragma once
// The rule of a code the service e-mails (the sign-in code, the account deletion's code): what the field keeps of
// what was typed or pasted.

#include <string>

namespace tyrka {

// The first six digits of `text` (digits of any script count), everything else dropped. Any thread.
std::string cisliceKodu(const std::string& text);

}  // namespace tyrka
