/*
 * Checks that zapisAtomicky replaces a file as a whole, with the right permissions, and cleans up
 * after a failure. Each test works in its own SlozkaTestu folder, writes through the function and
 * then looks at the content, the mode bits and the names left in the folder. A concurrent reader
 * looks for torn content, and a table of prepared obstacles drives the failures. The umask and the
 * immutable flag outlive a single call, so the tests that change them also put them back.
 */
#include "platform/sys/AtomickyZapis.h"

#include "SouboryTestPomoc.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;
using tyrka::sys::MoznostiZapisu;
using tyrka::sys::zapisAtomicky;
using tyrka::test::prectiCele;
using tyrka::test::SlozkaTestu;

namespace {

// Names in the folder other than the expected ones (leftover temporary files).
std::vector<std::string> cizi(const fs::path& slozka, std::initializer_list<std::string> cekane) {
  std::vector<std::string> v;
  for (const auto& e : fs::directory_iterator(slozka)) {
    const auto jmeno = e.path().filename().string();
    // Collects the unexpected names instead of counting them.
    if (std::find(cekane.begin(), cekane.end(), jmeno) == cekane.end()) v.push_back(jmeno);
  }
  return v;
}

// The umask belongs to the whole process, so it is restored at the end of the scope, even when an
// assertion returns early.
struct Umask {
  mode_t puvodni;
  explicit Umask(mode_t m) : puvodni(::umask(m)) {}
  ~Umask() { ::umask(puvodni); }
};

}  // namespace

TEST(AtomickyZapis, ReadersSeeTheOldOrTheNewContentNeverAMix) {
  SlozkaTestu d;
  const fs::path cil = d / "metadata.json";
  // The contents differ in letter and length (262144 and 65543 bytes), so a truncated or mixed
  // read equals neither.
  const std::string a(256 * 1024, 'a'), b(64 * 1024 + 7, 'b');
  // The file has to exist before the reader starts, or a read of a missing file would count as
  // bad.
  zapisAtomicky(cil, a);

  std::atomic<bool> konec{false};
  std::atomic<int> spatne{0}, cteni{0};
  std::thread ctenar([&] {
    while (!konec.load()) {
      const std::string s = prectiCele(cil);
      if (s != a && s != b) ++spatne;
      ++cteni;
    }
  });
  // Even rounds write b and odd ones a, so the last round, 39, leaves a, as checked below. The
  // wait for 20 reads then keeps the test from passing with a reader that hardly ran.
  for (int i = 0; i < 40; ++i) zapisAtomicky(cil, i % 2 ? a : b);
  while (cteni.load() < 20) std::this_thread::yield();
  konec = true;
  ctenar.join();

  EXPECT_EQ(spatne.load(), 0);
  EXPECT_EQ(prectiCele(cil), a);
  EXPECT_TRUE(cizi(d.cesta, {"metadata.json"}).empty());
}

TEST(AtomickyZapis, ModeIsOwnerOnlyFromCreationWhenAskedOtherwiseFollowsUmask) {
  SlozkaTestu d;
  Umask u(0);  // with no umask only our own choice keeps others out
  zapisAtomicky(d / "token", "tajne", MoznostiZapisu{.jenProVlastnika = true});
  zapisAtomicky(d / "verejny", "x");
  EXPECT_EQ(tyrka::test::pravaSouboru(d / "token"), 0600u);
  EXPECT_EQ(tyrka::test::pravaSouboru(d / "verejny"), 0666u);

  // Replacing a world-readable file with an owner-only one leaves it owner-only.
  zapisAtomicky(d / "verejny", "tajne", MoznostiZapisu{.jenProVlastnika = true});
  // The mode comes from the new write's options, not from the file being replaced, which had 0666.
  EXPECT_EQ(tyrka::test::pravaSouboru(d / "verejny"), 0600u);
  EXPECT_EQ(prectiCele(d / "verejny"), "tajne");
}

TEST(AtomickyZapis, CreatesMissingFoldersOnlyWhenAsked) {
  SlozkaTestu d;
  const fs::path cil = d / "a/b/nastaveni.json";
  EXPECT_THROW(zapisAtomicky(cil, "{}"), std::runtime_error);
  // The refused write must not leave even the first folder of the path behind.
  EXPECT_FALSE(fs::exists(d / "a"));

  zapisAtomicky(cil, "{}", MoznostiZapisu{.jenProVlastnika = true, .vytvorSlozky = true});
  EXPECT_EQ(prectiCele(cil), "{}");
  EXPECT_EQ(tyrka::test::pravaSouboru(d / "a"), 0700u);
  EXPECT_EQ(tyrka::test::pravaSouboru(d / "a/b"), 0700u);
}

TEST(AtomickyZapis, FailureThrowsWithPathAndReasonAndLeavesNoTemporaryFile) {
  struct Pripad {
    const char* nazev;
    // Prepares the folder; returns the target path, or nothing when the case cannot be set up here.
    std::function<std::optional<fs::path>(const fs::path&)> priprav;
    // Null where only the path in the message is checked.
    const char* duvod;  // strerror text expected in the message
  };
  const Pripad pripady[] = {
      {"parent is a file",
       [](const fs::path& d) -> std::optional<fs::path> {
         tyrka::test::zapisCele(d / "soubor", "x");
         return d / "soubor/metadata.json";
       },
       std::strerror(ENOTDIR)},
      {"target is a folder: the rename fails after the temporary file was written",
       [](const fs::path& d) -> std::optional<fs::path> {
         // A file cannot be renamed over a directory, so the write gets as far as its last step
         // and has a temporary file to remove.
         fs::create_directories(d / "metadata.json/obsah");
         return d / "metadata.json";
       },
       nullptr},
      {"folder nobody may write to",
       [](const fs::path& d) -> std::optional<fs::path> {
         fs::create_directory(d / "zamceno");
         if (::geteuid() != 0) {
           ::chmod((d / "zamceno").c_str(), 0555);
           return d / "zamceno/metadata.json";
         }
         // Root writes anywhere; an immutable folder refuses even root.
         const int fd = ::open((d / "zamceno").c_str(), O_RDONLY | O_DIRECTORY);
         int priznaky = 0;
         bool ok = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &priznaky) == 0;
         // The flags are read first and one bit is added, so the folder's other flags stay as they
         // were.
         priznaky |= FS_IMMUTABLE_FL;
         ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &priznaky) == 0;
         if (fd >= 0) ::close(fd);
         // Reached when the file system lacks the flag or the process may not set it; the case is
         // then reported as skipped.
         if (!ok) return std::nullopt;
         return d / "zamceno/metadata.json";
       },
       nullptr},
  };
  for (const auto& p : pripady) {
    SCOPED_TRACE(p.nazev);
    SlozkaTestu d;
    const auto cil = p.priprav(d.cesta);
    if (!cil) {
      std::cout << "[ SKIPPED  ] " << p.nazev << ": cannot be set up on this file system\n";
      continue;
    }
    // Stays empty if nothing is thrown, and then the search for the path fails, so a missing
    // exception is caught without a separate check.
    std::string zprava;
    try {
      zapisAtomicky(*cil, "{\"novy\": true}");
    } catch (const std::runtime_error& e) {
      zprava = e.what();
    }
    EXPECT_NE(zprava.find(cil->string()), std::string::npos) << zprava;
    if (p.duvod) {
      EXPECT_NE(zprava.find(p.duvod), std::string::npos) << zprava;
    }

    // Undo the immutable flag before looking and cleaning up.
    const int fd = ::open((d / "zamceno").c_str(), O_RDONLY | O_DIRECTORY);
    // Only the last case makes this folder; in the others the open fails and there is nothing to
    // undo.
    if (fd >= 0) {
      int priznaky = 0;
      if (::ioctl(fd, FS_IOC_GETFLAGS, &priznaky) == 0) {
        priznaky &= ~FS_IMMUTABLE_FL;
        ::ioctl(fd, FS_IOC_SETFLAGS, &priznaky);
      }
      ::close(fd);
    }
    // Searches at every depth, since the target may lie in a subfolder.
    for (const auto& e : fs::recursive_directory_iterator(d.cesta))
      EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
  }
}
