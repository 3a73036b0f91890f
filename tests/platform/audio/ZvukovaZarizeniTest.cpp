// Devices, volume and input holders against the test sound server.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include "PulseTestPomoc.h"
#include "platform/audio/ChybaZvuku.h"
#include "platform/audio/ZvukovaZarizeni.h"
#include "platform/audio/SondaMikrofonu.h"
#include "support/Cekani.h"

namespace tyrka::audio {
namespace {

using namespace std::chrono_literals;

// The candidates handed to hovorovaAplikace. The recorder test expects "us.zoom.xos" back, so that
// entry has to stay in the list.
const std::vector<std::string> kSeznam{
    "net.whatsapp.WhatsApp",     "desktop.WhatsApp",     "us.zoom.xos",
    "com.microsoft.teams2",      "com.microsoft.teams",  "com.apple.FaceTime",
    "com.tinyspeck.slackmacgap", "com.hnc.Discord",      "com.facebook.archon",
    "com.google.Chrome",         "com.apple.Safari",     "company.thebrowser.Browser",
    "com.microsoft.edgemac",     "org.mozilla.firefox",  "com.brave.Browser",
    "com.skype.skype",           "ru.keepcoder.Telegram"};

// A skip raised in SetUp also keeps the test body from running, so the bodies below can assume the
// test sound server. The log capture is a member and therefore exists before SetUp runs.
class ZvukovaZarizeniTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::vTestovacimProstredi()) GTEST_SKIP() << "potřebuje zvukový server scripts/test-env";
  }
  test::ZachytLogu log_;
};

// Asks for the device list anew on each call, so pouzivano reflects the moment of the call. An
// unknown name gives nullopt, and callers that use -> directly rely on the device being there.
std::optional<VstupniZarizeni> najdi(const std::string& nazev) {
  for (auto& z : vstupniZarizeni()) {
    if (z.nazev == nazev) return z;
  }
  return std::nullopt;
}

TEST_F(ZvukovaZarizeniTest, seznamVstupuBezMonitoru) {
  const auto vstupy = vstupniZarizeni();
  const auto mikrofon = std::find_if(vstupy.begin(), vstupy.end(), [](auto& z) { return z.nazev == "tyrka_mikrofon"; });
  // Fatal on purpose: the lines below dereference the iterator, which must not be end().
  ASSERT_NE(mikrofon, vstupy.end());
  EXPECT_EQ(mikrofon->druh, DruhVstupu::virtualni);
  EXPECT_TRUE(mikrofon->vychozi);
  EXPECT_EQ(mikrofon->popis, "Virtualni_mikrofon");
  EXPECT_EQ(mikrofon->frekvence_hz, 48000);
  EXPECT_GE(mikrofon->kanaly, 1);
  // Exactly one input may carry the default flag. Checking only the microphone's own flag would
  // miss a second default.
  EXPECT_EQ(std::count_if(vstupy.begin(), vstupy.end(), [](auto& z) { return z.vychozi; }), 1);
  for (const auto& z : vstupy) {
    EXPECT_EQ(z.nazev.find(".monitor"), std::string::npos) << z.nazev;
  }
  EXPECT_EQ(vychoziVstup(), "tyrka_mikrofon");
}

TEST_F(ZvukovaZarizeniTest, vychoziVystupAJehoMonitor) {
  const auto v = vychoziVystup();
  EXPECT_EQ(v.nazev, "tyrka_reproduktor");
  EXPECT_EQ(v.monitor, "tyrka_reproduktor.monitor");
  EXPECT_EQ(v.frekvence_hz, 48000);
  EXPECT_EQ(v.kanaly, 2);
}

TEST_F(ZvukovaZarizeniTest, hovorovaAplikaceDrziVstupJenDokudNahrava) {
  // No call before.
  EXPECT_EQ(hovorovaAplikace(drziteleVstupu(), kSeznam, getpid()), std::nullopt);
  ASSERT_FALSE(najdi("tyrka_mikrofon")->pouzivano);

  // A recorder posing as Zoom records the default input for a while.
  auto beh = std::async(std::launch::async, [] {
    return test::spustNastroj({"parecord", "--device=tyrka_mikrofon", "/dev/null"},
                              {{"PULSE_PROP", "application.process.binary=zoom"}}, 2500ms);
  });
  EXPECT_TRUE(tyrka::test::pockejNa(
      [] { return hovorovaAplikace(drziteleVstupu(), kSeznam, getpid()) == std::optional<std::string>("us.zoom.xos"); },
      2s));
  // Without this flag the checks inside the loop would pass unnoticed when no holder with the
  // binary "zoom" is listed.
  bool nalezen = false;
  for (const auto& d : drziteleVstupu()) {
    if (d.binarka == "zoom") {
      nalezen = true;
      EXPECT_EQ(d.zdroj, "tyrka_mikrofon");
      EXPECT_FALSE(d.zMonitoru);
      // Only the process binary was overridden through PULSE_PROP, so the application name is
      // still the tool's own.
      EXPECT_EQ(d.nazevAplikace, "parecord");
      EXPECT_TRUE(d.pid.has_value());
    }
  }
  EXPECT_TRUE(nalezen);
  EXPECT_TRUE(najdi("tyrka_mikrofon")->pouzivano);

  // Waits for the recorder to finish. Only then can the two polls below expect the input to be
  // released, and they allow 2 s because the server may take a moment to drop the stream.
  const auto vysledek = beh.get();
  EXPECT_TRUE(vysledek.vyprselo);  // it recorded until we ended it
  EXPECT_TRUE(tyrka::test::pockejNa([] { return !hovorovaAplikace(drziteleVstupu(), kSeznam, getpid()); }, 2s));
  EXPECT_TRUE(tyrka::test::pockejNa([] { return !najdi("tyrka_mikrofon")->pouzivano; }, 2s));
}

TEST_F(ZvukovaZarizeniTest, hlasitostVstupu) {
  // The volume belongs to the server and outlives this test, so the starting value is kept and put
  // back before the error cases.
  const auto puvodni = hlasitostVstupu();
  EXPECT_FALSE(puvodni.ztlumeno);

  nastavHlasitostVstupu(0.5f);
  EXPECT_NEAR(hlasitostVstupu().hlasitost, 0.5f, 0.01f);
  // The call without a name and the call with one must agree, because tyrka_mikrofon is the
  // default input. The next step checks the same in the other direction: set by name, read as
  // default.
  EXPECT_NEAR(hlasitostVstupu(std::string("tyrka_mikrofon")).hlasitost, 0.5f, 0.01f);

  nastavHlasitostVstupu(0.25f, std::string("tyrka_mikrofon"));
  EXPECT_NEAR(hlasitostVstupu().hlasitost, 0.25f, 0.01f);

  nastavHlasitostVstupu(1.7f);  // beyond full: clamped
  EXPECT_NEAR(hlasitostVstupu().hlasitost, 1.0f, 0.001f);

  nastavHlasitostVstupu(puvodni.hlasitost);
  EXPECT_NEAR(hlasitostVstupu().hlasitost, puvodni.hlasitost, 0.01f);

  // Both reading and setting report an unknown source by throwing, not by falling back to the
  // default input.
  EXPECT_THROW(hlasitostVstupu(std::string("tyrka_zadny_takovy_zdroj")), ChybaZvuku);
  EXPECT_THROW(nastavHlasitostVstupu(0.5f, std::string("tyrka_zadny_takovy_zdroj")), ChybaZvuku);
}

}  // namespace
}  // namespace tyrka::audio

namespace tyrka::audio {
namespace {

// The microphone permission is a record stream that opens: with the test server's virtual microphone it does,
// with the server address pointing nowhere it does not (and nothing is started in its place).
TEST(SondaMikrofonuTest, SVirtualnimMikrofonemANeBezServeru) {
  if (!test::vTestovacimProstredi()) GTEST_SKIP() << "potřebuje zvukový server scripts/test-env";
  EXPECT_TRUE(mikrofonDostupny(std::chrono::seconds(10)));
  const char* puvodni = std::getenv("PULSE_SERVER");
  // Copied before setenv, which may invalidate the pointer getenv returned. From then on puvodni
  // only tells whether the variable was set at all.
  const std::string zaloha = puvodni ? puvodni : "";
  // Gives a socket path, "nikdo", that the test never creates, so there is nothing to connect to.
  test::DocasnaSlozka slozka;
  ::setenv("PULSE_SERVER", ("unix:" + (slozka.cesta() / "nikdo").string()).c_str(), 1);
  EXPECT_FALSE(mikrofonDostupny(std::chrono::seconds(2)));
  // An unset variable and an empty one are different states, so a variable that was missing is
  // removed again, not set to "".
  if (puvodni) {
    ::setenv("PULSE_SERVER", zaloha.c_str(), 1);
  } else {
    ::unsetenv("PULSE_SERVER");
  }
}

// The process's connection ends when the program says so, its thread joined there and then, instead of in
// the static destruction at exit; a later query connects anew.
TEST(UkonceniSpojeni, VlaknoSeUkonciHnedADalsiDotazSePripojiZnovu) {
  if (!test::vTestovacimProstredi()) GTEST_SKIP() << "potřebuje zvukový server scripts/test-env";
  // Looks for the connection's thread by name: Linux lists each thread of the process under
  // /proc/self/task, with its name in comm. The kernel keeps at most 15 characters of a name, and
  // "tyrka.pulse" fits with 11. If the directory cannot be opened, the error code leaves nothing
  // to iterate and the answer is false.
  const auto vlaknoBezi = [] {
    std::error_code ec;
    for (const auto& u : std::filesystem::directory_iterator("/proc/self/task", ec)) {
      std::ifstream f(u.path() / "comm");
      std::string jmeno;
      std::getline(f, jmeno);
      if (jmeno == "tyrka.pulse") return true;
    }
    return false;
  };
  // The query is what brings up the connection, so it has to come before the check for the thread.
  EXPECT_FALSE(vychoziVystup().nazev.empty());
  EXPECT_TRUE(vlaknoBezi());
  ukonciSpojeni();
  // Checked once without polling, because the thread must already be gone when ukonciSpojeni
  // returns.
  EXPECT_FALSE(vlaknoBezi()) << "the connection's thread outlived its end";
  ukonciSpojeni();  // a second end with nothing to end is harmless
  EXPECT_FALSE(vychoziVystup().nazev.empty());
  EXPECT_TRUE(vlaknoBezi());
}

}  // namespace
}  // namespace tyrka::audio
