#pragma once
// "mov.json" of a meeting folder: the small record of the meeting movie's state that the recorder writes at
// the stop and the uploader completes.

#include <filesystem>

#include <nlohmann/json.hpp>

namespace tyrka {

class MovSchuzky final {
 public:
  MovSchuzky() = delete;
  // Merges `klice` into the folder's "mov.json" (one locked read-modify-write, written atomically); keys
  // not given stay as they were; a missing or damaged file counts as an empty object. A failure to write
  // is logged and otherwise ignored. Any thread; blocks.
  static void zapis(const std::filesystem::path& slozka, const nlohmann::json& klice);
};

}  // namespace tyrka
