#pragma once
// Earlier releases were installed under other bundle names. Started from a bundle with such a name, the
// program gives it the current name "Uxo Týrka.app" (keeping the newer of two when one with the current name
// already exists beside it, the other one going to the desktop's Trash): the swap helper does it after the
// program has quit and starts the surviving bundle. At most one attempt an hour ("prejmenovaniPokus").

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tyrka {

namespace klic {
inline constexpr std::string_view prejmenovaniPokus = "prejmenovaniPokus";  // Double, seconds since 1970
}

class Prejmenovani final {
 public:
  Prejmenovani() = delete;

  struct Okoli {
    std::filesystem::path balicek;          // the running bundle
    std::vector<std::string> argumenty;     // the command line (without the program)
    std::int64_t vlastniVerze = 0;
    std::chrono::system_clock::time_point ted;
    // Starts the helper that renames after this process ends; false when it did not start.
    std::function<bool(const std::filesystem::path& stara, const std::string& akce)> spustPrejmenovani;
  };

  // The real neighbours for the running program.
  static Okoli skutecne(std::vector<std::string> argumenty);

  // Main thread, first step of the launch. True when the helper runs and the application must quit now.
  static bool zkus(const Okoli& o);
};

}  // namespace tyrka
