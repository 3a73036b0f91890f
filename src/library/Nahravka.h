#pragma once
// One local recording as the library sees it: a meeting folder under "schuzky" or a screen-video movie under
// "videa" of the recordings root (or a video known only by its share link). A plain value built by the
// library scan (KnihovnaData); two records are equal only when every field is. Its computed texts read the
// disk again on every call, on the calling thread.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <QUrl>

#include "base/StavCisteni.h"

namespace tyrka {

struct Nahravka {
  enum class Druh { schuzka, video };

  // A recording's date in whole seconds. The distant past (1 January of the year 1, UTC) stands for a date
  // that cannot be told; it lies outside what a std::chrono::system_clock::time_point holds, so convert
  // only a date for which maDatum() holds.
  using Datum = std::chrono::sys_seconds;
  static constexpr Datum kDalekaMinulost =
      std::chrono::sys_days{std::chrono::year{1} / std::chrono::January / 1};

  std::filesystem::path id;                 // the meeting folder or the movie (for a link-only video, where it was)
  Druh druh = Druh::schuzka;
  Datum datum = kDalekaMinulost;            // the recording's start
  std::optional<std::int64_t> delka;        // whole seconds
  std::optional<QUrl> audio;                // what the player plays: a local file, or a link-only video's address
  std::optional<std::filesystem::path> vaultSoubor;  // the final transcript (Markdown), wherever it lies
  bool bezReci = false;                     // found to hold no speech
  bool rozpracovana = false;                // still being written
  bool soukroma = false;                    // a private meeting that is not on the service
  bool uklizeno = false;                    // the media are no longer on this computer
  std::optional<std::int64_t> uklizenoPoDnech;  // the age in days after which the cleanup removed them
  std::optional<std::filesystem::path> zvuk;    // a video's finished levelled audio side file
  std::optional<std::filesystem::path> zivyPrepis;  // the live transcript, only when there is no final one
  std::optional<StavCisteni> cisteni;       // the cleaning state to show

  bool operator==(const Nahravka&) const = default;

  bool jeVideo() const { return druh == Druh::video; }
  bool maDatum() const { return datum != kDalekaMinulost; }

  // The transcript on show is the live one: no final transcript, a live one.
  bool jeZivy() const;
  // The title: the title file (a video's side file "nazev", a meeting's "nazev.txt") trimmed when not empty;
  // else the first "# " line of the final transcript; else "Video" or "Schůzka".
  std::string nadpis() const;
  // nadpis() without a trailing " (yyyy-mm-dd)".
  std::string zobrazenyNadpis() const;
  // The status line of the list: "Nahrává se", "" (a video still being processed), "Bez řeči",
  // "Čeká na přepis" or "Přepsáno".
  std::string stav() const;
  // The text of the transcript file on show (the final one, else the live one); nothing when there is none or
  // it is not UTF-8.
  std::optional<std::string> textPrepisu() const;
  // The transcript: what follows the first "## Přepis" (searched from the first "## Shrnutí" on), trimmed.
  std::optional<std::string> prepis() const;
  // The summary: between the first "## Shrnutí" and the next "## Přepis", trimmed; nothing when empty.
  std::optional<std::string> shrnuti() const;

  // The same cuts of a given Markdown text.
  static std::optional<std::string> prepisZTextu(const std::string& text);
  static std::optional<std::string> shrnutiZTextu(const std::string& text);
  // A title without a trailing blank and bracketed date "(dddd-dd-dd)".
  static std::string bezDataNaKonci(const std::string& nadpis);
};

}  // namespace tyrka
