#pragma once
// The screen edge the bar is docked to; stored under "hrana" by its raw value.

#include <optional>
#include <string_view>

namespace tyrka {

enum class Hrana { vlevo, vpravo, nahore, dole };

// "vlevo", "vpravo", "nahore", "dole".
std::string_view surovaHodnota(Hrana hrana);
std::optional<Hrana> hranaZ(std::string_view text);

}  // namespace tyrka
