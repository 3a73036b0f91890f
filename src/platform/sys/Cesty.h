#pragma once
// Well-known folders of the current user.

#include <filesystem>
#include <string_view>

namespace tyrka::sys {

// The user's home folder: $HOME when set and absolute, else the password database entry. Any thread.
std::filesystem::path domovskaSlozka();

// The program's folder `podslozka` in the user's cache folder ($XDG_CACHE_HOME when absolute, else ~/.cache):
// "<cache>/zrm-tyrka/<podslozka>", made when missing (the cache folder itself too), the program's two folders
// 0700. Throws std::runtime_error naming the folder and the reason when it cannot be made. Any thread.
std::filesystem::path slozkaMezipameti(std::string_view podslozka);

// This program's executable file (/proc/self/exe, links resolved); empty when it cannot be read. Any thread.
std::filesystem::path vlastniProgram();

}  // namespace tyrka::sys
