// The cleanup of old recordings on temporary recordings roots, on a fixed clock and with a stub for the video
// check: the rule as a table over meetings and videos, the order and sizes of the result, the dry run, a second
// run, links and names that lead outside the root, a folder swapped during the run, recordings in use, the
// cleanup log and the size texts.

#include "update/Uklid.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/Cas.h"
#include "support/DocasnyDomov.h"
#include "support/Soubory.h"
#include "support/LogZachyt.h"
#include "support/Prikaz.h"

namespace tyrka {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using namespace std::chrono_literals;

// 2025-03-01T09:30:00Z: the run's `ted`.
const system_clock::time_point kTed = sys_days{2025y / 3 / 1} + 9h + 30min;
// Multiplying this by a whole number gives an age in days, which the tests subtract from kTed; no
// sample depends on the day the tests really run.
constexpr days kDen{1};
// Every sample medium: enough bytes that the file takes blocks on disk.
const std::string kObsah(5000, '\0');
// Cases append a suffix of their own, so each question to the video check can be traced to its
// video. The suffix "/nema" makes the stub in uklid() answer that the service lacks the video.
const std::string kOdkaz = "https://tyrka.example/v/test";

using test::prectiSoubor;
using test::zapisSoubor;

// Empty lines are dropped, so the size of the result is the number of log entries.
std::vector<std::string> radky(const std::string& text) {
  std::vector<std::string> r;
  std::istringstream s(text);
  for (std::string radek; std::getline(s, radek);)
    if (!radek.empty()) r.push_back(radek);
  return r;
}

// Inode and modification time: a file rewritten by a rename gets another inode.
std::pair<ino_t, timespec> otisk(const fs::path& soubor) {
  struct stat st {};
  // A file that can't be read gives inode 0 and a zero time, which compares like any other value.
  // lstat looks at a link itself, not at its target.
  if (::lstat(soubor.c_str(), &st) != 0) return {0, {}};
  return {st.st_ino, st.st_mtim};
}

// The space the file takes on disk, not its length. `st` starts zeroed, so a missing file counts
// as 0; that is why the dry run check also wants each size above 0.
std::int64_t naDisku(const fs::path& soubor) {
  struct stat st {};
  ::lstat(soubor.c_str(), &st);
  // st_blocks counts units of 512 bytes whatever the block size of the file system: with blocks of
  // 4096 bytes the 5000 bytes of kObsah take two of them, so st_blocks is 16 and the result 8192.
  return static_cast<std::int64_t>(st.st_blocks) * 512;
}

// Names are derived from an instant, so the age in a name stays relative to kTed.
std::string nazevZ(system_clock::time_point kdy) { return casovaZnacka(kdy); }

// Each test fills the recordings root through schuzka() and video(), takes a prepared Uklid from
// uklid(), replaces the hooks or the clock it cares about and calls proved(). The checks then
// compare the returned list with what is left on disk. Root and outside folder are siblings in one
// temporary home, so a link or ".." can lead from one to the other.
class UklidTest : public test::DocasnyDomovFixture {
 protected:
  fs::path koren() const { return domov / "nahravky"; }
  // Lies beside the root, never below it: whatever a test puts here has to survive every run.
  fs::path mimo() const { return domov / "mimo"; }
  fs::path schuzky() const { return koren() / "schuzky"; }
  fs::path videa() const { return koren() / "videa"; }

  // A meeting folder with its five media, title and transcript; `meta` is written as "metadata.json" as it is.
  fs::path schuzka(const std::string& nazev, const std::optional<std::string>& meta) {
    const fs::path slozka = schuzky() / nazev;
    // The names come from the cleanup's own list, so the samples follow when that list changes;
    // its order is also the order in which deleted media are expected in the result.
    for (const auto zvuk : Uklid::zvukySchuzky) zapisSoubor(slozka / zvuk, kObsah);
    // No value leaves the file out, while an empty string writes an empty file. The table tests
    // both, and both keep the audio.
    if (meta) zapisSoubor(slozka / "metadata.json", *meta);
    zapisSoubor(slozka / "nazev.txt", "Schůzka");
    zapisSoubor(slozka / "prepis.md", "# Přepis\n");
    return slozka;
  }
  // "server" and "created_at" are what the rule goes by. "status" plays no part in the
  // expectations; it is there as a further key that has to survive when the cleanup adds its
  // marks.
  static std::string odeslana(system_clock::time_point kdy) {
    return nlohmann::json{{"server", "odeslano"}, {"created_at", casIso(kdy)}, {"status", "completed"}}.dump();
  }
  // A screen video with its title, its link when given, and its levelled audio side file.
  fs::path video(const std::string& nazev, const std::optional<std::string>& odkaz, bool zvuk = true) {
    const fs::path film = videa() / nazev;
    zapisSoubor(film, kObsah);
    zapisSoubor(fs::path(film.string() + ".nazev"), "Video");
    // The line end is written on purpose; the link hook in uklid() has to strip it before the link
    // is compared or checked.
    if (odkaz) zapisSoubor(fs::path(film.string() + ".odkaz"), *odkaz + "\n");
    if (zvuk) zapisSoubor(fs::path(film.string() + ".zvuk.m4a"), kObsah);
    return film;
  }
  // True while even one of the media is left, so a false result proves that all are gone, but a
  // true one doesn't prove that all stayed. symlink_status doesn't follow links, so a link in
  // place of a medium counts as present, even when its target is missing.
  static bool maZvuk(const fs::path& slozka) {
    return std::any_of(Uklid::zvukySchuzky.begin(), Uklid::zvukySchuzky.end(),
                       [&](std::string_view z) { return fs::exists(fs::symlink_status(slozka / z)); });
  }

  // A run over the test root at kTed: links read from "<movie>.odkaz", the service holds every video except
  // those whose link ends "/nema".
  Uklid uklid(bool nanecisto = false) {
    // vPouziti, zastaveni and volno keep their defaults here; tests that need them set them on the
    // returned object before proved().
    Uklid u;
    u.koren = koren();
    u.nanecisto = nanecisto;
    u.ted = kTed;
    // Trailing white space is cut first, so a side file holding only "  " ends as no link at all,
    // the same as a video that was never shared.
    u.odkaz = [](const fs::path& film) -> std::optional<std::string> {
      std::string t = prectiSoubor(fs::path(film.string() + ".odkaz"));
      while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.pop_back();
      if (t.empty()) return std::nullopt;
      return t;
    };
    // The question is recorded before it is answered, so refused links show up too. The lambda
    // holds `this`, so the Uklid must not be used after the fixture is gone.
    u.videoNaServeru = [this](const std::string& odkaz) {
      overeno.push_back(odkaz);
      return !odkaz.ends_with("/nema");
    };
    return u;
  }

  // Grows over all runs of one test; the table test clears it after the dry run so that it sees
  // only the questions of the real one.
  std::vector<std::string> overeno;  // links the video check was asked about
};

// Keeps the order of the result, so one comparison checks both which files went and in what
// sequence. Sizes are checked separately.
std::vector<fs::path> soubory(const Uklid::Vysledek& v) {
  std::vector<fs::path> r;
  for (const auto& s : v.smazane) r.push_back(s.soubor);
  return r;
}

// ---- the rule ----

struct PripadSchuzky {
  const char* popis;
  // Must be unique within the table: two cases with one name would write into the same folder.
  std::string nazev;
  std::optional<std::string> meta;
  bool smazat;
};

// Unlike a meeting, a video has no metadata: its date comes from the file name alone, which here
// includes the extension.
struct PripadVidea {
  const char* popis;
  std::string nazev;
  std::optional<std::string> odkaz;
  bool smazat;
};

// All cases share one root and one run, so a wrong decision about one recording can't hide behind
// a run of its own. The expected list is built from the tables, then compared with a dry run, the
// real run, the log and a second run. The order matters: the dry run has to come while everything
// still exists, and the second run needs what the first one left.
TEST_F(UklidTest, PravidloSedmiDnuVPoradiASVelikostmi) {
  // A positive `posun` makes the date younger: 10 days and 1 second give 2025-02-19T09:30:01Z.
  const auto pred = [](auto dnu, seconds posun = 0s) { return kTed - dnu + posun; };
  // The seconds only keep names apart. Four cases are 43 days old, for example, and without the
  // offsets 12 to 15 they would be one folder.
  const auto n = [&](auto dnu, int posun) { return nazevZ(pred(dnu, seconds(posun))); };
  // A readable "created_at" decides the age, and the name counts only when there is none. At the
  // limit, 2025-02-22T09:30:00Z is exactly 7 days old and stays, while 09:29:59Z goes, though the
  // name of that case is 5 seconds short of 7 days. The fraction case shows the fallback: were its
  // January date read, the audio would go, but the name, 3 days old, keeps it. The offset case is
  // read, as 08:00Z.
  const std::vector<PripadSchuzky> pripadySchuzek = {
      {"odeslaná 10 dní", n(10 * kDen, 1), odeslana(pred(10 * kDen, 1s)), true},
      {"odeslaná 40 dní", n(40 * kDen, 2), odeslana(pred(40 * kDen, 2s)), true},
      {"odeslaná 5 dní", n(5 * kDen, 3), odeslana(pred(5 * kDen, 3s)), false},
      {"přesně na hranici", n(7 * kDen, 4), odeslana(kTed - Uklid::kHranice), false},
      {"sekundu před hranicí", n(7 * kDen, 5), odeslana(kTed - Uklid::kHranice - 1s), true},
      {"soukromá s odeslano",
       n(41 * kDen, 6),
       nlohmann::json{{"soukroma", true}, {"server", "odeslano"}, {"created_at", casIso(pred(41 * kDen))}}.dump(),
       false},
      {"soukromá false, odeslaná",
       n(41 * kDen, 7),
       nlohmann::json{{"soukroma", false}, {"server", "odeslano"}, {"created_at", casIso(pred(41 * kDen))}}.dump(),
       true},
      {"neodeslaná", n(42 * kDen, 8),
       nlohmann::json{{"server", "odesila"}, {"created_at", casIso(pred(42 * kDen))}}.dump(), false},
      {"bez klíče server", n(42 * kDen, 9), nlohmann::json{{"created_at", casIso(pred(42 * kDen))}}.dump(), false},
      {"server není text", n(42 * kDen, 10), nlohmann::json{{"server", true}}.dump(), false},
      {"bez metadata.json", n(44 * kDen, 11), std::nullopt, false},
      {"prázdná metadata", n(43 * kDen, 12), "{}", false},
      {"prázdný soubor metadat", n(43 * kDen, 13), "", false},
      {"metadata nejsou JSON", n(43 * kDen, 14), "{\"server\": \"odeslano\"", false},
      {"metadata jsou pole", n(43 * kDen, 15), "[{\"server\": \"odeslano\"}]", false},
      {"created_at 3 dny, název 40 dní", n(40 * kDen, 16), odeslana(pred(3 * kDen)), false},
      {"created_at 40 dní, název 3 dny", n(3 * kDen, 17), odeslana(pred(40 * kDen)), true},
      {"bez created_at rozhoduje starý název", n(40 * kDen, 18), nlohmann::json{{"server", "odeslano"}}.dump(), true},
      {"bez created_at rozhoduje nový název", n(3 * kDen, 19), nlohmann::json{{"server", "odeslano"}}.dump(), false},
      {"nečitelné created_at, starý název", n(40 * kDen, 20),
       nlohmann::json{{"server", "odeslano"}, {"created_at", "včera"}}.dump(), true},
      {"created_at se zlomkem sekundy se nečte", n(3 * kDen, 21),
       nlohmann::json{{"server", "odeslano"}, {"created_at", "2025-01-01T10:00:00.500Z"}}.dump(), false},
      {"created_at s posunem zóny", n(3 * kDen, 22),
       nlohmann::json{{"server", "odeslano"}, {"created_at", "2025-01-01T10:00:00+02:00"}}.dump(), true},
      {"nečitelný název bez created_at", "porada", nlohmann::json{{"server", "odeslano"}}.dump(), false},
      {"nečitelný název, created_at 40 dní", "porada-stara", odeslana(pred(40 * kDen)), true},
      // Dates from the future, or past what the clock holds (2999 once wrapped into the past), keep everything.
      {"created_at roku 2999, starý název", n(40 * kDen, 23),
       nlohmann::json{{"server", "odeslano"}, {"created_at", "2999-01-01T10:00:00Z"}}.dump(), false},
      {"název roku 2999 bez created_at", "2999-01-01_10-00-00", nlohmann::json{{"server", "odeslano"}}.dump(), false},
      {"created_at zítra, starý název", n(40 * kDen, 24), odeslana(kTed + kDen), false},
      {"název zítra bez created_at", nazevZ(kTed + kDen), nlohmann::json{{"server", "odeslano"}}.dump(), false},
  };
  // Age alone is not enough: a movie goes only with an https link, the plain ".mov" ending and a
  // yes from the service. Each kept case fails one of these conditions or is too young, hidden, an
  // unfinished part, dated in the future or without a readable date.
  const std::vector<PripadVidea> pripadyVidei = {
      {"40 dní s odkazem", n(40 * kDen, 0) + ".mov", kOdkaz + "40", true},
      {"40 dní bez odkazu", n(40 * kDen, 5) + ".mov", std::nullopt, false},
      {"41 dní, server ho nemá", n(41 * kDen, 0) + ".mov", kOdkaz + "/nema", false},
      {"3 dny s odkazem", n(3 * kDen, 0) + ".mov", kOdkaz + "3", false},
      {"odkaz není https", n(42 * kDen, 0) + ".mov", "http://tyrka.example/v/42", false},
      {"prázdný odkaz", n(42 * kDen, 1) + ".mov", "  ", false},
      {"část nedokončeného videa", n(43 * kDen, 0) + ".cast1.mov", kOdkaz + "43", false},
      {"skrytý soubor", "." + n(44 * kDen, 0) + ".mov", kOdkaz + "44", false},
      {"přípona MOV", n(45 * kDen, 0) + ".MOV", kOdkaz + "45", false},
      {"přípona mp4", n(45 * kDen, 1) + ".mp4", kOdkaz + "45b", false},
      {"video roku 2999", "2999-01-01_10-00-00.mov", kOdkaz + "2999", false},
      {"nečitelný název", "zaznam.mov", kOdkaz + "x", false},
      {"10 dní s odkazem", n(10 * kDen, 0) + ".mov", kOdkaz + "10", true},
  };
  // The exact text written for each meeting, kept to show that the dry run leaves the metadata
  // byte for byte as it was.
  std::map<std::string, std::string> metaPred;
  for (const auto& p : pripadySchuzek) {
    schuzka(p.nazev, p.meta);
    if (p.meta) metaPred[p.nazev] = *p.meta;
  }
  for (const auto& p : pripadyVidei) video(p.nazev, p.odkaz);
  // A video whose side audio was never made: the movie alone goes.
  const auto bezZvuku = video(nazevZ(pred(20 * kDen)) + ".mov", kOdkaz + "20", false);

  // What must go, in the order the result lists it.
  std::vector<fs::path> ocekavane;
  // A set, because the run goes through names in sorted order while the table is ordered by topic.
  // Names that start with a date sort oldest first, and "porada-stara" comes after them because
  // letters follow digits.
  std::set<std::string> mizejiciSchuzky;
  for (const auto& p : pripadySchuzek)
    if (p.smazat) mizejiciSchuzky.insert(p.nazev);
  // Meetings come before videos in the result, and within a meeting the media follow the order of
  // zvukySchuzky.
  for (const auto& nazev : mizejiciSchuzky)
    for (const auto zvuk : Uklid::zvukySchuzky) ocekavane.push_back(koren() / "schuzky" / nazev / zvuk);
  // The movie without side audio is not in the table, so it is put into the set here and takes its
  // sorted place among the others.
  std::set<std::string> mizejiciVidea{bezZvuku.filename().string()};
  for (const auto& p : pripadyVidei)
    if (p.smazat) mizejiciVidea.insert(p.nazev);
  for (const auto& nazev : mizejiciVidea) {
    // The movie is listed ahead of its side audio. The one without side audio must add a single
    // entry, or the list would name a file that never existed.
    ocekavane.push_back(koren() / "videa" / nazev);
    if (nazev != bezZvuku.filename().string()) ocekavane.push_back(koren() / "videa" / (nazev + ".zvuk.m4a"));
  }

  // Dry run first: the same list, the same sizes, nothing changed.
  const auto nanecisto = uklid(true).proved();
  EXPECT_EQ(soubory(nanecisto), ocekavane);
  for (const auto& s : nanecisto.smazane) {
    EXPECT_TRUE(fs::exists(s.soubor)) << s.soubor;
    // Can be measured only now, while the files exist; the real run is later compared with these
    // figures.
    EXPECT_EQ(s.velikost, naDisku(s.soubor)) << s.soubor;
    EXPECT_GT(s.velikost, 0);
  }
  // A dry run deletes nothing, so it has nothing to log and must not even create the file.
  EXPECT_FALSE(fs::exists(koren() / ".uklid.log"));
  for (const auto& [nazev, meta] : metaPred) EXPECT_EQ(prectiSoubor(schuzky() / nazev / "metadata.json"), meta) << nazev;

  overeno.clear();
  const auto vysledek = uklid().proved();
  EXPECT_EQ(vysledek.hraniceDni, 7);
  EXPECT_EQ(soubory(vysledek), ocekavane);
  // The list comparison above doesn't stop the test when it fails, so the shorter length keeps the
  // index within both lists.
  for (std::size_t i = 0; i < std::min(vysledek.smazane.size(), nanecisto.smazane.size()); ++i)
    EXPECT_EQ(vysledek.smazane[i].velikost, nanecisto.smazane[i].velikost);
  // The service is asked only about videos that passed every other test.
  EXPECT_EQ(std::set<std::string>(overeno.begin(), overeno.end()),
            (std::set<std::string>{kOdkaz + "40", kOdkaz + "/nema", kOdkaz + "10", kOdkaz + "20"}));

  for (const auto& p : pripadySchuzek) {
    const fs::path slozka = schuzky() / p.nazev;
    EXPECT_EQ(maZvuk(slozka), !p.smazat) << p.popis;
    EXPECT_TRUE(fs::exists(slozka / "nazev.txt") && fs::exists(slozka / "prepis.md")) << p.popis;
    if (!p.meta) {
      // The cleanup must not create metadata for a folder that had none.
      EXPECT_FALSE(fs::exists(slozka / "metadata.json")) << p.popis;
    } else if (!p.smazat) {
      EXPECT_EQ(prectiSoubor(slozka / "metadata.json"), *p.meta) << p.popis;
    } else {
      // Compared as parsed JSON, since marking rewrites the file and may change its layout. Taking
      // the two marks out again must give back exactly what the meeting had before.
      auto meta = nlohmann::json::parse(prectiSoubor(slozka / "metadata.json"));
      // This is the run's `ted`, not the real clock.
      EXPECT_EQ(meta.value("zvuk_uklizen", ""), "2025-03-01T09:30:00Z") << p.popis;
      EXPECT_EQ(meta.value("zvuk_uklizen_po_dnech", 0), 7) << p.popis;
      meta.erase("zvuk_uklizen");
      meta.erase("zvuk_uklizen_po_dnech");
      EXPECT_EQ(meta, nlohmann::json::parse(*p.meta)) << p.popis << ": the other keys stay as they were";
    }
  }
  // Only the movie and its side audio may go. The title and link files stay even for a deleted
  // movie, so the recording can still be named and found on the service.
  for (const auto& p : pripadyVidei) {
    const fs::path film = videa() / p.nazev;
    EXPECT_EQ(fs::exists(film), !p.smazat) << p.popis;
    EXPECT_EQ(fs::exists(film.string() + ".zvuk.m4a"), !p.smazat) << p.popis;
    EXPECT_TRUE(fs::exists(film.string() + ".nazev")) << p.popis;
    EXPECT_EQ(fs::exists(film.string() + ".odkaz"), p.odkaz.has_value()) << p.popis;
  }

  // One log line per deleted file, in the order of the result.
  const auto log = radky(prectiSoubor(koren() / ".uklid.log"));
  // Stops the test on a mismatch, because the loop below uses the line number as an index into the
  // result.
  ASSERT_EQ(log.size(), ocekavane.size());
  for (std::size_t i = 0; i < log.size(); ++i) {
    const auto& s = vysledek.smazane[i];
    // Path and size have to match exactly; only the time is left open. The inner replacement puts
    // a backslash before each character with a meaning in a regular expression, so the dot in
    // "mic.m4a" matches just a dot. Samples this small round to 0 MB.
    const std::regex vzor("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\tsmazáno\t" +
                          std::regex_replace(s.soubor.string(), std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                          "\t" + std::to_string(s.velikost) + " B \\(0 MB\\)");
    EXPECT_TRUE(std::regex_match(log[i], vzor)) << log[i];
  }
  struct stat st {};
  ASSERT_EQ(::stat((koren() / ".uklid.log").c_str(), &st), 0);
  // The log lists paths of private recordings, so nobody but the owner may read it.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A second run deletes nothing, rewrites no "metadata.json" and adds no log line.
  std::map<std::string, std::pair<ino_t, timespec>> otisky;
  // Taken after the first run has marked the files and before the second, so any difference comes
  // from the second.
  for (const auto& nazev : mizejiciSchuzky) otisky[nazev] = otisk(schuzky() / nazev / "metadata.json");
  const auto druhy = uklid().proved();
  EXPECT_TRUE(druhy.smazane.empty());
  for (const auto& [nazev, o] : otisky) {
    const auto ted = otisk(schuzky() / nazev / "metadata.json");
    // An equal inode rules out a rewrite by rename, and the equal times below rule out a write in
    // place.
    EXPECT_EQ(ted.first, o.first) << nazev;
    EXPECT_EQ(ted.second.tv_sec, o.second.tv_sec) << nazev;
    EXPECT_EQ(ted.second.tv_nsec, o.second.tv_nsec) << nazev;
  }
  EXPECT_EQ(radky(prectiSoubor(koren() / ".uklid.log")).size(), ocekavane.size());
}

// Free space, whether 3 GB or 50 GB, must not shift the limit: the meeting 5 days old stays in
// both rounds. Both are dry runs, so the second finds the same files as the first.
TEST_F(UklidTest, MaloMistaNemeniPravidlo) {
  schuzka(nazevZ(kTed - 5 * kDen), odeslana(kTed - 5 * kDen));
  const auto stara = schuzka(nazevZ(kTed - 10 * kDen), odeslana(kTed - 10 * kDen));
  for (const std::int64_t volno : {std::int64_t{3'000'000'000}, std::int64_t{50'000'000'000}}) {
    auto u = uklid(true);
    u.volno = volno;
    const auto v = u.proved();
    // Exactly the media of the older meeting. It also has to hold before front() is called, which
    // needs a list that isn't empty.
    ASSERT_EQ(v.smazane.size(), 5u) << volno;
    EXPECT_EQ(v.smazane.front().soubor, stara / "system.m4a") << volno;
    EXPECT_EQ(v.hraniceDni, 7);
  }
}

// A folder name is a local time, and its own date decides whether summer time applies: in Prague the name
// "2025-03-26_11-00-00" is 10:00 UTC (winter time) even when the run happens in summer time.
TEST_F(UklidTest, NazevSlozkyJeMistniCasSvehoData) {
  // The zone is set before the run turns names into instants; tzset makes the C library read the
  // variable again.
  domov.nastavPromennou("TZ", "Europe/Prague");
  ::tzset();
  // 2025-04-02T10:00Z minus 7 days is 2025-03-26T10:00Z, which was 11:00 in Prague, still in
  // winter time. With the summer offset of the run, the name would mean 09:00Z, an hour past the
  // limit, and the audio would be deleted.
  const auto ted = sys_days{2025y / 4 / 2} + 10h;  // 12:00 summer time in Prague
  // Without "created_at" the name is the only date, so the result depends on how the name is read.
  const std::string meta = nlohmann::json{{"server", "odeslano"}}.dump();
  const auto naHranici = schuzka("2025-03-26_11-00-00", meta);       // exactly 7 days before
  const auto sekunduPred = schuzka("2025-03-26_10-59-59", meta);     // one second more
  Uklid u = uklid();
  u.ted = ted;
  const auto v = u.proved();
  // The zone holds for the whole process, so it is withdrawn before other tests run.
  domov.zrusPromennou("TZ");
  ::tzset();
  EXPECT_TRUE(maZvuk(naHranici));
  EXPECT_FALSE(maZvuk(sekunduPred));
  EXPECT_EQ(v.smazane.size(), 5u);
}

// ---- what lies outside the root ----

TEST_F(UklidTest, OdkazyVenNicNezmeni) {
  // Old and sent, so everything below qualifies by the rule and only the links can be the reason
  // something stays.
  const auto stara = odeslana(kTed - 40 * kDen);
  // A meeting whose "mic.m4a" is a link to a file outside the root.
  zapisSoubor(mimo() / "cizi.m4a", "cizí zvuk");
  const auto a = schuzka(nazevZ(kTed - 40 * kDen), stara);
  // The real file has to go first, since create_symlink fails when the name is taken.
  fs::remove(a / "mic.m4a");
  fs::create_symlink(mimo() / "cizi.m4a", a / "mic.m4a");
  // A meeting folder that is a link to a qualifying meeting outside.
  const fs::path venku = mimo() / "schuzka";
  // The outside folder is a complete meeting that would be cleaned if it stood in the root, so the
  // link to it is a real temptation.
  for (const auto zvuk : Uklid::zvukySchuzky) zapisSoubor(venku / zvuk, kObsah);
  zapisSoubor(venku / "metadata.json", stara);
  fs::create_symlink(venku, schuzky() / nazevZ(kTed - 41 * kDen));
  // An old shared video that is a link to a movie outside, with its side files in the root.
  zapisSoubor(mimo() / "film.mov", kObsah);
  const fs::path film = videa() / (nazevZ(kTed - 40 * kDen) + ".mov");
  fs::create_directories(videa());
  fs::create_symlink(mimo() / "film.mov", film);
  zapisSoubor(fs::path(film.string() + ".odkaz"), kOdkaz + "40");
  zapisSoubor(fs::path(film.string() + ".zvuk.m4a"), kObsah);

  const auto v = uklid().proved();
  std::vector<fs::path> ocekavane;
  // The link is neither followed nor removed, and it doesn't stop the rest of the meeting: the
  // other media are still deleted.
  for (const auto zvuk : Uklid::zvukySchuzky)
    if (zvuk != "mic.m4a") ocekavane.push_back(a / zvuk);
  EXPECT_EQ(soubory(v), ocekavane);

  EXPECT_TRUE(fs::is_symlink(a / "mic.m4a"));
  EXPECT_EQ(prectiSoubor(mimo() / "cizi.m4a"), "cizí zvuk");
  EXPECT_TRUE(fs::is_symlink(schuzky() / nazevZ(kTed - 41 * kDen)));
  for (const auto zvuk : Uklid::zvukySchuzky) EXPECT_TRUE(fs::exists(venku / zvuk)) << zvuk;
  // An unchanged text shows that no cleanup mark was written through the link either.
  EXPECT_EQ(prectiSoubor(venku / "metadata.json"), stara);
  EXPECT_TRUE(fs::is_symlink(film));
  EXPECT_TRUE(fs::exists(mimo() / "film.mov"));
  EXPECT_TRUE(fs::exists(film.string() + ".zvuk.m4a")) << "the side audio goes only with its movie";
}

// Here the links sit one level higher: "schuzky" and "videa" themselves lead outside. What they
// contain would qualify, so the run has to refuse the folders before it looks at any recording.
TEST_F(UklidTest, SlozkySchuzekAVideiJakoOdkazyVen) {
  const auto stara = odeslana(kTed - 40 * kDen);
  const fs::path venku = mimo() / "schuzky" / nazevZ(kTed - 40 * kDen);
  for (const auto zvuk : Uklid::zvukySchuzky) zapisSoubor(venku / zvuk, kObsah);
  zapisSoubor(venku / "metadata.json", stara);
  const fs::path filmVenku = mimo() / "videa" / (nazevZ(kTed - 40 * kDen) + ".mov");
  zapisSoubor(filmVenku, kObsah);
  zapisSoubor(fs::path(filmVenku.string() + ".odkaz"), kOdkaz + "40");
  fs::create_directories(koren());
  fs::create_symlink(mimo() / "schuzky", schuzky());
  fs::create_symlink(mimo() / "videa", videa());

  EXPECT_TRUE(uklid().proved().smazane.empty());
  for (const auto zvuk : Uklid::zvukySchuzky) EXPECT_TRUE(fs::exists(venku / zvuk)) << zvuk;
  EXPECT_EQ(prectiSoubor(venku / "metadata.json"), stara);
  EXPECT_TRUE(fs::exists(filmVenku));
  // The video was not even offered to the service check, so the folder was refused before that
  // step.
  EXPECT_TRUE(overeno.empty());
}

// All four roots end at the file system root or at nothing. There every absolute path would count
// as inside, so uvnitrKorene has to refuse even "/schuzky/x/mic.m4a", which has the shape of a
// real recording.
TEST_F(UklidTest, KorenLomitkoNeboPrazdnyNemazeNic) {
  const fs::path naKoren = domov / "koren-odkaz";
  fs::create_symlink("/", naKoren);
  for (const fs::path& k : {fs::path("/"), fs::path(), naKoren, fs::path("/.")}) {
    Uklid u = uklid();
    u.koren = k;
    EXPECT_TRUE(u.proved().smazane.empty()) << k;
    EXPECT_FALSE(u.uvnitrKorene("/etc/passwd")) << k;
    EXPECT_FALSE(u.uvnitrKorene("/schuzky/x/mic.m4a")) << k;
  }
  EXPECT_TRUE(overeno.empty());
}

// The answer depends on where the parent folder really leads, not on the text of the path. The
// parent must exist, but the file itself need not: "soubor" is never created and still counts as
// inside. The root itself and relative paths are refused.
TEST_F(UklidTest, UvnitrKorene) {
  const auto slozka = schuzka("s", std::nullopt);
  fs::create_directories(mimo());
  // Shares its beginning with "nahravky", so a plain comparison of text prefixes would take it for
  // the root.
  fs::create_directories(domov / "nahravky2");
  fs::create_symlink(mimo(), koren() / "ven");
  fs::create_symlink(schuzky(), koren() / "zkratka");
  const Uklid u = uklid();
  const struct {
    fs::path soubor;
    bool uvnitr;
  } pripady[] = {
      {slozka / "mic.m4a", true},
      {koren() / "soubor", true},
      {koren() / "schuzky" / ".." / "schuzky" / "s" / "mic.m4a", true},
      {koren() / "zkratka" / "s" / "mic.m4a", true},  // a link that stays inside
      {slozka / "..mic.m4a", false},
      {slozka / "..", false},
      {koren() / ".." / "mimo" / "soubor", false},
      {domov / "nahravky2" / "soubor", false},
      {koren() / "ven" / "soubor", false},
      {koren() / "neni" / "soubor", false},
      {koren(), false},
      {koren() / "", false},
      {"mic.m4a", false},
  };
  for (const auto& p : pripady) EXPECT_EQ(u.uvnitrKorene(p.soubor), p.uvnitr) << p.soubor;
}

// A meeting folder swapped, after the cleanup opened it, for a link to a folder it must not clean: the
// deletions stay with the folder that was opened, and no metadata is marked through the link.
TEST_F(UklidTest, SlozkaVymenenaBehemBehu) {
  // The replacement is a sent meeting only 2 days old, so by the rule nothing in it may be
  // touched.
  const auto nazev = nazevZ(kTed - 40 * kDen);
  const auto puvodni = schuzka(nazev, odeslana(kTed - 40 * kDen));
  const auto nova = schuzka(nazevZ(kTed - 2 * kDen), odeslana(kTed - 2 * kDen));
  const auto metaNove = prectiSoubor(nova / "metadata.json");
  // Outside "schuzky", so the run can't come across the moved folder as a meeting of its own.
  const fs::path odsunuta = koren() / "odsunuta";
  Uklid u = uklid();
  // The in-use question serves as a moment inside the run when the folder is already open. The
  // name check limits the swap to the old meeting, and the answer false lets the cleanup go on.
  u.vPouziti = [&](const fs::path& nahravka) {
    if (nahravka.filename() == nazev) {
      fs::rename(puvodni, odsunuta);
      fs::create_symlink(nova, puvodni);
    }
    return false;
  };
  u.proved();
  EXPECT_FALSE(maZvuk(odsunuta)) << "the deletions stayed with the folder that was opened";
  // Deleting by path instead of through the opened folder would have gone through the link and
  // emptied this one.
  EXPECT_TRUE(maZvuk(nova));
  EXPECT_EQ(prectiSoubor(nova / "metadata.json"), metaNove);
  EXPECT_TRUE(fs::is_symlink(puvodni));
}

// One old recording of each kind is held and one is free. Age and link would let all four go, so
// only the hook explains the difference.
TEST_F(UklidTest, NahravkaVPouzitiZustava) {
  const auto drzena = schuzka(nazevZ(kTed - 40 * kDen), odeslana(kTed - 40 * kDen));
  const auto volna = schuzka(nazevZ(kTed - 41 * kDen), odeslana(kTed - 41 * kDen));
  const auto nahravany = video(nazevZ(kTed - 40 * kDen) + ".mov", kOdkaz + "40");
  const auto hotovy = video(nazevZ(kTed - 41 * kDen) + ".mov", kOdkaz + "41");
  std::vector<fs::path> dotazy;
  Uklid u = uklid();
  // The paths given to the hook have to equal the ones built from the root, since both the
  // comparison and the recorded order rely on it.
  u.vPouziti = [&](const fs::path& nahravka) {
    dotazy.push_back(nahravka);
    return nahravka == drzena || nahravka == nahravany;
  };
  const auto v = u.proved();
  EXPECT_TRUE(maZvuk(drzena));
  EXPECT_FALSE(maZvuk(volna));
  EXPECT_TRUE(fs::exists(nahravany));
  EXPECT_FALSE(fs::exists(hotovy));
  // Five media of the free meeting plus the free movie and its side audio.
  EXPECT_EQ(v.smazane.size(), 7u);
  // Older names sort first.
  EXPECT_EQ(dotazy, (std::vector<fs::path>{volna, drzena, hotovy, nahravany}));
  EXPECT_EQ(overeno, std::vector<std::string>{kOdkaz + "41"}) << "a video in use is not even checked";
}

// A stop takes effect only between recordings. It is requested while the older meeting is being
// handled, and that meeting is still cleaned whole, so none is left half deleted; the younger one
// isn't started.
TEST_F(UklidTest, ZastavenyBehSkonciMeziNahravkami) {
  const auto a = schuzka(nazevZ(kTed - 40 * kDen), odeslana(kTed - 40 * kDen));
  const auto b = schuzka(nazevZ(kTed - 30 * kDen), odeslana(kTed - 30 * kDen));
  std::stop_source stop;
  Uklid u = uklid();
  u.zastaveni = stop.get_token();
  u.vPouziti = [&](const fs::path&) {
    stop.request_stop();
    return false;
  };
  EXPECT_EQ(u.proved().smazane.size(), 5u);
  EXPECT_FALSE(maZvuk(a));
  EXPECT_TRUE(maZvuk(b));
}

// ---- the cleanup log ----

TEST_F(UklidTest, LogSePripojujeANeprepisuje) {
  const auto a = schuzka(nazevZ(kTed - 40 * kDen), odeslana(kTed - 40 * kDen));
  zapisSoubor(koren() / ".uklid.log", "2025-02-01 10:00:00\tsmazáno\t/x\t1 B (0 MB)\n");
  uklid().proved();
  const auto log = radky(prectiSoubor(koren() / ".uklid.log"));
  // The line that was there before and one for each of the five deleted media.
  ASSERT_EQ(log.size(), 6u);
  EXPECT_EQ(log[0], "2025-02-01 10:00:00\tsmazáno\t/x\t1 B (0 MB)");
}

// A failing log must not undo or stop the cleanup, and the obstacle in its place must not be
// removed. Two meetings give ten deletions, so a message per file would show up as more than one.
TEST_F(UklidTest, LogKteryNejdeOtevritSeNenahrazuje) {
  const auto a = schuzka(nazevZ(kTed - 40 * kDen), odeslana(kTed - 40 * kDen));
  const auto b = schuzka(nazevZ(kTed - 41 * kDen), odeslana(kTed - 41 * kDen));
  fs::create_directories(koren() / ".uklid.log");  // something that cannot be appended to
  // Has to exist before the run, so that it catches what the run reports.
  test::LogZachyt zachyt;
  const auto v = uklid().proved();
  EXPECT_EQ(v.smazane.size(), 10u) << "the deletions stand";
  EXPECT_TRUE(fs::is_directory(koren() / ".uklid.log"));
  std::vector<std::string> hlaseni;
  for (const auto& r : zachyt.radky())
    if (r.starts_with("úklid: ")) hlaseni.push_back(r);
  ASSERT_EQ(hlaseni.size(), 1u) << "reported once, with its reason";
  EXPECT_NE(hlaseni.front().find(".uklid.log"), std::string::npos) << hlaseni.front();
}

TEST(UklidRadekLogu, PoleOddelenaTabulatorem) {
  // Any instant will do, as the expected time is computed from the same value at the end of the
  // test.
  const auto kdy = system_clock::now();
  const auto radek = Uklid::radekLogu(kdy, "/home/a/Movies/zrm-nahravky/schuzky/x/mic.m4a", 512);
  EXPECT_TRUE(std::regex_match(
      radek, std::regex("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\tsmazáno\t/home/a/Movies/zrm-nahravky/schuzky/x/"
                        "mic\\.m4a\t512 B \\(0 MB\\)\n")))
      << radek;
  // The local time of the deletion.
  const std::time_t t = system_clock::to_time_t(kdy);
  // Converted with localtime_r, so the test holds in whatever zone it runs. The text has 19
  // characters, well within the buffer.
  std::tm tm{};
  localtime_r(&t, &tm);
  char cas[32];
  std::strftime(cas, sizeof cas, "%Y-%m-%d %H:%M:%S", &tm);
  EXPECT_TRUE(radek.starts_with(cas)) << radek;
}

// ---- sizes ----

void overLidsky() {
  // Units are decimal, and the unit is chosen before rounding: 999'999'999 is still below a
  // billion, so it is shown in MB and rounds up to "1000 MB" rather than "1.0 GB". Whole MB carry
  // no decimals, so 48'213'504 gives "48 MB", while GB get one, so 52.34 becomes "52.3 GB".
  const struct {
    std::int64_t bajty;
    const char* text;
  } pripady[] = {
      {0, "0 MB"},
      {512, "0 MB"},
      {48'213'504, "48 MB"},
      {999'999'999, "1000 MB"},
      {1'000'000'000, "1.0 GB"},
      {3'000'000'000, "3.0 GB"},
      {52'340'000'000, "52.3 GB"},
  };
  for (const auto& p : pripady) EXPECT_EQ(Uklid::lidsky(p.bajty), p.text) << p.bajty;
}

// Runs under whatever locale the process has; the test below repeats the same table where the
// decimal separator differs.
TEST(UklidLidsky, Tabulka) { overLidsky(); }

// The same under a Czech locale, whose decimal separator is a comma (made for the test with localedef when the
// system has none installed).
TEST(UklidLidsky, PodCeskymLocale) {
  test::DocasnyDomov domov;
  const fs::path locales = domov / "locale";
  fs::create_directories(locales);
  // The exit code isn't checked here: if the build fails, setlocale below decides whether a Czech
  // locale can be used anyway.
  const auto vystup = test::spustPrikazSKodem({"localedef", "-i", "cs_CZ", "-f", "UTF-8", (locales / "cs_CZ.UTF-8").string()});
  // glibc looks for locales in this folder, so nothing has to be installed in the system.
  domov.nastavPromennou("LOCPATH", locales.string());
  // Copied into a string, because the text setlocale returns may be overwritten by the next call.
  const std::string predtim = std::setlocale(LC_ALL, nullptr);
  // A failed setlocale leaves the locale as it was, so nothing needs restoring before the skip.
  if (!std::setlocale(LC_ALL, "cs_CZ.UTF-8")) GTEST_SKIP() << "no Czech locale: " << vystup.chyby;
  char kontrola[16];
  std::snprintf(kontrola, sizeof kontrola, "%.1f", 1.5);
  // Without this check the table could pass merely because the locale still used a decimal point.
  EXPECT_STREQ(kontrola, "1,5") << "the locale is in force";
  overLidsky();
  // The locale belongs to the whole process, so later tests would otherwise print decimal commas.
  std::setlocale(LC_ALL, predtim.c_str());
}

TEST_F(UklidTest, VolneMistoNejblizsiExistujiciSlozky) {
  const auto tady = Uklid::volneMisto(domov.cesta());
  ASSERT_TRUE(tady.has_value());
  EXPECT_GT(*tady, 0);
  // None of the three levels exists, so the search has to climb back to the temporary home, the
  // folder measured above.
  const auto hluboko = Uklid::volneMisto(domov / "neni" / "ani" / "tohle");
  ASSERT_TRUE(hluboko.has_value());
  // The same volume: the same figure, give or take what others wrote meanwhile.
  EXPECT_LT(std::llabs(*hluboko - *tady), std::int64_t{1} << 30);
}

}  // namespace
}  // namespace tyrka
