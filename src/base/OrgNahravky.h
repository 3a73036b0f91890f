#pragma once
// The organisation side file of a recording: which organisation a meeting or a screen video belongs to.
// A meeting folder keeps it as "org.txt" inside; a movie (or an address where nothing exists yet) as its
// full file name with ".org" appended. It holds the bare id in UTF-8; an empty file means "no
// organisation", a missing one "not known". No state of its own; any thread.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tyrka::net {
struct Pozadavek;
}

namespace tyrka {

class OrgNahravky final {
 public:
  OrgNahravky() = delete;

  // Where the side file of `nahravka` lies: "org.txt" inside an existing folder, else the full name + ".org".
  static std::filesystem::path soubor(const std::filesystem::path& nahravka);

  // Writes the id (empty text when there is none) atomically. A failure to write is ignored.
  static void zapamatuj(const std::filesystem::path& nahravka, const std::optional<std::string>& org);

  // The side file's content trimmed of white space at both ends; nothing when it is missing, unreadable
  // or not valid UTF-8 (an empty file gives empty text).
  static std::optional<std::string> org(const std::filesystem::path& nahravka);

  // The organisation stored for a screen video by its id: the side file of koren()/"videa"/<id>.mov, then of
  // <id>.mp4, the first that can be read; when neither can and the id holds ".cast", the answer for the part
  // before the first ".cast"; otherwise nothing.
  static std::optional<std::string> video(std::string_view id);

  // Adds the organisation header "x-uxo-org" to a request: a non-empty `org` is sent as it is, an empty one
  // adds nothing, and without one the active organisation is sent when there is one. An id that does not
  // match AktivniOrg::jePlatneId is never sent (nothing is added then), so a side file or a setting can
  // never add header lines.
  static void pridej(net::Pozadavek& pozadavek, const std::optional<std::string>& org);

  // The organisation under which the service filed a recording: the string under "id" of the object under
  // "org" of a JSON answer, when it matches AktivniOrg::jePlatneId; nothing otherwise (also for a body
  // that is not JSON). Never fails.
  static std::optional<std::string> zOdpovedi(std::string_view telo);
};

}  // namespace tyrka
