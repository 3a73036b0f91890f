// "--test-filtry in out" through the built program: the whole input through one filter chain, written as
// float samples, as many as the input holds at 48 kHz; nothing printed.

#include "PomocCisteni.h"
#include "cleaning/Filtr.h"
#include "platform/sys/Proces.h"
#include "support/MediaFixtury.h"
#include "support/Prikaz.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tyrka::CisteniZvuku {
namespace {

std::string program() {
  const char* p = std::getenv("TYRKA_EXE");
  return p ? p : TYRKA_TEST_EXE;
}

sys::VysledekProcesu spustRezim(const std::vector<std::string>& slova) {
  sys::Prikaz prikaz;
  prikaz.argumenty = {program()};
  prikaz.argumenty.insert(prikaz.argumenty.end(), slova.begin(), slova.end());
  prikaz.pridatProstredi["DISPLAY"] = "";
  prikaz.pridatProstredi["QT_QPA_PLATFORM"] = "";
  prikaz.limit = std::chrono::seconds(60);
  return sys::spust(prikaz);
}

TEST(RezimFiltry, ZapiseStejnyPocetVzorku) {
  test::SlozkaCisteni d;
  struct Pripad {
    std::filesystem::path vstup;
    std::string vystup;
  };
  const Pripad pripady[] = {
      {test::udelejRec(d.cesta(), "rec.wav", {.delka_s = 3.3}), "rec.caf"},
      // Another rate: the length is counted at 48 kHz.
      {test::udelejRec(d.cesta(), "rec44.wav", {.delka_s = 2.01, .vzorkovaciFrekvence_hz = 44100}), "rec44.caf"},
      // The container follows the output's extension.
      {test::udelejRec(d.cesta(), "rec2.wav", {.delka_s = 1.5}), "rec2-ven.wav"},
  };
  for (const auto& p : pripady) {
    const auto vystup = d / p.vystup;
    const auto v = spustRezim({"--test-filtry", p.vstup.string(), vystup.string()});
    EXPECT_EQ(v.kod, 0) << v.chyby;
    EXPECT_EQ(v.vystup, "");
    auto ocekavano = test::nactiCele(p.vstup);
    auto filtr = Filtr::rec();
    filtr.proved(ocekavano.data(), static_cast<int64_t>(ocekavano.size()));
    const auto zapsano = test::nactiCele(vystup);
    EXPECT_EQ(zapsano.size(), ocekavano.size()) << p.vystup;
    EXPECT_EQ(zapsano, ocekavano) << p.vystup;
    const auto info = test::ffprobe(vystup);
    ASSERT_NE(info.zvuk(), nullptr);
    EXPECT_EQ(info.zvuk()->kodek, "pcm_f32le");
    EXPECT_EQ(info.format, p.vystup.ends_with(".wav") ? "wav" : "caf");
  }
}

TEST(RezimFiltry, NecitelnyVstupJeChyba) {
  test::SlozkaCisteni d;
  const auto v = spustRezim({"--test-filtry", (d / "neni.wav").string(), (d / "ven.caf").string()});
  EXPECT_EQ(v.kod, 1);
  EXPECT_TRUE(v.vystup.starts_with("CHYBA: ")) << v.vystup;
  EXPECT_FALSE(std::filesystem::exists(d / "ven.caf"));
}

}  // namespace
}  // namespace tyrka::CisteniZvuku
