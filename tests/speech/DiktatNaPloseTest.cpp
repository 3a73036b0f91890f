// Dictation end to end on the test display and sound server: the dictation key held (XTest) while a spoken
// phrase plays into the virtual microphone, a test engine behind the engine choice, and the text pasted into
// the focused line edit with the old clipboard put back afterwards.
#include "base/Nastaveni.h"
#include "platform/audio/PulseMikrofon.h"
#include "platform/input/SyntetickeKlavesy.h"
#include "speech/Diktovac.h"
#include "speech/Diktovani.h"
#include "speech/Klavesa.h"
#include "speech/Prepisovac.h"
#include "speech/ui/VkladaniTextu.h"
#include "support/MediaFixtury.h"
#include "support/NastaveniTestPomoc.h"
#include "support/Prikaz.h"
#include "support/QtAplikaceTestu.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <thread>

TYRKA_QT_APLIKACE_TESTU("diktat_na_plose_test");

namespace tyrka {
namespace {

// Answers with a fixed sentence when the take holds sound (peak above 0.05), with nothing otherwise, and
// remembers the take's length and peak.
class TestovaciMotor final : public MotorDiktatu {
 public:
  bool maKnihovny() const override { return true; }
  void priprav() override {}
  bool jePripraven() const override { return true; }
  std::string prepis(const std::vector<float>& vzorky) override {
    float spicka = 0;
    for (float x : vzorky) spicka = std::max(spicka, std::fabs(x));
    this->spicka = spicka;
    this->vzorku = vzorky.size();
    return spicka > 0.05f ? "Ahoj z testu" : "";
  }
  std::atomic<float> spicka{0};
  std::atomic<size_t> vzorku{0};
};

class DiktatNaPloseTest : public test::ShellTest {};

TEST_F(DiktatNaPloseTest, DrzenyAltVloziTextAVratiSchranku) {
  nastavDiktovaciKlavesu(DiktovaciKlavesa::levyOption);
  const auto rec = test::udelejRec(domov.tmp(), "diktat.wav",
                                   {.text = "Dobrý den, tohle je zkouška diktování.", .delka_s = 3.0});

  QWidget okno;
  auto* l = new QVBoxLayout(&okno);
  auto* pole = new QLineEdit;
  l->addWidget(pole);
  okno.resize(400, 80);
  okno.show();
  okno.activateWindow();
  ASSERT_TRUE(test::dejXFokus(okno));
  pole->setFocus();
  ASSERT_TRUE(test::zpracujDokud([&] { return QApplication::focusWidget() == pole && okno.isActiveWindow(); }));
  QGuiApplication::clipboard()->setText("stará schránka");

  // The virtual microphone (a null sink's monitor) is slow to wake from its idle state; a second listener
  // keeps it running, as a real microphone runs at once.
  audio::PulseMikrofon bdeni;
  std::atomic<int> blokuBdeni{0};
  bdeni.spust([&](media::ZvukovyBlok) { ++blokuBdeni; }, [](const std::string&) {});
  ASSERT_TRUE(test::zpracujDokud([&] { return blokuBdeni > 0; }));

  auto motor = std::make_shared<TestovaciMotor>();
  Prepisovac prepisovac({.sherpa = motor,
                         .nactiZarizeni = nullptr,
                         .token = [] { return std::optional<std::string>(); },
                         .server = [] { return std::string("https://127.0.0.1:9"); },
                         .rezim = [] { return PrepisDiktovani::pocitac; }});
  Diktovac diktovac;
  Diktovani diktovani({.spustZaznam = [&] { diktovac.spust(); },
                       .zastavZaznam = [&] { return diktovac.zastav(); },
                       .prepis = [&](const std::vector<float>& v) { return prepisovac.prepisDiktat(v); },
                       .jeKamPsat = jeKamPsat,
                       .vloz = [](const std::string& t, bool nechat) { return vlozText(t, nechat); }});
  Klavesa klavesa;
  diktovani.napojKlavesu(klavesa);
  klavesa.spust();
  test::zpracujPo(std::chrono::milliseconds(300));  // the listener's selection reaches the server

  // The phrase is already playing when the key goes down, as a user starts speaking with the press.
  std::thread hraj([&] { test::spustPrikaz({"paplay", "--latency-msec=20", "-d", std::getenv("TYRKA_MIKROFON_VSTUP"), rec.string()}); });
  test::zpracujPo(std::chrono::milliseconds(300));
  ASSERT_TRUE(input::posliStisky({{input::Klaves::levyAlt, true}}));
  ASSERT_TRUE(test::zpracujDokud([&] { return diktovani.diktuje(); }));
  test::zpracujPo(std::chrono::milliseconds(1000));
  ASSERT_TRUE(input::posliStisky({{input::Klaves::levyAlt, false}}));

  EXPECT_TRUE(test::zpracujDokud([&] { return pole->text() == "Ahoj z testu "; }, std::chrono::seconds(20)))
      << pole->text().toStdString() << " (take " << motor->vzorku << " samples, peak " << motor->spicka << ")";
  EXPECT_TRUE(test::zpracujDokud([&] { return QGuiApplication::clipboard()->text() == "stará schránka"; },
                                 std::chrono::seconds(10)))
      << QGuiApplication::clipboard()->text().toStdString();
  EXPECT_EQ(posledniDiktaty(), std::vector<std::string>{"Ahoj z testu"});
  // About a second of the phrase was taken (generous: the key's events and the stream's start take time).
  EXPECT_GT(motor->vzorku.load(), 8000u);
  EXPECT_LT(motor->vzorku.load(), 16000u * 3);
  EXPECT_EQ(klavesa.stav(), Klavesa::Stav::nic);
  hraj.join();
}

}  // namespace
}  // namespace tyrka
