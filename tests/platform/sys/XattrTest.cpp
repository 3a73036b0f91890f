#include "platform/sys/Xattr.h"

#include "SouboryTestPomoc.h"

#include <gtest/gtest.h>

#include <sys/xattr.h>

#include <cerrno>
#include <cstring>

namespace fs = std::filesystem;
using tyrka::sys::Xattr;
using tyrka::sys::XattrNepodporovano;
using tyrka::test::SlozkaTestu;

TEST(Xattr, SetGetRemoveWithTheUserPrefix) {
  SlozkaTestu d;
  const fs::path f = d / "video.mov.zvuk.m4a";
  tyrka::test::zapisCele(f, "zvuk");
  if (Xattr::nepodporuje(f)) GTEST_SKIP() << "the file system of /tmp refuses user attributes";

  EXPECT_EQ(Xattr::precti(f, "cz.zubrovnik.cisteni"), std::nullopt);
  Xattr::nastav(f, "cz.zubrovnik.cisteni", "1");
  EXPECT_EQ(Xattr::precti(f, "cz.zubrovnik.cisteni"), "1");
  // Stored under the user namespace, without a terminator.
  char buf[16] = {};
  EXPECT_EQ(::getxattr(f.c_str(), "user.cz.zubrovnik.cisteni", buf, sizeof buf), 1);

  const std::string binarni("a\0b\xff", 4);
  Xattr::nastav(f, "cz.zubrovnik.cisteni", binarni);
  EXPECT_EQ(Xattr::precti(f, "cz.zubrovnik.cisteni"), binarni);
  Xattr::nastav(f, "cz.zubrovnik.cisteni", "");
  EXPECT_EQ(Xattr::precti(f, "cz.zubrovnik.cisteni"), "");  // empty is present, not absent

  Xattr::odstran(f, "cz.zubrovnik.cisteni");
  EXPECT_EQ(Xattr::precti(f, "cz.zubrovnik.cisteni"), std::nullopt);
  EXPECT_NO_THROW(Xattr::odstran(f, "cz.zubrovnik.cisteni"));
}

TEST(Xattr, FailuresOtherThanAbsentThrowWithPathAndReason) {
  SlozkaTestu d;
  const fs::path chybi = d / "neni.m4a";
  try {
    Xattr::precti(chybi, "cz.zubrovnik.cisteni");
    ADD_FAILURE() << "no exception for a missing file";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(chybi.string()), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find(std::strerror(ENOENT)), std::string::npos) << e.what();
  }
  EXPECT_THROW(Xattr::nastav(chybi, "a", "1"), std::runtime_error);
  EXPECT_THROW(Xattr::odstran(chybi, "a"), std::runtime_error);
}

TEST(Xattr, RefusingFileSystemIsReportedSoCallersCanFallBack) {
  // procfs takes no user attributes.
  const fs::path f = "/proc/self/status";
  EXPECT_TRUE(Xattr::nepodporuje(f));
  EXPECT_THROW(Xattr::precti(f, "cz.zubrovnik.cisteni"), XattrNepodporovano);

  SlozkaTestu d;
  tyrka::test::zapisCele(d / "f", "");
  const bool tmpOdmita = ::setxattr((d / "f").c_str(), "user.zkouska", "1", 1, 0) != 0 && errno == ENOTSUP;
  EXPECT_EQ(Xattr::nepodporuje(d / "f"), tmpOdmita);
}
