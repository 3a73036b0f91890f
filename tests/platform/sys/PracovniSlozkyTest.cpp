// Work folders left by a killed job: which ones the next start removes (owner gone, or no owner and long
// unchanged) and which it keeps (owner running, another name, a planted link).
#include "platform/sys/PracovniSlozky.h"

#include "platform/sys/DocasnaSlozka.h"

#include "SouboryTestPomoc.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using tyrka::test::PromennaProstredi;
using tyrka::test::SlozkaTestu;

namespace {

void soubor(const fs::path& cesta, std::size_t bajtu) {
  std::ofstream(cesta, std::ios::binary) << std::string(bajtu, 'x');
}

std::string startProcesu(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string radek;
  std::getline(stat, radek);
  std::istringstream pole(radek.substr(radek.rfind(')') + 1));
  std::string hodnota;
  for (int i = 3; i <= 22; ++i) pole >> hodnota;
  return hodnota;
}

// The owner line of a process that has ended: a child that exits at once, read before it is reaped.
std::string vlastnikKteryUzSkoncil() {
  const pid_t dite = ::fork();
  if (dite == 0) ::_exit(0);
  std::string stav;
  for (int i = 0; i < 2000 && stav != "Z"; ++i) {
    std::ifstream stat("/proc/" + std::to_string(dite) + "/stat");
    std::string radek;
    std::getline(stat, radek);
    std::istringstream pole(radek.substr(radek.rfind(')') + 1));
    pole >> stav;
    if (stav != "Z") ::usleep(1000);
  }
  const std::string radek = std::to_string(dite) + " " + startProcesu(dite) + "\n";
  int s = 0;
  ::waitpid(dite, &s, 0);
  return radek;
}

void zestarni(const fs::path& slozka, std::chrono::hours o) {
  const auto kdy = fs::file_time_type::clock::now() - o;
  for (const auto& e : fs::recursive_directory_iterator(slozka)) fs::last_write_time(e.path(), kdy);
  fs::last_write_time(slozka, kdy);
}

}  // namespace

TEST(PracovniSlozky, UklidOdstraniJenOpustene) {
  SlozkaTestu misto;
  SlozkaTestu jinde;
  const auto slozka = [&](const std::string& jmeno, std::size_t bajtu, const std::string& vlastnik) {
    fs::create_directories(misto / jmeno);
    soubor(misto / jmeno / "mic-filtr.caf", bajtu);
    if (!vlastnik.empty()) std::ofstream(misto / jmeno / ".vlastnik") << vlastnik;
    return misto / jmeno;
  };
  const std::string mrtvy = vlastnikKteryUzSkoncil();

  const auto moje = slozka("zrm-cisteni-moje", 10, "");
  tyrka::sys::oznacVlastnika(moje);
  const auto poZabiti = slozka("zrm-cisteni-po-zabiti", 1000, mrtvy);
  const auto cizi = slozka("zrm-cisteni-cizi", 200, std::to_string(::getpid()) + " 1\n");  // the number reused
  const auto staraBez = slozka("zrm-zvuk-videa-stara", 30, "");
  zestarni(staraBez, std::chrono::hours(2));
  const auto cerstvaBez = slozka("zrm-zvuk-videa-cerstva", 40, "");
  const auto jinyNazev = slozka("neco-jineho", 50, mrtvy);
  fs::create_directories(jinde / "cil");
  std::ofstream(jinde / "cil" / ".vlastnik") << mrtvy;
  fs::create_directory_symlink(jinde / "cil", misto / "zrm-cisteni-odkaz");

  const auto u = tyrka::sys::uklidOpustenePracovniSlozky({misto.cesta}, {"zrm-cisteni-", "zrm-zvuk-videa-"});
  EXPECT_EQ(u.slozek, 3);
  EXPECT_EQ(u.bajtu, 1000u + 200u + 30u + mrtvy.size() + std::to_string(::getpid()).size() + 3u);
  EXPECT_TRUE(fs::exists(moje));
  EXPECT_FALSE(fs::exists(poZabiti));
  EXPECT_FALSE(fs::exists(cizi));
  EXPECT_FALSE(fs::exists(staraBez));
  EXPECT_TRUE(fs::exists(cerstvaBez));
  EXPECT_TRUE(fs::exists(jinyNazev));
  EXPECT_TRUE(fs::is_symlink(misto / "zrm-cisteni-odkaz"));
  EXPECT_TRUE(fs::exists(jinde / "cil" / ".vlastnik"));

  // A second start finds nothing more.
  EXPECT_EQ(tyrka::sys::uklidOpustenePracovniSlozky({misto.cesta}, {"zrm-cisteni-", "zrm-zvuk-videa-"}).slozek, 0);
}

TEST(PracovniSlozky, NovaDocasnaSlozkaNeseVlastnika) {
  SlozkaTestu zaklad;
  PromennaProstredi tmpdir("TMPDIR", zaklad.cesta.string());
  const fs::path s = tyrka::sys::novaDocasnaSlozka("zrm-zvuk-videa-");
  ASSERT_TRUE(fs::exists(s / ".vlastnik"));
  zestarni(s, std::chrono::hours(5));  // old, but its owner runs
  EXPECT_EQ(tyrka::sys::uklidOpustenePracovniSlozky({s.parent_path()}, {"zrm-zvuk-videa-"}).slozek, 0);
  EXPECT_TRUE(fs::exists(s));
}
