#pragma once
// Small files in tests: writing one whole (its folders made first) and reading one back. Test thread.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace tyrka::test {

// Writes `obsah` as the whole file, creating missing folders.
inline void zapisSoubor(const std::filesystem::path& soubor, std::string_view obsah) {
  std::filesystem::create_directories(soubor.parent_path());
  std::ofstream(soubor, std::ios::binary) << obsah;
}

// The file's bytes; empty when it cannot be read.
inline std::string prectiSoubor(const std::filesystem::path& soubor) {
  std::ifstream vstup(soubor, std::ios::binary);
  std::ostringstream s;
  s << vstup.rdbuf();
  return s.str();
}

}  // namespace tyrka::test
