#include "platform/sys/PracovniSlozky.h"

#include <sys/types.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

#include "platform/sys/AtomickyZapis.h"

namespace tyrka::sys {

namespace {

namespace fs = std::filesystem;

constexpr const char* kVlastnik = ".vlastnik";

// When the process started, in clock ticks after boot (field 22 of /proc/<pid>/stat): with the pid it names
// one process, never a later one that got the same number.
std::optional<std::uint64_t> startProcesu(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string radek;
  if (!std::getline(stat, radek)) return std::nullopt;
  // The name in parentheses may hold blanks and parentheses: the fields follow the last ')'.
  const auto konec = radek.rfind(')');
  if (konec == std::string::npos) return std::nullopt;
  std::istringstream pole(radek.substr(konec + 1));
  std::string hodnota;
  // Field 3 (state) is the first after the name; the start time is field 22.
  for (int i = 3; i <= 22; ++i) {
    if (!(pole >> hodnota)) return std::nullopt;
  }
  try {
    return std::stoull(hodnota);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Whether the owner named in the file still runs; nothing when the file is missing or unreadable.
std::optional<bool> vlastnikBezi(const fs::path& soubor) {
  std::ifstream vstup(soubor);
  long long pid = 0;
  std::uint64_t start = 0;
  if (!(vstup >> pid >> start) || pid <= 0) return std::nullopt;
  const auto ted = startProcesu(static_cast<pid_t>(pid));
  return ted && *ted == start;
}

// The newest change of the folder or anything in it.
fs::file_time_type posledniZmena(const fs::path& slozka) {
  std::error_code ec;
  auto nejnovejsi = fs::last_write_time(slozka, ec);
  if (ec) nejnovejsi = fs::file_time_type::min();
  for (fs::recursive_directory_iterator it(slozka, fs::directory_options::skip_permission_denied, ec), konec;
       !ec && it != konec; it.increment(ec)) {
    std::error_code e2;
    const auto t = it->last_write_time(e2);
    if (!e2 && t > nejnovejsi) nejnovejsi = t;
  }
  return nejnovejsi;
}

std::uintmax_t velikost(const fs::path& slozka) {
  std::uintmax_t soucet = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(slozka, fs::directory_options::skip_permission_denied, ec), konec;
       !ec && it != konec; it.increment(ec)) {
    std::error_code e2;
    if (it->is_regular_file(e2)) {
      const auto b = it->file_size(e2);
      if (!e2) soucet += b;
    }
  }
  return soucet;
}

}  // namespace

void oznacVlastnika(const fs::path& slozka) {
  const auto start = startProcesu(::getpid());
  if (!start) return;
  try {
    zapisAtomicky(slozka / kVlastnik, std::to_string(::getpid()) + " " + std::to_string(*start) + "\n");
  } catch (const std::exception&) {
  }
}

UklizeneSlozky uklidOpustenePracovniSlozky(const std::vector<fs::path>& mista, const std::vector<std::string>& predpony,
                                           std::chrono::seconds bezVlastnika) {
  UklizeneSlozky vysledek;
  for (const auto& misto : mista) {
    std::error_code ec;
    for (fs::directory_iterator it(misto, ec), konec; !ec && it != konec; it.increment(ec)) {
      const std::string jmeno = it->path().filename().string();
      bool shoda = false;
      for (const auto& p : predpony) shoda = shoda || jmeno.rfind(p, 0) == 0;
      std::error_code e2;
      // Only real folders: a symbolic link planted under such a name is never followed into.
      if (!shoda || !it->is_directory(e2) || it->is_symlink(e2)) continue;
      const auto bezi = vlastnikBezi(it->path() / kVlastnik);
      if (bezi && *bezi) continue;
      if (!bezi && fs::file_time_type::clock::now() - posledniZmena(it->path()) < bezVlastnika) continue;
      const auto bajtu = velikost(it->path());
      fs::remove_all(it->path(), e2);
      if (e2) continue;
      ++vysledek.slozek;
      vysledek.bajtu += bajtu;
    }
  }
  return vysledek;
}

}  // namespace tyrka::sys
