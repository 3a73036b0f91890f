#pragma once
// JSON object files that several parts of the program, and several processes, merge keys into
// ("metadata.json", "mov.json", the settings file).
//
// A merge is one locked read-modify-write: an in-process mutex per path keeps threads apart, and
// flock(2) on a side lock file ".<name>.zamek" in the same folder keeps processes apart. The file
// is always replaced atomically (see AtomickyZapis.h), so readers never need the lock.

#include "platform/sys/AtomickyZapis.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tyrka::sys {

struct MoznostiSlouceni {
  // How the merged file is written (mode 0600, missing folders).
  MoznostiZapisu zapis{};
  // Start of the log line when a damaged file is set aside, e.g. "nastavení".
  std::string oblastLogu = "sdílený JSON";
};

class SdilenyJson final {
 public:
  using Zmena = std::function<void(nlohmann::json& objekt)>;

  SdilenyJson() = delete;

  // Reads the file's object (absent → {}), lets `zmena` edit it, writes the result pretty-printed
  // and atomically, and returns it. All under the lock of `cesta`. A file that exists but cannot be
  // read or is not a JSON object is kept as "<name>.poskozeny" (logged) and the merge starts from {}.
  // An exception from `zmena` reaches the caller and nothing is written; write failures throw
  // std::runtime_error (see zapisAtomicky). Any thread; blocks on the lock and on disk I/O.
  static nlohmann::json sloucit(const std::filesystem::path& cesta, const Zmena& zmena,
                                const MoznostiSlouceni& moznosti = {});

  // Sets the keys of `nove` (an object) over the file's object when the file is a regular file holding a
  // JSON object; a missing, unreadable or damaged file stays exactly as it is (nothing is created, set
  // aside or logged, and no lock file is left beside a missing one). One locked read-modify-write, written
  // as sloucit writes. False when nothing was written. Never throws. Any thread; blocks on the lock.
  static bool doplnExistujici(const std::filesystem::path& cesta, const nlohmann::json& nove) noexcept;

  // The file's object, or nothing when it is absent, unreadable or not a JSON object. Takes no lock
  // (files are replaced whole) and never moves anything aside. Any thread.
  static std::optional<nlohmann::json> precti(const std::filesystem::path& cesta);

  // Runs `prace` holding the thread and process lock of `cesta`, for read-modify-write sequences
  // that need more than sloucit gives. Not re-entrant for the same path. Any thread; blocks.
  static void podZamkem(const std::filesystem::path& cesta, const std::function<void()>& prace);

  // The reading step of sloucit, for use inside podZamkem: the file's object, {} when absent;
  // a file that exists but is unreadable or not an object is renamed to "<name>.poskozeny", a line
  // "<oblastLogu>: ..." is logged, and {} is returned. Call only while holding the lock of `cesta`.
  static nlohmann::json prectiPodZamkem(const std::filesystem::path& cesta, const std::string& oblastLogu);

  // The bytes sloucit writes for an object: indented by two spaces, invalid UTF-8 replaced, final
  // line feed.
  static std::string naText(const nlohmann::json& objekt);

  // ".<name>.zamek" beside the file.
  static std::filesystem::path cestaZamku(const std::filesystem::path& cesta);
};

}  // namespace tyrka::sys
