/*
 * Builds application bundles on disk for the update tests, packs them and reduces folders to
 * values that can be compared. Both bundle makers lay out the same Contents tree through zapis()
 * and infoPlist(): one fills it with the built program and helper found through the environment,
 * the other with a script as the program. A test then hands the folder to zabal(), runs an update,
 * and compares otisk() or obsahSlozky() with what it expects.
 */
#include "update/InstalaceTestu.h"

#include "support/Prikaz.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tyrka::test {

namespace fs = std::filesystem;

namespace {

void zapis(const fs::path& p, const std::string& obsah) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << obsah;
}

void propoj(const fs::path& z, const fs::path& kam) {
  fs::create_directories(kam.parent_path());
  std::error_code chyba;
  // The error_code form keeps a failed link, such as one across file systems, from throwing, so
  // the copy below can take over.
  fs::create_hard_link(z, kam, chyba);
  if (chyba) fs::copy_file(z, kam, fs::copy_options::overwrite_existing);
}

}  // namespace

std::string infoPlist(long verze) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
         "\t<key>CFBundleIdentifier</key>\n\t<string>cz.zubrovnik.tyrka</string>\n"
         "\t<key>CFBundleVersion</key>\n\t<string>" + std::to_string(verze) + "</string>\n</dict>\n</plist>\n";
}

fs::path pomocnikTestu() {
  const char* b = std::getenv("TYRKA_BUNDLE");
  if (!b) throw std::runtime_error("TYRKA_BUNDLE není nastaveno (test běží mimo ctest)");
  return fs::path(b) / "Contents/Helpers/vymena-appky";
}

fs::path programTestu() {
  const auto p = programTyrky();
  if (p.empty()) throw std::runtime_error("TYRKA_EXE není nastaveno (test běží mimo ctest)");
  return p;
}

fs::path nainstalujProgram(const fs::path& slozka, const std::string& nazev, long verze, bool kopie) {
  const fs::path b = slozka / nazev;
  if (kopie) {
    fs::create_directories(b / "Contents/MacOS");
    fs::create_directories(b / "Contents/Helpers");
    // copy_file without options throws when the target exists, so `kopie` needs a bundle path that
    // is still free.
    fs::copy_file(programTestu(), b / "Contents/MacOS/ZRMTyrka");
    fs::copy_file(pomocnikTestu(), b / "Contents/Helpers/vymena-appky");
  } else {
    propoj(programTestu(), b / "Contents/MacOS/ZRMTyrka");
    propoj(pomocnikTestu(), b / "Contents/Helpers/vymena-appky");
  }
  zapis(b / "Contents/Info.plist", infoPlist(verze));
  zapis(b / "Contents/Resources/puvodni.txt", "instalovaná " + std::to_string(verze));
  return b;
}

fs::path vytvorSkriptovyBalicek(const fs::path& slozka, const std::string& nazev, long verze, const std::string& skript) {
  const fs::path b = slozka / nazev;
  zapis(b / "Contents/MacOS/ZRMTyrka", skript);
  // A file made by ofstream has no execute bit, so without this the script could not be started.
  fs::permissions(b / "Contents/MacOS/ZRMTyrka", fs::perms(0755));
  // A copy: a hard link would change under a tar that packs it while another test links it again.
  fs::create_directories(b / "Contents/Helpers");
  fs::copy_file(pomocnikTestu(), b / "Contents/Helpers/vymena-appky", fs::copy_options::overwrite_existing);
  if (verze > 0) zapis(b / "Contents/Info.plist", infoPlist(verze));
  zapis(b / "Contents/Resources/nova.txt", "nová " + std::to_string(verze));
  return b;
}

// The P in -cPf stops tar from stripping a leading "/" or "../" from names; the cases with paths
// outside the folder depend on it.
void zabal(const fs::path& soubor, const fs::path& odkud, const std::vector<std::string>& polozky) {
  // The fastest gzip level: the big program packs in a fraction of the time, still a real tar.gz.
  std::vector<std::string> prikaz = {"tar", "-I", "gzip -1", "-cPf", soubor.string(), "-C", odkud.string()};
  prikaz.insert(prikaz.end(), polozky.begin(), polozky.end());
  spustPrikaz(prikaz);
}

std::map<std::string, std::string> otisk(const fs::path& slozka) {
  std::map<std::string, std::string> o;
  // A missing folder and an empty one both give an empty map.
  if (!fs::exists(slozka)) return o;
  for (auto it = fs::recursive_directory_iterator(slozka); it != fs::recursive_directory_iterator(); ++it) {
    const auto rel = fs::relative(it->path(), slozka).string();
    // lstat describes a link itself; stat would report its target and the link branch would not be
    // reached.
    struct stat st {};
    ::lstat(it->path().c_str(), &st);
    if (S_ISLNK(st.st_mode)) {
      o[rel] = "odkaz " + fs::read_symlink(it->path()).string();
    } else if (S_ISDIR(st.st_mode)) {
      // The mode is printed in decimal: 0755 becomes "složka 493".
      o[rel] = "složka " + std::to_string(st.st_mode & 07777);
    } else {
      std::ifstream f(it->path(), std::ios::binary);
      std::ostringstream s;
      s << f.rdbuf();
      // Mode, size and hash: a 17-byte script with mode 0755 starts "493 17 ". std::hash is only
      // sure to repeat within one run, so fingerprints must not be stored.
      o[rel] = std::to_string(st.st_mode & 07777) + " " + std::to_string(s.str().size()) + " " +
               std::to_string(std::hash<std::string>{}(s.str()));
    }
  }
  return o;
}

std::vector<std::string> obsahSlozky(const fs::path& slozka) {
  std::vector<std::string> v;
  std::error_code chyba;
  // With the error code, a folder that can't be opened gives an empty list instead of an
  // exception.
  for (const auto& e : fs::directory_iterator(slozka, chyba)) v.push_back(e.path().filename().string());
  std::sort(v.begin(), v.end());
  return v;
}

}  // namespace tyrka::test
