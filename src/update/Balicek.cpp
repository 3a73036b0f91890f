/*
 * Derives everything about the bundle from path shapes and a few file tests. The name list from
 * kandidatiAppky() drives the cleanup here and serves wherever a bundle has to be found under its
 * current or an earlier name. Apart from that fixed list nothing is kept between calls, so each
 * answer reflects the disk at that moment.
 */
#include "update/Balicek.h"

#include "platform/sys/Cesty.h"

#include <sys/stat.h>
#include <unistd.h>

namespace tyrka {

namespace fs = std::filesystem;

const std::vector<std::string>& stareNazvyAppky() {
  static const std::vector<std::string> nazvy = {"UxoMluvka.app", "ZRM Týrka.app"};
  return nazvy;
}

std::vector<std::string> kandidatiAppky() {
  std::vector<std::string> k = {std::string(nazevAppky)};
  k.insert(k.end(), stareNazvyAppky().begin(), stareNazvyAppky().end());
  return k;
}

std::optional<fs::path> balicekAplikace() {
  const fs::path program = sys::vlastniProgram();
  if (program.empty()) return std::nullopt;
  const fs::path macos = program.parent_path();
  const fs::path contents = macos.parent_path();
  const fs::path balicek = contents.parent_path();
  if (macos.filename() != "MacOS" || contents.filename() != "Contents" || balicek.extension() != ".app")
    return std::nullopt;
  return balicek;
}

bool jeNainstalovany(const fs::path& balicek) {
  if (balicek.extension() != ".app") return false;
  const fs::path slozka = balicek.parent_path();
  std::error_code chyba;
  // Tested before the record and the path, so a build folder that lies inside "Applications" still
  // counts as not installed. A failed file test reads as "not there".
  if (fs::exists(slozka / "CMakeCache.txt", chyba)) return false;
  if (fs::is_regular_file(slozka / std::string(zaznamInstalace), chyba)) return true;
  return balicek.string().find("/Applications/") != std::string::npos;
}

fs::path programBalicku(const fs::path& balicek) { return balicek / "Contents/MacOS/ZRMTyrka"; }
fs::path pomocnikVymeny(const fs::path& balicek) { return balicek / "Contents/Helpers/vymena-appky"; }
fs::path infoBalicku(const fs::path& balicek) { return balicek / "Contents/Info.plist"; }

std::vector<fs::path> uklidVedleBalicku(const fs::path& balicek) {
  std::vector<fs::path> smazano;
  const fs::path slozka = balicek.parent_path();
  std::error_code chyba;
  for (const auto& nazev : kandidatiAppky()) {
    const fs::path stara = slozka / (nazev + ".stara");
    // symlink_status() does not follow links, so a dangling link is found too, and remove_all()
    // deletes the link, not its target.
    if (fs::exists(fs::symlink_status(stara, chyba)) && fs::remove_all(stara, chyba) != static_cast<std::uintmax_t>(-1) && !chyba)
      smazano.push_back(stara);
  }
  for (fs::directory_iterator it(slozka, chyba), konec; !chyba && it != konec; it.increment(chyba)) {
    const std::string nazev = it->path().filename().string();
    // The prefix has 23 bytes, so only names of exactly 29 bytes that start with it go on.
    if (nazev.rfind(predponaRozbaleni, 0) != 0 || nazev.size() != predponaRozbaleni.size() + 6) continue;
    struct stat st {};
    // lstat() makes a link with a matching name fail the folder test instead of being judged by
    // its target.
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) continue;
    std::error_code e;
    fs::remove_all(it->path(), e);
    if (!e) smazano.push_back(it->path());
  }
  return smazano;
}

}  // namespace tyrka
