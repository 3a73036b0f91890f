#pragma once
// One recording as it travels from the recorder's start to the upload: where it lies, what kind it is, its id
// on the service and the organisation it was recorded for. The recorder makes it when the recording starts and
// hands it on at the stop, so no one downstream has to find the recording again by listing the recordings root
// or rebuild its organisation from an address. A plain value: copy it freely, any thread.

#include <filesystem>
#include <optional>
#include <string>

namespace tyrka {

enum class DruhNahravky { schuzka, video };

struct ZaznamNahravky {
  // The meeting's folder ("…/schuzky/<id>"), or the movie of a screen video ("…/videa/<id>.mov").
  std::filesystem::path cesta;
  DruhNahravky druh = DruhNahravky::schuzka;
  // The id on the service: the meeting folder's name, the movie's name without its extension.
  std::string id;
  // The organisation as its side file was written at the start: an id, empty text for "none"; nothing when
  // it is not known (a recording a crash left without its side file).
  std::optional<std::string> org;

  // The value of a meeting folder that exists already (one a crash left): its id from the name, its
  // organisation from its side file. Reads one small file; any thread.
  static ZaznamNahravky schuzky(const std::filesystem::path& slozka);
  // The same for a screen video's movie.
  static ZaznamNahravky videa(const std::filesystem::path& film);

  bool operator==(const ZaznamNahravky&) const = default;
};

}  // namespace tyrka
