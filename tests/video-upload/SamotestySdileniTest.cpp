// The sharing self-tests' bodies against the fake service, with the live upload's waits and the modes'
// sleeps shortened twentyfold.
#include "selftest/SamotestySdileni.h"

#include "base/Sluzba.h"
#include "platform/sys/DocasnaSlozka.h"
#include "platform/sys/UlozisteNastaveni.h"
#include "video-upload/ZiveNahravani.h"
#include "NahravaniPomoc.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <iterator>
#include <regex>
#include <thread>

namespace tyrka::test {
namespace {

constexpr std::uint64_t MiB = 1'048'576;

class SamotestySdileni : public NahravaniTest {
 protected:
  void SetUp() override {
    NahravaniTest::SetUp();
    ASSERT_TRUE(ulozTokenTyrky("tok"));
    domov.nastavPromennou("TMPDIR", domov.tmp().string());
    std::filesystem::create_directories(domov.tmp());
    zdroj = domov.tmp() / "zdroj.mov";
    const auto data = bajtyFilmu(10 * MiB, 5);
    std::ofstream(zdroj, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
  }

  // The self-test's own pauses, twenty times shorter.
  static void kratce(std::chrono::duration<double> d) { std::this_thread::sleep_for(d / 20); }

  std::filesystem::path zdroj;
  ZiveNahravani zive{SluzbaTyrky::zeSouboru(), [](double, std::stop_token stop) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the live upload's pause between its looks
    return !stop.stop_requested();
  }};
};

TEST_F(SamotestySdileni, SdileniSouboru) {
  const auto text = samotest::testSdileni({zdroj.string()});
  EXPECT_EQ(text.rfind("https://tyrka.example/v/zdroj za ", 0), 0u) << text;
  EXPECT_EQ(sluzba.posledni("/api/video/zdroj/hotovo")->parametr("nazev"), "Test sdílení (smazat)");
  EXPECT_FALSE(sluzba.posledni("/api/video/zdroj/hotovo")->parametr("delka"));

  EXPECT_EQ(samotest::testSdileni({(domov.tmp() / "neni.mov").string()}).rfind("chyba: ", 0), 0u);
  ASSERT_TRUE(ulozTokenTyrky(""));
  EXPECT_EQ(samotest::testSdileni({zdroj.string()}), "chyba: bez tokenu");
}

// The finish asks for the summary ("prepis"="mac") as the program's does: only with the switch on and the tool
// ready, in every sharing mode that finishes a file.
TEST_F(SamotestySdileni, ShrnutiJakoProgram) {
  struct Pripad {
    std::optional<bool> prepinac;  // "shrnutiPresClaude"; absent: not stored
    int nastroj;                   // 0 no question, 1 not ready, 2 ready
    bool prepis;
  };
  const std::vector<Pripad> pripady = {
      {true, 2, true}, {true, 1, false}, {true, 0, false}, {false, 2, false}, {std::nullopt, 2, false},
  };
  for (const auto& p : pripady) {
    SCOPED_TRACE(std::to_string(p.prepinac.value_or(-1)) + "/" + std::to_string(p.nastroj));
    auto& ul = sys::UlozisteNastaveni::sdilene();
    if (p.prepinac)
      ul.nastav("shrnutiPresClaude", *p.prepinac);
    else
      ul.odstran("shrnutiPresClaude");
    int dotazu = 0;
    samotest::ShrnutiPripraveno otazka;
    if (p.nastroj)
      otazka = [&dotazu, p] {
        ++dotazu;
        return p.nastroj == 2;
      };
    const auto text = samotest::testSdileni({zdroj.string()}, otazka);
    ASSERT_EQ(text.rfind("https://tyrka.example/v/zdroj za ", 0), 0u) << text;
    const auto hotovo = sluzba.posledni("/api/video/zdroj/hotovo");
    ASSERT_TRUE(hotovo);
    EXPECT_EQ(hotovo->parametr("prepis"), p.prepis ? std::optional<std::string>("mac") : std::nullopt);
  }
  sys::UlozisteNastaveni::sdilene().odstran("shrnutiPresClaude");
}

// A 10 MiB source grows in five 2 MiB steps; the change at byte 30 after the stop spoils piece 0 on the
// service, and the finishing upload sends whatever is missing or spoiled. How many pieces the live upload got to
// the service before the stop depends on the machine's speed: piece 1 at most (piece 0 is spoiled, the growing
// tail is not sent live); after the finishing upload the service holds the file exactly.
TEST_F(SamotestySdileni, ZiveSoubor) {
  const auto text = samotest::testZiveSoubor(zive, {zdroj.string()}, kratce);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(text, m, std::regex(" \\| kusů 3, při stopce na serveru platných [01] \\| odkaz ")))
      << text;
  const auto rozdeleni = static_cast<std::size_t>(m.position(0));
  const std::string jmeno = text.substr(text.rfind(" | ") + 3);
  EXPECT_EQ(jmeno.rfind("test-zive-", 0), 0u) << text;
  const auto soubor = sys::docasnaSlozka() / jmeno;
  const std::string id = KusyVidea::idVidea(soubor);
  EXPECT_EQ(text.substr(0, rozdeleni), "https://tyrka.example/v/" + id);
  EXPECT_EQ(zive.video(), std::nullopt);

  std::ifstream f(soubor, std::ios::binary);
  const std::string data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  ASSERT_EQ(data.size(), 10 * MiB);
  EXPECT_EQ(data.substr(30, 16), std::string(16, '\x07'));
  EXPECT_EQ(kusy.soubor("/api/video", id), data);
  EXPECT_EQ(sluzba.posledni("/api/video/" + id + "/hotovo")->parametr("nazev"), "Test průběžného posílání (smazat)");

  // With the size word 1 only the first MiB is sent.
  const auto maly = samotest::testZiveSoubor(zive, {zdroj.string(), "1"}, kratce);
  EXPECT_NE(maly.find(" | kusů 1, při stopce na serveru platných 0 | "), std::string::npos) << maly;
}

TEST_F(SamotestySdileni, PlatneKusy) {
  EXPECT_EQ(samotest::platnychNaServeru({"a", "b", "c"}, {{0, "a"}, {1, "B"}, {2, "c"}, {3, "d"}}), 2);
  EXPECT_EQ(samotest::platnychNaServeru({}, {{0, "a"}}), 0);
}

}  // namespace
}  // namespace tyrka::test
