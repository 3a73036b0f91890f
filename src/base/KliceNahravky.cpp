#include "base/KliceNahravky.h"

namespace tyrka {

std::vector<std::string> kliceNahravky(bool video, const std::filesystem::path& nahravka) {
  // A folder named with a trailing slash names the same folder.
  const auto cesta = nahravka.has_filename() ? nahravka : nahravka.parent_path();
  if (!video) return {"nahravka/" + cesta.filename().string()};
  const std::string jmeno = cesta.stem().string();
  return {"video/" + jmeno, "nahravka/video-" + jmeno};
}

}  // namespace tyrka
