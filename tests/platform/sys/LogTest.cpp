#include "platform/sys/Log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {
struct DocasnyDomov {
  fs::path cesta;
  std::string puvodni;
  DocasnyDomov() {
    char sablona[] = "/tmp/tyrka-log-XXXXXX";
    cesta = mkdtemp(sablona);
    if (const char* h = std::getenv("HOME")) puvodni = h;
    setenv("HOME", cesta.c_str(), 1);
  }
  ~DocasnyDomov() {
    setenv("HOME", puvodni.c_str(), 1);
    fs::remove_all(cesta);
  }
};
std::string precti(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
}  // namespace

TEST(Log, CreatesTheFolderAndWritesOneLineOfTheRightForm) {
  DocasnyDomov d;
  tyrka::zapisDoLogu("video: začátek");
  tyrka::zapisDoLogu("");
  const std::string obsah = precti(d.cesta / "Library/Logs/ZRMTyrka.log");
  std::regex forma(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ video: začátek\n\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ \n)");
  EXPECT_TRUE(std::regex_match(obsah, forma)) << obsah;
}

TEST(Log, LinesFromManyThreadsNeverInterleaveOrGetLost) {
  DocasnyDomov d;
  constexpr int vlaken = 8, radku = 1000;
  std::vector<std::thread> v;
  for (int t = 0; t < vlaken; ++t)
    v.emplace_back([t] {
      for (int i = 0; i < radku; ++i)
        tyrka::zapisDoLogu("test: vlákno " + std::to_string(t) + " řádek " + std::to_string(i) + " " +
                           std::string(100, 'x'));
    });
  for (auto& t : v) t.join();
  std::istringstream in(precti(d.cesta / "Library/Logs/ZRMTyrka.log"));
  std::regex forma(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ test: vlákno (\d) řádek (\d+) x{100})");
  std::map<int, int> dalsi;
  std::string radek;
  int celkem = 0;
  while (std::getline(in, radek)) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(radek, m, forma)) << radek;
    const int t = std::stoi(m[1]), i = std::stoi(m[2]);
    EXPECT_EQ(dalsi[t], i);  // each thread's lines arrive in its own order
    dalsi[t] = i + 1;
    ++celkem;
  }
  EXPECT_EQ(celkem, vlaken * radku);
}

TEST(Log, SinkReceivesWholeLines) {
  std::vector<std::string> radky;
  tyrka::sys::nastavLogSink([&](std::string_view r) { radky.emplace_back(r); });
  tyrka::zapisDoLogu("a: b");
  tyrka::sys::nastavLogSink(nullptr);
  ASSERT_EQ(radky.size(), 1u);
  EXPECT_EQ(radky[0].substr(20), " a: b\n");
}

TEST(Log, FileIsReadableByItsOwnerOnly) {
  DocasnyDomov d;
  tyrka::zapisDoLogu("první řádek");
  const auto prava = fs::status(d.cesta / "Library/Logs/ZRMTyrka.log").permissions();
  EXPECT_EQ(prava & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
  // A log left readable by others by an older build is narrowed on the next line.
  fs::permissions(d.cesta / "Library/Logs/ZRMTyrka.log", fs::perms::others_read, fs::perm_options::add);
  tyrka::zapisDoLogu("druhý řádek");
  const auto potom = fs::status(d.cesta / "Library/Logs/ZRMTyrka.log").permissions();
  EXPECT_EQ(potom & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
}

TEST(Log, AddressesLoseTheirQueryAndFragment) {
  struct Pripad {
    const char* zprava;
    const char* zapsano;
  };
  const Pripad pripady[] = {
      {"sdílení: https://x.cz/v/1?klic=tajne hotovo", "sdílení: https://x.cz/v/1?… hotovo"},
      {"přesměrováno na \"http://127.0.0.1:8/a?token=abc&b=2\"", "přesměrováno na \"http://127.0.0.1:8/a?…\""},
      {"odkaz https://x.cz/p#klic=1 a https://y.cz/q?a=1", "odkaz https://x.cz/p?… a https://y.cz/q?…"},
      {"adresa https://x.cz/cesta bez dotazu?", "adresa https://x.cz/cesta bez dotazu?"},
      {"otazka? bez adresy", "otazka? bez adresy"},
  };
  for (const auto& p : pripady) EXPECT_EQ(tyrka::sys::bezDotazu(p.zprava), p.zapsano) << p.zprava;

  std::vector<std::string> radky;
  tyrka::sys::nastavLogSink([&](std::string_view r) { radky.emplace_back(r); });
  tyrka::zapisDoLogu("odkaz https://x.cz/v?klic=tajne");
  tyrka::sys::nastavLogSink(nullptr);
  ASSERT_EQ(radky.size(), 1u);
  EXPECT_EQ(radky[0].find("tajne"), std::string::npos) << radky[0];
}
