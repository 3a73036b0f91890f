#include "base/KliceNahravky.h"

namespace tyrka {

std::vector<std::string> kliceNahravky(bool video, const std::filesystem::path& nahravka) {
  if (!video) return {"nahravka/" + nahravka.filename().string()};
  const std::string jmeno = nahravka.stem().string();
  return {"video/" + jmeno, "nahravka/video-" + jmeno};
}

}  // namespace tyrka
