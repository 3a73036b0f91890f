// The Trash in a fresh home without a data folder (Qt alone would move the item into the current folder), a
// folder as one item, a second item of the same name, a missing item, and a root on another disk.
#include "platform/sys/Kos.h"

#include "support/DocasnyDomov.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tyrka {
namespace {

namespace fs = std::filesystem;

void zapisKos(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

std::string prectiKos(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

std::vector<std::string> jmenaVKosi(const fs::path& slozka) {
  std::vector<std::string> v;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(slozka, ec)) v.push_back(e.path().filename().string());
  std::sort(v.begin(), v.end());
  return v;
}

class Kos : public test::DocasnyDomovFixture {
 protected:
  fs::path kos() const { return domov / ".local/share/Trash"; }
};

TEST_F(Kos, FreshHomeGetsItsTrashAndTheItemItsInfo) {
  fs::remove_all(domov / ".local");  // a home as a new user has it
  const fs::path soubor = domov / "Movies/zrm-nahravky/videa/a.mov";
  zapisKos(soubor, "film");
  const fs::path puvodniSlozka = fs::current_path();
  const auto predtim = jmenaVKosi(puvodniSlozka);

  const fs::path kam = sys::doKose(soubor);

  EXPECT_EQ(kam, kos() / "files/a.mov");
  EXPECT_FALSE(fs::exists(soubor));
  EXPECT_EQ(prectiKos(kos() / "files/a.mov"), "film");
  const std::string info = prectiKos(kos() / "info/a.mov.trashinfo");
  EXPECT_NE(info.find("[Trash Info]"), std::string::npos) << info;
  EXPECT_NE(info.find("Path=" + soubor.string()), std::string::npos) << info;
  EXPECT_NE(info.find("DeletionDate="), std::string::npos) << info;
  EXPECT_EQ(jmenaVKosi(puvodniSlozka), predtim) << "nothing lands in the current folder";
  struct stat st {};
  ASSERT_EQ(::stat((domov / ".local/share").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(Kos, FolderGoesAsOneItemAndSameNameTwiceKeepsBoth) {
  const fs::path slozka = domov / "schuzky/2025-03-14_10-00-00";
  zapisKos(slozka / "mic.m4a", "m");
  zapisKos(slozka / "metadata.json", "{}");
  sys::doKose(slozka);
  EXPECT_FALSE(fs::exists(slozka));
  EXPECT_EQ(jmenaVKosi(kos() / "files"), std::vector<std::string>{"2025-03-14_10-00-00"});
  EXPECT_EQ(jmenaVKosi(kos() / "files/2025-03-14_10-00-00"), (std::vector<std::string>{"metadata.json", "mic.m4a"}));
  EXPECT_EQ(jmenaVKosi(kos() / "info"), std::vector<std::string>{"2025-03-14_10-00-00.trashinfo"});

  zapisKos(slozka / "mic.m4a", "druha");
  const fs::path druha = sys::doKose(slozka);
  EXPECT_NE(druha, kos() / "files/2025-03-14_10-00-00");
  EXPECT_EQ(prectiKos(druha / "mic.m4a"), "druha");
  EXPECT_EQ(jmenaVKosi(kos() / "files").size(), 2u);
  EXPECT_EQ(jmenaVKosi(kos() / "info").size(), 2u);
}

TEST_F(Kos, MissingItemThrowsWithItsPath) {
  try {
    sys::doKose(domov / "nic.mov");
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find((domov / "nic.mov").string()), std::string::npos) << e.what();
  }
}

// A recordings root on another disk: the item goes to that disk's own Trash at its top, not across disks.
TEST_F(Kos, RootOnAnotherDiskUsesThatDisksTrash) {
  const fs::path jinyDisk = "/dev/shm";
  struct stat d {}, j {};
  if (::stat(domov.cesta().c_str(), &d) != 0 || ::stat(jinyDisk.c_str(), &j) != 0 || d.st_dev == j.st_dev ||
      ::access(jinyDisk.c_str(), W_OK) != 0)
    GTEST_SKIP() << "no writable second disk at " << jinyDisk;
  const std::string jmeno = "zrm-kos-test-" + std::to_string(::getpid()) + ".mov";
  const fs::path soubor = jinyDisk / jmeno;
  zapisKos(soubor, "x");
  const fs::path kam = sys::doKose(soubor);
  const fs::path kosDisku = jinyDisk / (".Trash-" + std::to_string(::getuid()));
  EXPECT_EQ(kam, kosDisku / "files" / jmeno);
  EXPECT_TRUE(fs::exists(kosDisku / "info" / (jmeno + ".trashinfo")));
  EXPECT_FALSE(fs::exists(soubor));
  EXPECT_FALSE(fs::exists(kos() / "files" / jmeno));
  std::error_code ec;
  fs::remove(kam, ec);
  fs::remove(kosDisku / "info" / (jmeno + ".trashinfo"), ec);
}

}  // namespace
}  // namespace tyrka
