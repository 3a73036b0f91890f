// A meeting recorded for real under scripts/test-env (the virtual microphone and the default output) with
// the meeting movie, through the recorder and the uploader wired as the application wires them, with the
// deterministic test engine, against the fake service: the movie, the audio and the transcript reach the
// service and the meeting is marked "odeslano".

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <thread>

#include "app/Sousedstvi.h"
#include "base/Sluzba.h"
#include "app/ZivyPrepisSDorucenim.h"
#include "recorder/Nahravac.h"
#include "base/Koren.h"
#include "platform/sys/UlozisteNastaveni.h"
#include "speech/Prepisovac.h"
#include "speech/TestovaciMotor.h"
#include "speech/ZivyPrepis.h"
#include "support/Cekani.h"
#include "support/DocasnyDomov.h"
#include "support/FakeService.h"
#include "support/MediaFixtury.h"
#include "support/Prehravani.h"
#include "support/ProstrediTestu.h"
#include "support/SluzbaKusu.h"
#include "support/SluzbaNahravek.h"
#include "upload/Odesilac.h"

namespace tyrka {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace std::chrono_literals;

std::string obsah(const fs::path& soubor) {
  std::ifstream f(soubor, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

json precti(const fs::path& soubor) {
  return json::parse(obsah(soubor), nullptr, false);
}

class DoruceniSchuzky : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::vProstrediTestu()) GTEST_SKIP() << "potřebuje displej a zvukový server scripts/test-env";
    domov.ulozToken("token-testu");
    sys::UlozisteNastaveni::nahradSdilene(nullptr);
    sys::UlozisteNastaveni::sdilene().nastav("novaCestaSchuzek", true);  // the service asks for the movie
    // No noise-suppression run here: the upload does not wait for a cleaning.
    sys::UlozisteNastaveni::sdilene().nastav("cisteniZvuku", false);
    Prepisovac::Zavislosti motor;
    motor.nactiZarizeni = [] { return std::make_shared<TestovaciMotor>(); };
    prepisovac = std::make_shared<Prepisovac>(motor);
  }
  void TearDown() override { sys::UlozisteNastaveni::nahradSdilene(nullptr); }

  std::shared_ptr<Prepisovac> prepisovac;

  test::FakeService sluzba;
  test::SluzbaKusu kusy{sluzba};
  test::SluzbaNahravek nahravky{sluzba};
  test::DocasnyDomov domov{sluzba};
};

TEST_F(DoruceniSchuzky, NahranaSchuzkaMaNaSluzbeFilmZvukAPrepis) {
  const auto mikrofon = test::udelejHlas(domov.tmp(), "mikrofon.wav",
                                         {.frekvence_hz = 440, .posun_s = 0.0, .amplituda = 0.6});
  const auto pocitac = test::udelejHlas(domov.tmp(), "pocitac.wav",
                                        {.frekvence_hz = 880, .posun_s = 3.0, .amplituda = 0.6});
  // The uploader and the recorder with the neighbours the application's core gives them.
  Odesilac odesilac(zavislostiOdesilace({.sluzba = SluzbaTyrky::zeSouboru()}, nullptr, nullptr, prepisovac));
  Nahravac::Zavislosti z;
  z.koren = koren();
  z.zaradCisteni = [](const fs::path&, bool) {};
  z.movHotov = [&odesilac](const ZaznamNahravky& nahravka) { odesilac.movHned(nahravka); };
  z.zivyPrepis = [this](const ZacatekZivehoPrepisu& zacatek) -> std::shared_ptr<ZivyPrepisNahravky> {
    ZivyPrepisSDorucenim::Zavislosti zz;
    zz.prepis.prepisovac = prepisovac;
    return std::make_shared<ZivyPrepisSDorucenim>(zacatek, std::move(zz));
  };
  Nahravac n(std::move(z));

  n.spust(Nahravac::Rezim::schuzka);
  const fs::path slozka = *n.slozka();
  const std::string id = slozka.filename().string();
  test::Prehravani mluvi(mikrofon, test::vstupMikrofonu(), 60s);
  test::Prehravani odpovida(pocitac, test::reproduktor(), 60s);
  std::this_thread::sleep_for(15s);  // real time: the meeting records the 15 s of both voices
  ASSERT_EQ(n.zastav(), slozka);
  mluvi.zastav();
  odpovida.zastav();
  ASSERT_EQ(precti(slozka / "mov.json").value("stav", ""), "ok") << obsah(slozka / "mov.json");

  // What the application does after a kept meeting; the recorder already reported the finished movie.
  odesilac.dohon(koren());
  // Generous for a loaded machine: the work itself takes a few seconds.
  const bool hotovo = test::pockejNa(
      [&] {
        return precti(slozka / "metadata.json").value("server", "") == "odeslano" &&
               precti(slozka / "mov.json").value("server", "") == "hotovo" && !odesilac.bezi() &&
               !odesilac.movBezi() && !odesilac.zvukHnedBezi();
      },
      180s);
  // The jobs' threads use the uploader: it stays until they are all over.
  test::pockejNa([&] { return !odesilac.bezi() && !odesilac.movBezi() && !odesilac.zvukHnedBezi(); }, 120s);
  ASSERT_TRUE(hotovo) << obsah(slozka / "metadata.json") << obsah(slozka / "mov.json");

  EXPECT_EQ(kusy.soubor("/api/n", id), obsah(slozka / "schuzka.mov"));
  EXPECT_EQ(kusy.dokonceno("/api/n", id), 1);
  EXPECT_EQ(nahravky.zvuk(id), obsah(slozka / "server.m4a"));
  const auto prepis = nahravky.prepis(id);
  ASSERT_TRUE(prepis);
  EXPECT_EQ(prepis->value("druh", ""), "schuzka");
  // Both speakers as the test engine hears them.
  const std::string text = prepis->value("prepis", "");
  // The microphone's 440 Hz and the computer's 880 Hz; on a loaded machine the test server's playback may
  // drop short stretches of the computer side, which the test engine hears as a lower tone, so that side
  // counts as any tone well above the microphone's.
  bool slysetMikrofon = false, slysetPocitac = false;
  const std::regex ton(R"(tón(\d+))");
  for (std::sregex_iterator it(text.begin(), text.end(), ton), konec; it != konec; ++it) {
    const int hz = std::stoi((*it)[1]);
    slysetMikrofon |= hz >= 400 && hz <= 480;
    slysetPocitac |= hz >= 600;
  }
  EXPECT_TRUE(slysetMikrofon) << text;
  EXPECT_TRUE(slysetPocitac) << text;
  const json m = precti(slozka / "metadata.json");
  EXPECT_EQ(m.value("server", ""), "odeslano");
  EXPECT_EQ(prepis->value("zacatek", ""), m.value("created_at", "?"));
  // The movie carried the sound: the audio-now loop left the meeting alone.
  EXPECT_FALSE(m.contains("zvuk_hned"));
}

}  // namespace
}  // namespace tyrka
