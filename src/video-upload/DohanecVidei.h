#pragma once
// Screen videos that never received their share link are finished later without the user's help. A video
// whose upload began carries an empty marker "<full file name>.odeslat" beside it until its link is stored;
// the catch-up finishes the marked videos of the last 7 days one after another.

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "video-upload/KusyVidea.h"

namespace tyrka {

class DohanecVidei final {
 public:
  DohanecVidei() = delete;

  static constexpr std::chrono::seconds kVekovyLimit{604'800};  // 7 days

  // A run's neighbours and seams, given by the wing that starts it (tests pass their own).
  struct Zavislosti {
    // The finish's summary question (KusyVidea::dokonci).
    KusyVidea::ShrnutiPripraveno shrnutiPripraveno;
    // The finish's timing and fault seams, its waits included. Its organisation, when set, goes with every
    // video; else each video takes the one its value carries (ZaznamNahravky::videa: its side file).
    KusyVidea::Zavislosti kusy;
    // The clock of the run's age limit. Empty: the system clock.
    std::function<std::chrono::system_clock::time_point()> hodiny;
  };

  // Creates the empty marker beside the movie unless it already has a stored link. Failures are ignored.
  // Any thread.
  static void oznac(const std::filesystem::path& video);

  // The ".mov" and ".mp4" movies in koren/"videa" that wait for their link (marker and movie present, no link) and were
  // recorded less than 7 days before `ted` (the time in the file name "yyyy-MM-dd_HH-mm-ss", local time,
  // else the file's modification time), sorted by path. Deletes markers whose movie is gone or already has
  // a link; leaves the markers of older videos. Any thread.
  static std::vector<std::filesystem::path> cekajici(const std::filesystem::path& koren,
                                                     std::chrono::system_clock::time_point ted);

  // Finishes each waiting video not in `preskoc` (normalised absolute paths) with KusyVidea::dokonci and
  // stores its link; returns how many received a link. One run at a time: a call during a run returns 0.
  // A video whose share action started after the run began is left to that share. `shrnutiPripraveno` is
  // the finish's summary question (KusyVidea::dokonci), `kusy` its timing and fault seams; every request goes to
  // the service at `adresa` with `token`. Blocking; never throws.
  static int dohon(const std::filesystem::path& koren, const std::string& adresa, const std::string& token,
                   const std::set<std::string>& preskoc, std::stop_token stop, const Zavislosti& z);
  // The same with the system clock.
  static int dohon(const std::filesystem::path& koren, const std::string& adresa, const std::string& token,
                   const std::set<std::string>& preskoc,
                   std::stop_token stop = {}, const KusyVidea::ShrnutiPripraveno& shrnutiPripraveno = {},
                   const KusyVidea::Zavislosti& kusy = {});

  // The normalised absolute path used in the skip set.
  static std::string klicVidea(const std::filesystem::path& video);
};

}  // namespace tyrka
