/*
 * Checks where temporary folders are made and that they belong to the current user alone. Each
 * test points TMPDIR at a fresh folder before asking for a path, so the real temporary folder is
 * not used and nothing planted by one case reaches the next. The returned path is then judged by
 * its parent, its name and by jeNaseSlozka0700. The refusal cases also capture the log, because
 * falling back to another name has to be reported.
 */
#include "platform/sys/DocasnaSlozka.h"

#include "platform/sys/Log.h"

#include "SouboryTestPomoc.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>

namespace fs = std::filesystem;
using tyrka::sys::docasnaSlozka;
using tyrka::sys::novaDocasnaSlozka;
using tyrka::test::PromennaProstredi;
using tyrka::test::SlozkaTestu;

namespace {

// lstat does not follow links, so a symbolic link fails here even if it leads to a proper folder.
// The mask 07777 includes the setuid, setgid and sticky bits: 02700 is not accepted as 0700.
bool jeNaseSlozka0700(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & 07777) == 0700;
}

// For the effective user id 1000 this gives "zrm-tyrka-1000".
std::string jmenoUzivatele() { return "zrm-tyrka-" + std::to_string(::geteuid()); }

}  // namespace

TEST(DocasnaSlozka, IsThePerUserFolderUnderTmpdirWithMode0700) {
  SlozkaTestu zaklad;
  PromennaProstredi tmpdir("TMPDIR", zaklad.cesta.string());
  const fs::path s = docasnaSlozka();
  EXPECT_EQ(s, zaklad / jmenoUzivatele());
  EXPECT_TRUE(jeNaseSlozka0700(s));
  EXPECT_EQ(docasnaSlozka(), s);

  // An own folder left wider by an earlier umask is narrowed.
  ::chmod(s.c_str(), 0755);
  // The folder is kept and only its mode corrected, since it belongs to the right user.
  EXPECT_EQ(docasnaSlozka(), s);
  EXPECT_TRUE(jeNaseSlozka0700(s));
}

// Each case occupies the expected name beforehand. The function must then neither use nor follow
// what it finds, but make a private folder under a different name.
TEST(DocasnaSlozka, SomethingElsePlantedAtItsNameIsRefused) {
  struct Pripad {
    const char* nazev;
    std::function<bool(const fs::path& jmeno, const fs::path& zaklad)> zasad;  // false: cannot be set up
  };
  const Pripad pripady[] = {
      {"symbolic link to a folder",
       [](const fs::path& jmeno, const fs::path& zaklad) {
         // The link's target is a real folder, so anything written through the link would show up
         // in it; the end of the loop checks that it stayed empty.
         fs::create_directory(zaklad / "past");
         fs::create_directory_symlink(zaklad / "past", jmeno);
         return true;
       }},
      {"symbolic link to nowhere",
       [](const fs::path& jmeno, const fs::path& zaklad) {
         // The target does not exist, so a check that follows links would take the name for free.
         fs::create_directory_symlink(zaklad / "nic", jmeno);
         return true;
       }},
      {"plain file",
       [](const fs::path& jmeno, const fs::path&) {
         tyrka::test::zapisCele(jmeno, "");
         return true;
       }},
      {"folder of another user",
       [](const fs::path& jmeno, const fs::path&) {
         if (::geteuid() != 0) return false;  // only root can give a folder away
         fs::create_directory(jmeno);
         // A failed chown returns false as well, and the case is skipped.
         return ::chown(jmeno.c_str(), 65534, 65534) == 0;
       }},
  };
  for (const auto& c : pripady) {
    SCOPED_TRACE(c.nazev);
    SlozkaTestu zaklad;
    PromennaProstredi tmpdir("TMPDIR", zaklad.cesta.string());
    const fs::path jmeno = zaklad / jmenoUzivatele();
    if (!c.zasad(jmeno, zaklad.cesta)) {
      std::cout << "[ SKIPPED  ] " << c.nazev << ": cannot be set up as this user\n";
      continue;
    }
    std::vector<std::string> log;
    tyrka::sys::nastavLogSink([&](std::string_view r) { log.emplace_back(r); });
    const fs::path s = docasnaSlozka();
    // The sink holds a reference to log, which ends with this round of the loop, so it is detached
    // first.
    tyrka::sys::nastavLogSink(nullptr);

    EXPECT_NE(s, jmeno);
    // TMPDIR changes with each case, so a fallback remembered from an earlier case must not be
    // returned here.
    EXPECT_EQ(s.parent_path(), zaklad.cesta);
    // rfind from position 0 is a prefix test: the fallback's name is the usual one, a dash and
    // something more.
    EXPECT_EQ(s.filename().string().rfind(jmenoUzivatele() + "-", 0), 0u) << s;
    EXPECT_TRUE(jeNaseSlozka0700(s));
    EXPECT_EQ(docasnaSlozka(), s);  // the same fallback for the rest of the process
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("dočasná složka: " + jmeno.string() + " odmítnuta"), std::string::npos) << log[0];
    // Only the first case makes this folder.
    if (fs::exists(zaklad / "past")) {
      EXPECT_TRUE(fs::is_empty(zaklad / "past"));
    }
  }
}

TEST(DocasnaSlozka, NewFoldersAreUniqueAndPrivate) {
  SlozkaTestu zaklad;
  PromennaProstredi tmpdir("TMPDIR", zaklad.cesta.string());
  const fs::path a = novaDocasnaSlozka("cisteni-");
  const fs::path b = novaDocasnaSlozka("cisteni-");
  // A prefix with slashes must not lead out of the temporary folder: they become underscores, so
  // "../ven/" starts a single name, ".._ven_".
  const fs::path c = novaDocasnaSlozka("../ven/");
  EXPECT_NE(a, b);
  for (const auto& p : {a, b, c}) {
    EXPECT_EQ(p.parent_path(), docasnaSlozka()) << p;
    EXPECT_TRUE(jeNaseSlozka0700(p)) << p;
  }
  EXPECT_EQ(a.filename().string().rfind("cisteni-", 0), 0u);
  EXPECT_EQ(c.filename().string().rfind(".._ven_", 0), 0u) << c;
}

namespace {

TEST(DocasnaSlozkaNa, NaStejnemSouboroveSystemuObecnaJinakVedleMista) {
  SlozkaTestu slozka;
  PromennaProstredi tmp("TMPDIR", slozka.cesta.string());
  const fs::path obecna = docasnaSlozka();
  // Same file system as the temporary folder: the general folder, also for a place not made yet.
  EXPECT_EQ(tyrka::sys::docasnaSlozkaNa(slozka / "nahravky" / "schuzky"), obecna);
  // /dev/shm is a file system of its own on Linux: a hidden per-user folder beside the place instead.
  struct stat a {}, b {};
  // The second half needs /dev/shm to be writable and on another device than the test folder;
  // elsewhere it is left out and the test passes on the first half alone.
  if (::stat("/dev/shm", &a) == 0 && ::stat(slozka.cesta.c_str(), &b) == 0 && a.st_dev != b.st_dev &&
      ::access("/dev/shm", W_OK) == 0) {
    // The process id keeps test runs going on at the same time apart.
    const fs::path misto = fs::path("/dev/shm") / ("zrm-test-" + std::to_string(::getpid()));
    fs::create_directories(misto);
    const fs::path na = tyrka::sys::docasnaSlozkaNa(misto);
    EXPECT_EQ(na, misto / ("." + jmenoUzivatele()));
    EXPECT_TRUE(jeNaseSlozka0700(na));
    fs::remove_all(misto);
  }
}

}  // namespace
