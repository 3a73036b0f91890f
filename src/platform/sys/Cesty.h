#pragma once
// Well-known folders of the current user.

#include <filesystem>

namespace tyrka::sys {

// The user's home folder: $HOME when set and absolute, else the password database entry. Any thread.
std::filesystem::path domovskaSlozka();

}  // namespace tyrka::sys
