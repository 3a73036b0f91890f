#pragma once
// The computer's name as its user knows it, for texts the service shows people ("User-Agent" of the
// account requests).

#include <optional>
#include <string>
#include <string_view>

namespace tyrka::sys {

// The pretty name from the machine information file ("/etc/machine-info", PRETTY_HOSTNAME), else the host
// name; nothing when neither gives one. Control characters are dropped, so the name can travel in a header;
// a name that is not UTF-8 counts as none. Any thread; reads a small file.
std::optional<std::string> nazevPocitace();

// The same choice from a machine information text and a host name as given (tests).
std::optional<std::string> nazevPocitaceZ(std::optional<std::string_view> informace,
                                          std::optional<std::string_view> hostitel);

// The value of a key of an environment-style file ("KEY=value", quoted "…" or '…', backslash escapes,
// "#" and ";" comment lines); nothing when the key is absent. The last assignment wins. Any thread.
std::optional<std::string> hodnotaZPromennych(std::string_view text, std::string_view klic);

}  // namespace tyrka::sys
