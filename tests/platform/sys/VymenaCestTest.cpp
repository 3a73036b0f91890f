// The one-step exchange of two folders, the start of a program that outlives us, the one-instance lock.

#include "platform/sys/OdpojenyProces.h"
#include "platform/sys/Proces.h"
#include "platform/sys/VymenaCest.h"
#include "platform/sys/ZamekAplikace.h"

#include <gtest/gtest.h>

#include "support/DocasnyDomov.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>

namespace tyrka::sys {
namespace {

namespace fs = std::filesystem;

std::string precti(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

TEST(VymenaCest, DveSlozkySiVymeniJmenaAChybejiciCilSeOdmitne) {
  test::DocasnyDomov domov;
  fs::create_directories(domov / "a/vnitrek");
  fs::create_directories(domov / "jinde/b");
  std::ofstream(domov / "a/vnitrek/soubor") << "A";
  std::ofstream(domov / "jinde/b/soubor") << "B";
  vymenCesty(domov / "a", domov / "jinde/b");
  EXPECT_EQ(precti(domov / "a/soubor"), "B");
  EXPECT_EQ(precti(domov / "jinde/b/vnitrek/soubor"), "A");
  try {
    vymenCesty(domov / "a", domov / "neni");
    FAIL() << "výměna s chybějící cestou prošla";
  } catch (const ChybaVymeny& e) {
    EXPECT_EQ(e.kod(), ENOENT);
    EXPECT_NE(std::string(e.what()).find("neni"), std::string::npos);
  }
  EXPECT_EQ(precti(domov / "a/soubor"), "B");
}

TEST(OdpojenyProces, DostaneRouruPodCislemAVlastniRelaci) {
  test::DocasnyDomov domov;
  int roura[2];
  ASSERT_EQ(::pipe2(roura, O_CLOEXEC), 0);
  const auto vystup = domov / "vystup";
  // The child reads its fd 3 to the end and writes what it got and its session id.
  const pid_t pid = spustOdpojene({.argumenty = {"sh", "-c", "cat <&3 > \"$1\"; ps -o sid= -p $$ >> \"$1\"", "sh",
                                                 vystup.string()},
                                   .deskriptory = {{roura[0], 3}}});
  ::close(roura[0]);
  ASSERT_EQ(::write(roura[1], "ahoj\n", 5), 5);
  ::close(roura[1]);
  EXPECT_EQ(pockejNaKonec(pid), 0);
  const std::string text = precti(vystup);
  ASSERT_EQ(text.substr(0, 5), "ahoj\n");
  EXPECT_EQ(std::stoi(text.substr(5)), pid) << "nová relace má id procesu";
  EXPECT_THROW(spustOdpojene({.argumenty = {"/neni/takovy-program"}}), ChybaSpusteni);
}

TEST(ZamekAplikace, DruhyDrzitelHoNedostaneDokudPrvniNeuvolni) {
  test::DocasnyDomov domov;
  const auto soubor = souborZamkuAplikace(domov.cesta());
  ZamekAplikace prvni(soubor);
  ZamekAplikace druhy(soubor);
  ASSERT_TRUE(prvni.otevreny());
  EXPECT_TRUE(prvni.zkus());
  EXPECT_TRUE(prvni.zkus());
  EXPECT_FALSE(druhy.zkus());
  // Another process sees it taken too (flock is per open file, held across fork-less processes).
  const auto jiny = spust({.argumenty = {"flock", "-n", soubor.string(), "true"}});
  EXPECT_EQ(jiny.kod, 1);
  prvni.uvolni();
  EXPECT_TRUE(druhy.zkus());
  EXPECT_FALSE(prvni.zkus());
}

}  // namespace
}  // namespace tyrka::sys
