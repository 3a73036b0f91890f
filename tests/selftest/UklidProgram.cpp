// "--test-uklid" and "--test-uklid-nanecisto" through the built program, as a user starts them: the sample root
// the first leaves behind holds exactly what its real run must leave, and the dry run over a home's recordings
// lists exactly the old uploaded media and changes nothing.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/Cas.h"
#include "support/DocasnyDomov.h"
#include "support/Soubory.h"
#include "support/Prikaz.h"
#include "update/Uklid.h"

namespace tyrka {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Starts the built program and judges the cleanup by the exit code, the printed lines and the
// files on disk; only its size formatter is called directly. Each test has its own temporary home,
// so paths and counts belong to that run. The real run is checked by walking the sample root named
// in its output. The dry run is checked by writing recordings, taking a snapshot, running, and
// comparing the listing and a second snapshot. The order of the names below matters, because the
// dry run's lines are compared in it.
const std::vector<std::string> kMedia = {"system.m4a", "mic.m4a", "smichano.m4a", "server.m4a", "schuzka.mov"};

using test::prectiSoubor;
using test::zapisSoubor;

std::set<std::string> obsahSlozky(const fs::path& slozka) {
  std::set<std::string> r;
  for (const auto& e : fs::directory_iterator(slozka)) r.insert(e.path().filename().string());
  return r;
}

// Every entry under a folder (links not followed) with its size and modification time.
std::map<std::string, std::string> snimek(const fs::path& koren) {
  // Keyed by path, so an added or removed entry shows as a changed key set. The value also holds
  // the mode and the inode number, so a file replaced by another of the same size still differs.
  std::map<std::string, std::string> r;
  for (auto it = fs::recursive_directory_iterator(koren); it != fs::recursive_directory_iterator(); ++it) {
    struct stat st {};
    ::lstat(it->path().c_str(), &st);
    r[it->path().string()] = std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " +
                             std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + " " +
                             std::to_string(st.st_ino);
  }
  return r;
}

TEST(SamotestUklidu, VseProjdeAKorenDrziCoMaZustat) {
  test::DocasnyDomov domov;
  const auto v = test::spustPrikazSKodem({test::programTyrky(), "--test-uklid"}, 120s);
  EXPECT_EQ(v.kod, 0) << v.vystup << v.chyby;
  const auto radky = test::radkyVystupu(v.vystup);
  ASSERT_FALSE(radky.empty());
  EXPECT_EQ(radky.back(), "VŠE OK") << v.vystup;
  EXPECT_EQ(v.vystup.find("  CHYBA "), std::string::npos) << v.vystup;
  // The number of passed checks is pinned, so a check that silently stops running fails here even
  // when the last line still reports success.
  int kontrol = 0;
  for (const auto& r : radky) kontrol += r.starts_with("  OK   ") ? 1 : 0;
  EXPECT_EQ(kontrol, 28) << v.vystup;
  // Twelve is two meetings with five media files each, plus one movie and its audio side file: 2 ×
  // 5 + 2. The deletion log further down must have the same number of lines.
  EXPECT_NE(v.vystup.find("  OK   nanečisto by smazal 12 souborů (zvuky schůzky + video + jeho vyrovnaný zvuk), je 12"),
            std::string::npos);

  const std::string uvod = "Kořen testu: ";
  // The root's path is known only from the output, so the line is found by its prefix and the rest
  // of it is the path. The assertion comes before the iterator is dereferenced.
  const auto radek = std::find_if(radky.begin(), radky.end(), [&](const std::string& r) { return r.starts_with(uvod); });
  ASSERT_NE(radek, radky.end()) << v.vystup;
  const fs::path koren = radek->substr(uvod.size());
  ASSERT_TRUE(fs::is_directory(koren)) << koren;
  EXPECT_TRUE(koren.filename().string().starts_with("zrm-test-uklid-"));
  // In the per-user temporary folder inside this home's temporary folder.
  EXPECT_TRUE(koren.string().starts_with(domov.tmp().string())) << koren;

  // The meetings, known by their titles: the 40- and 10-day uploaded ones without media, the rest whole.
  std::set<int> dny;
  for (const auto& e : fs::directory_iterator(koren / "schuzky")) {
    const std::string nazev = prectiSoubor(e.path() / "nazev.txt");
    std::smatch m;
    // The whole file must match, so even a trailing line break in the title would fail. The
    // captured number of days picks the expected contents below.
    ASSERT_TRUE(std::regex_match(nazev, m, std::regex("Testovací schůzka (\\d+) dní"))) << nazev;
    const int d = std::stoi(m[1]);
    dny.insert(d);
    std::set<std::string> ocekavane = {"nazev.txt", "prepis.md", "hovory-soubor.txt"};
    // The 44-day meeting has no metadata, and its media must stay.
    if (d != 44) ocekavane.insert("metadata.json");
    if (d == 40 || d == 10) {
      ocekavane.insert(".metadata.json.zamek");  // the shared merge's lock file
      // The cleanup adds its time and the 7-day limit to the metadata by merging, so the upload
      // state that was there before must survive.
      const auto meta = nlohmann::json::parse(prectiSoubor(e.path() / "metadata.json"));
      EXPECT_TRUE(casZIso(meta.value("zvuk_uklizen", "")).has_value()) << meta.dump();
      EXPECT_EQ(meta.value("zvuk_uklizen_po_dnech", 0), 7);
      EXPECT_EQ(meta.value("server", ""), "odeslano");
    } else {
      ocekavane.insert(kMedia.begin(), kMedia.end());
    }
    EXPECT_EQ(obsahSlozky(e.path()), ocekavane) << d;
  }
  EXPECT_EQ(dny, (std::set<int>{5, 10, 40, 41, 42, 43, 44}));

  // The videos: only the 40-day one with a link lost its movie and audio side file.
  std::map<std::string, std::set<std::string>> videa;  // by the link, or the title for the one without
  for (const auto& e : fs::directory_iterator(koren / "videa")) {
    // The first 19 characters are the stamp shared by a video's files and the rest is the suffix,
    // such as ".mov.odkaz". A shorter name would make substr throw.
    const std::string jmeno = e.path().filename().string();
    videa[jmeno.substr(0, 19)].insert(jmeno.substr(19));
  }
  std::map<std::string, std::set<std::string>> podleOdkazu;
  for (const auto& [cas, pripony] : videa) {
    // A missing link file reads as an empty text here, which gives the label "bez odkazu".
    // Otherwise the key is the part after the last slash, so the expected table does not depend on
    // the stamps.
    const std::string odkaz = prectiSoubor(koren / "videa" / (cas + ".mov.odkaz"));
    podleOdkazu[odkaz.empty() ? "bez odkazu" : odkaz.substr(odkaz.rfind('/') + 1)] = pripony;
  }
  EXPECT_EQ(podleOdkazu, (std::map<std::string, std::set<std::string>>{
                             {"test40", {".mov.nazev", ".mov.odkaz"}},
                             {"bez odkazu", {".mov", ".mov.nazev"}},
                             {"test41", {".mov", ".mov.nazev", ".mov.odkaz"}},
                             {"test3", {".mov", ".mov.nazev", ".mov.odkaz"}},
                         }));

  EXPECT_EQ(test::radkyVystupu(prectiSoubor(koren / ".uklid.log")).size(), 12u);
  EXPECT_EQ(obsahSlozky(koren), (std::set<std::string>{".uklid.log", "schuzky", "videa"}));
  // The file outside the root is untouched.
  int mimo = 0;
  // The outside file lies beside the root and is told from it by the longer prefix. Counting the
  // matches makes a deleted file fail too, since the size check alone would then never run.
  for (const auto& e : fs::directory_iterator(koren.parent_path())) {
    const std::string jmeno = e.path().filename().string();
    if (!jmeno.starts_with("zrm-test-uklid-mimo-")) continue;
    ++mimo;
    EXPECT_EQ(fs::file_size(e.path()), 200'000u);
  }
  EXPECT_EQ(mimo, 1);
}

TEST(SamotestUklidu, NanecistoNaPrazdnemDomove) {
  test::DocasnyDomov domov;
  const auto v = test::spustPrikazSKodem({test::programTyrky(), "--test-uklid-nanecisto"}, 60s);
  EXPECT_EQ(v.kod, 0) << v.vystup << v.chyby;
  const auto radky = test::radkyVystupu(v.vystup);
  ASSERT_EQ(radky.size(), 3u) << v.vystup;
  const fs::path koren = domov / "Movies" / "zrm-nahravky";
  // Free space differs between machines, so only its form is checked: a whole number or one
  // decimal place, then the unit.
  EXPECT_TRUE(std::regex_match(radky[0], std::regex("Kořen: " + koren.string() + ", volno \\d+(\\.\\d)? (MB|GB)")))
      << radky[0];
  EXPECT_EQ(radky[1], "Hranice: 7 dní");
  EXPECT_EQ(radky[2], "Celkem by smazal 0 souborů, uvolnil 0 MB");
  EXPECT_FALSE(fs::exists(koren)) << "a dry run creates nothing";
}

TEST(SamotestUklidu, NanecistoVypiseJenStareOdeslaneANicNezmeni) {
  test::DocasnyDomov domov;
  const fs::path koren = domov / "Movies" / "zrm-nahravky";
  const auto ted = std::chrono::system_clock::now();
  const std::string medium(1'500'000, 'x');
  // The folder name and the creation time in the metadata both derive from the one "ted", so they
  // agree. Each call needs a different age, or two meetings would share a folder.
  const auto schuzka = [&](std::chrono::hours stari, const std::optional<nlohmann::json>& meta) {
    const fs::path slozka = koren / "schuzky" / casovaZnacka(ted - stari);
    for (const auto& m : kMedia) zapisSoubor(slozka / m, medium);
    if (meta) zapisSoubor(slozka / "metadata.json", meta->dump());
    zapisSoubor(slozka / "prepis.md", "# Přepis\n");
    return slozka;
  };
  const auto meta = [&](std::chrono::hours stari, nlohmann::json j) {
    j["created_at"] = casIso(ted - stari);
    return j;
  };
  const auto stara = schuzka(240h, meta(240h, {{"server", "odeslano"}}));
  // Each of these four misses one condition that the 240-hour meeting meets: not uploaded yet,
  // private, only 2 days old against the limit of 7, and without metadata.
  schuzka(250h, meta(250h, {{"server", "ceka"}}));
  schuzka(260h, meta(260h, {{"server", "odeslano"}, {"soukroma", true}}));
  schuzka(48h, meta(48h, {{"server", "odeslano"}}));
  schuzka(270h, std::nullopt);
  // A meeting folder that is a link to a qualifying meeting elsewhere.
  const fs::path venku = domov / "jinde" / "schuzka";
  for (const auto& m : kMedia) zapisSoubor(venku / m, medium);
  zapisSoubor(venku / "metadata.json", meta(300h, {{"server", "odeslano"}}).dump());
  fs::create_symlink(venku, koren / "schuzky" / casovaZnacka(ted - 300h));
  // Old videos: one without a link, one whose link host cannot be reached (nothing answers on that port).
  const fs::path videa = koren / "videa";
  zapisSoubor(videa / (casovaZnacka(ted - 240h) + ".mov"), medium);
  zapisSoubor(videa / (casovaZnacka(ted - 250h) + ".mov"), medium);
  zapisSoubor(videa / (casovaZnacka(ted - 250h) + ".mov.odkaz"), "https://127.0.0.1:9/v/nikde");

  // Taken after the last sample file is written and over the whole home, so a log or settings file
  // created outside the recordings would show as well.
  const auto pred = snimek(domov.cesta());
  const auto v = test::spustPrikazSKodem({test::programTyrky(), "--test-uklid-nanecisto"}, 120s);
  EXPECT_EQ(v.kod, 0) << v.vystup << v.chyby;
  std::vector<std::string> ocekavane = {"Hranice: 7 dní"};
  std::int64_t celkem = 0;
  for (const auto& m : kMedia) {
    struct stat st {};
    ::lstat((stara / m).c_str(), &st);
    // The space freed is counted in allocated blocks of 512 bytes, not in file length. With
    // 4096-byte file system blocks, 1,500,000 bytes take 367 of them, which is 1,503,232 bytes.
    // The total is summed before formatting, so rounding of the single lines does not add up.
    const std::int64_t velikost = static_cast<std::int64_t>(st.st_blocks) * 512;
    celkem += velikost;
    ocekavane.push_back("  by smazal " + (stara / m).string() + " (" + Uklid::lidsky(velikost) + ")");
  }
  ocekavane.push_back("Celkem by smazal 5 souborů, uvolnil " + Uklid::lidsky(celkem));
  auto radky = test::radkyVystupu(v.vystup);
  ASSERT_FALSE(radky.empty());
  // The first line carries the free space, which varies, so it is checked by its start and removed
  // before the exact comparison of the rest.
  EXPECT_TRUE(radky.front().starts_with("Kořen: " + koren.string() + ", volno ")) << radky.front();
  radky.erase(radky.begin());
  EXPECT_EQ(radky, ocekavane) << v.vystup;
  EXPECT_EQ(snimek(domov.cesta()), pred) << "a dry run changes nothing";
}

}  // namespace
}  // namespace tyrka
