#pragma once
// The parts of a screen video at the stop: when the video writer failed during the recording, the movie named at
// the start was followed by part files ("<time stamp>.cast2.mov", ".cast3.mov", ...). They are joined back into
// the movie; when that is impossible, each later part is moved to a name of its own — the time stamp of its
// estimated start — and becomes a separate video with the movie's organisation.
//
//   // on the stop's worker, after the capture stream and the video writer have finished:
//   samostatneCasti = slepCasti(casti, start);   // casti = {movie, movie.cast2.mov, ...}
//   casti = {casti.front()};

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tyrka {

// What the joining of parts works with; every member has a working default, tests replace single ones.
struct NastrojeSlepeniCasti {
  // Joins the parts into the target (Slepovani::slep with the program log as its sink): returns the joined
  // length, fills `slepene` with the parts that went into it, throws when the join fails.
  std::function<double(const std::vector<std::filesystem::path>& casti, const std::filesystem::path& cil,
                       std::vector<std::filesystem::path>* slepene)>
      slep;
  // A movie's length in seconds; nothing when it cannot be read.
  std::function<std::optional<double>(const std::filesystem::path& film)> delka;
  // The movie's organisation side file ("<movie>.org"): its content trimmed of white space, nothing when it is
  // missing or unreadable; and writing it (atomically; an empty id writes an empty file).
  std::function<std::optional<std::string>(const std::filesystem::path& film)> org;
  std::function<void(const std::filesystem::path& film, const std::string& org)> zapamatujOrg;
};

// Joins `casti` (the movie first, then its part files in the order written) into the movie, which keeps its
// name. Parts that went into the movie are deleted once it is in place; a part the join had to skip (no picture,
// empty, unreadable) is kept on disk and logged. When the join fails, the movie keeps what was recorded before
// the first failure and every later part is moved to "<estimated start>.mov" in the same folder with a copy of
// the movie's organisation side file. Returns those separate videos in order (empty after a successful join, and
// for fewer than two entries, which are left untouched). `start` is the recording's start, used when the movie's
// name is no time stamp. Never throws; every step is logged. Blocking; any thread (the stop's worker).
std::vector<std::filesystem::path> slepCasti(const std::vector<std::filesystem::path>& casti,
                                             std::chrono::system_clock::time_point start,
                                             const NastrojeSlepeniCasti& nastroje = {});

// The name of a separate part: local time "yyyy-MM-dd_HH-mm-ss" + ".mov", seconds cut (not rounded).
std::string nazevSamostatneCasti(std::chrono::system_clock::time_point cas);

}  // namespace tyrka
