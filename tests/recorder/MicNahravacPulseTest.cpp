// The microphone recorder and the device rules against the test sound server of scripts/test-env: a spoken
// phrase played into the virtual microphone lands in "mic.m4a" where it was played, a stalled source keeps
// the file on the wall clock, and a made-up built-in microphone (a second virtual source the tests call
// built-in) takes over from a silent default input or from a phone.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

#include "FalesnaZarizeni.h"
#include "PrestrojenaZarizeni.h"
#include "support/Signal.h"
#include "support/SlysetMikrofon.h"
#include "platform/audio/PulseMikrofon.h"
#include "platform/audio/ZvukovaZarizeni.h"
#include "platform/media/CteckaZvuku.h"
#include "platform/media/InfoMedia.h"
#include "platform/sys/Proces.h"
#include "recorder/MicNahravac.h"
#include "recorder/PulseZarizeni.h"
#include "recorder/Spektrum.h"
#include "recorder/VstupniZarizeni.h"
#include "recorder/ZesileniMikrofonu.h"
#include "recorder/ZvukovyMotor.h"
#include "support/MediaFixtury.h"
#include "support/Prehravani.h"
#include "support/Cekani.h"

namespace tyrka {
namespace {

using namespace std::chrono_literals;
using Hodiny = std::chrono::steady_clock;
using test::Prehravani;

bool vTestovacimProstredi() {
  const char* v = std::getenv("TYRKA_TEST_ENV");
  return v && std::string(v) == "1";
}

std::string vstupMikrofonu() {
  const char* v = std::getenv("TYRKA_MIKROFON_VSTUP");
  return v ? v : "tyrka_mikrofon_vstup";
}

sys::VysledekProcesu nastroj(std::vector<std::string> argumenty) {
  sys::Prikaz p;
  p.argumenty = std::move(argumenty);
  p.limit = 20s;
  return sys::spust(p);
}

double sekund(Hodiny::duration d) { return std::chrono::duration<double>(d).count(); }

// The first 10 ms window whose RMS exceeds the threshold, in seconds.
std::optional<double> prvniZvuk(const std::vector<float>& x, double prah) {
  for (size_t i = 0; i + 480 <= x.size(); i += 480) {
    if (test::rmsUseku(x, i / 48000.0, (i + 480) / 48000.0) > prah) return i / 48000.0;
  }
  return std::nullopt;
}

class MicNahravacPulse : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!vTestovacimProstredi()) GTEST_SKIP() << "potřebuje zvukový server scripts/test-env";
  }
  std::filesystem::path soubor() const { return slozka_.cesta() / "mic.m4a"; }

  // The moments around the start and the stop: the file's time 0 lies somewhere inside spust(), its end
  // inside zastav(), and on a busy machine either call can take a while.
  struct Okamziky {
    Hodiny::time_point predStartem, spusteno, predStopem, zastaveno;
    double startTrval() const { return sekund(spusteno - predStartem); }
  };
  // Records `delka` of the default input into "mic.m4a"; `mezitim` runs once the recording has started, with
  // the time just before the start.
  Okamziky nahraj(Hodiny::duration delka, const std::function<void(Hodiny::time_point)>& mezitim) {
    MicNahravac mic(systemovaZarizeni(), volby());
    Okamziky o;
    o.predStartem = Hodiny::now();
    mic.spust(soubor(), std::chrono::system_clock::now());
    o.spusteno = Hodiny::now();
    mezitim(o.predStartem);
    std::this_thread::sleep_until(o.predStartem + delka);
    o.predStopem = Hodiny::now();
    mic.zastav();
    o.zastaveno = Hodiny::now();
    return o;
  }
  // The file keeps the meeting's clock: as long as the recording ran. Never shorter (the stop fills what the
  // input still owed); longer by at most the half second the recorder promises: a starved capture thread
  // counts as a stall, gets its silence, and the input's buffered blocks then follow it.
  static void overDelku(double delka, const Okamziky& o) {
    EXPECT_GE(delka, sekund(o.predStopem - o.spusteno) - 0.3);
    EXPECT_LE(delka, sekund(o.zastaveno - o.predStartem) + 0.6);
  }
  MicNahravac::Volby volby() {
    MicNahravac::Volby v;
    v.spektrum = &spektrum_;
    return v;
  }
  test::Slozka slozka_;
  Spektrum spektrum_;
};

TEST_F(MicNahravacPulse, RecVMikrofonuJeVSouboruKdyZaznela) {
  const auto rec = test::udelejRec(slozka_.cesta(), "rec.wav", {.delka_s = 11.0});
  std::unique_ptr<Prehravani> prehravani;
  Hodiny::time_point t0;
  const auto o = nahraj(20s, [&](Hodiny::time_point start) {
    t0 = start;
    std::this_thread::sleep_until(t0 + 3s);
    prehravani = std::make_unique<Prehravani>(rec, vstupMikrofonu());
  });
  prehravani->dohraj();
  ASSERT_TRUE(prehravani->vysledek().uspech()) << prehravani->vysledek().chyby;

  const auto delka = media::delkaSouboru(soubor());
  ASSERT_TRUE(delka.has_value());
  overDelku(*delka, o);
  const auto x = media::nactiZvuk(soubor());
  overDelku(x.size() / 48000.0, o);

  // Times from just before the start; the file's time 0 is up to startTrval() later.
  const double od = sekund(prehravani->zacatek() - t0);
  const double po = sekund(prehravani->konec() - t0);
  const double posun = o.startTrval();
  ASSERT_GT(po - od, 10.0);
  EXPECT_GT(test::rmsUseku(x, od + 1.0, po - 1.0), 0.02) << "řeč " << od << "–" << po << " s";
  // While recording, the file may run up to half a second behind the clock (the alignment fills only larger
  // deficits), so what arrives afterwards can sit up to that much earlier than the clock says.
  EXPECT_LT(test::rmsUseku(x, 0.5, od - posun - 0.6), 0.001);
  EXPECT_LT(test::rmsUseku(x, po + 0.7, 19.5), 0.001);
  const auto nastup = prvniZvuk(x, 0.01);
  ASSERT_TRUE(nastup.has_value());
  // Blocks are placed by their arrival, so on a loaded machine the onset can land up to about one
  // block (85 ms) plus scheduling delay after where the player started, or up to the half second the
  // alignment leaves before it.
  EXPECT_GT(*nastup, od - posun - 0.6);
  EXPECT_LT(*nastup, od + 0.8);
}

TEST_F(MicNahravacPulse, ZastavenyZdrojNechaSouborNaHodinach) {
  // Longer than the recording plus however long the player takes to be heard.
  const auto ton = test::udelejTon(slozka_.cesta(), "ton.wav", {.frekvence_hz = 440, .delka_s = 40});
  Prehravani prehravani(ton, vstupMikrofonu());
  // The tone sounds in the microphone before the recording starts.
  ASSERT_TRUE(test::slysetVMikrofonu(0.1));
  // The source is suspended about 3 s into the recording and resumed about 6 s in; a busy machine may run the
  // sound server's tool late, so the file is read against when each command was started and had returned.
  Hodiny::time_point t0, predUspanim, uspano, predProbuzenim, probuzeno;
  const auto o = nahraj(11s, [&](Hodiny::time_point start) {
    t0 = start;
    std::this_thread::sleep_until(t0 + 3s);
    predUspanim = Hodiny::now();
    const auto a = nastroj({"pactl", "suspend-source", "tyrka_mikrofon", "1"});
    uspano = Hodiny::now();
    ASSERT_TRUE(a.uspech()) << a.chyby;
    std::this_thread::sleep_until(std::max(t0 + 6s, uspano + 2s));
    predProbuzenim = Hodiny::now();
    const auto b = nastroj({"pactl", "suspend-source", "tyrka_mikrofon", "0"});
    probuzeno = Hodiny::now();
    ASSERT_TRUE(b.uspech()) << b.chyby;
  });
  prehravani.zastav();

  const auto x = media::nactiZvuk(soubor());
  overDelku(x.size() / 48000.0, o);
  const auto s = [&](Hodiny::time_point t) { return sekund(t - t0); };
  EXPECT_GT(test::rmsUseku(x, 0.5, s(predUspanim) - 0.3), 0.2);
  // The source delivered nothing while suspended: that stretch is silence, and the tone after it sits where
  // the clock says.
  EXPECT_LT(test::rmsUseku(x, s(uspano) + 0.6, s(predProbuzenim) - 0.6), 0.001);
  const double zvukOd = s(probuzeno) + 0.8;
  ASSERT_LT(zvukOd, 9.5) << "probuzeno až " << s(probuzeno) << " s";
  EXPECT_GT(test::rmsUseku(x, zvukOd, 10.0), 0.2);
  EXPECT_NEAR(test::frekvenceUseku(x, zvukOd, 10.0), 440.0, 3.0);
}

TEST_F(MicNahravacPulse, PravidlaZarizeniNaSkutecnemServeru) {
  // The test server offers virtual inputs only: no built-in microphone, no phone, no headset.
  const auto vstupy = systemovaZarizeni().vstupy();
  ASSERT_FALSE(vstupy.empty());
  for (const auto& d : vstupy) EXPECT_EQ(d.druh, audio::DruhVstupu::virtualni) << d.nazev;
  EXPECT_EQ(vestavenyMikrofon(), std::nullopt);
  EXPECT_FALSE(vychoziJeBluetooth());
  EXPECT_EQ(uidMikrofonuMistoIphonu(), std::nullopt);
  EXPECT_FALSE(zesilVestavenyMikrofon());

  ZvukovyMotor motor(systemovaZarizeni(), {});
  nastavVstup(motor, std::nullopt);
  EXPECT_EQ(motor.zvoleneZarizeni(), std::nullopt);
  motor.spust([](media::ZvukovyBlok) {}, [](const std::string&) {});
  EXPECT_EQ(motor.aktualniZarizeni(), "tyrka_mikrofon");
  motor.zastav();
}

// A second virtual microphone, fed by its own sink, that the tests call the built-in one.
class VestavenyMikrofonPulse : public MicNahravacPulse {
 protected:
  static constexpr const char* kVstup = "tyrka_test_vestaveny_vstup";
  static constexpr const char* kZdroj = "tyrka_test_vestaveny";

  void SetUp() override {
    MicNahravacPulse::SetUp();
    if (IsSkipped()) return;
    nactiModul({"module-null-sink", std::string("sink_name=") + kVstup, "rate=48000"});
    nactiModul({"module-remap-source", std::string("master=") + kVstup + ".monitor",
                std::string("source_name=") + kZdroj});
    zarizeni_.vestaveny = kZdroj;
  }
  void TearDown() override {
    for (auto it = moduly_.rbegin(); it != moduly_.rend(); ++it) nastroj({"pactl", "unload-module", *it});
  }
  void nactiModul(std::vector<std::string> argumenty) {
    argumenty.insert(argumenty.begin(), {"pactl", "load-module"});
    const auto v = nastroj(argumenty);
    ASSERT_TRUE(v.uspech()) << v.chyby;
    std::string index = v.vystup;
    while (!index.empty() && std::isspace(static_cast<unsigned char>(index.back()))) index.pop_back();
    moduly_.push_back(index);
  }

  // The tone of the built-in microphone after `nastup`: its pitch and level in the parts that have sound (a
  // sound server starved on a busy machine leaves holes of silence in what it delivers), and sound in most of
  // the stretch.
  static void jeTon660(const std::vector<float>& x, double nastup) {
    const auto zvuk = test::zvucneUseky(x, nastup + 0.2, nastup + 1.0);
    EXPECT_GT(zvuk.podil, 0.5);
    EXPECT_GT(zvuk.rms, 0.2);
    EXPECT_NEAR(zvuk.frekvence, 660.0, 3.0);
  }

  // Records into "mic.m4a" while a tone plays into the built-in microphone only, until the tone has been in
  // the file for a second (a freshly connected virtual source takes a second or so before the tone comes
  // through, longer on a busy machine), within a generous limit. `nastup` receives where the tone begins
  // in the file.
  std::vector<float> nahrajSTonemVeVestavenem(MicNahravac::Volby v, std::optional<double>& nastup) {
    double trvani = 0;
    auto x = nahrajSTonemVeVestavenem(v, nastup, trvani);
    // The file keeps the meeting's clock.
    EXPECT_NEAR(x.size() / 48000.0, trvani, 0.3);
    return x;
  }
  std::vector<float> nahrajSTonemVeVestavenem(MicNahravac::Volby v, std::optional<double>& nastup, double& trvani) {
    const auto ton = test::udelejTon(slozka_.cesta(), "ton.wav", {.frekvence_hz = 660, .delka_s = 40});
    Prehravani prehravani(ton, kVstup);
    MicNahravac mic(zarizeni_, v);
    std::mutex m;
    std::optional<double> od;
    bool dost = false;
    mic.naZvuk = [&](double cas, const float* x, int64_t n) {
      double e = 0;
      for (int64_t i = 0; i < n; ++i) e += static_cast<double>(x[i]) * x[i];
      std::lock_guard l(m);
      if (!od && n > 0 && std::sqrt(e / static_cast<double>(n)) > 0.1) od = cas;
      if (od && cas + static_cast<double>(n) / 48000.0 >= *od + 1.2) dost = true;
    };
    const auto t0 = Hodiny::now();
    mic.spust(soubor(), std::chrono::system_clock::now());
    EXPECT_TRUE(test::pockejNa([&] {
      std::lock_guard l(m);
      return dost;
    }, 30s));
    trvani = sekund(Hodiny::now() - t0);
    mic.zastav();
    prehravani.zastav();
    {
      std::lock_guard l(m);
      nastup = od;
    }
    return media::nactiZvuk(soubor());
  }

  test::PrestrojenaZarizeni zarizeni_;
  std::vector<std::string> moduly_;
};

// A freshly connected virtual source takes a second or so before the tone played into it comes through.
TEST_F(VestavenyMikrofonPulse, TichyVychoziVstupPredaVestavenemu) {
  ASSERT_EQ(vestavenyMikrofon(zarizeni_), kZdroj);
  std::optional<double> nastup;
  const auto x = nahrajSTonemVeVestavenem(volby(), nastup);
  // Two silent seconds on the default input, then the built-in microphone with the tone, which stays.
  ASSERT_TRUE(nastup.has_value());
  EXPECT_GE(*nastup, 1.9);
  EXPECT_LT(test::rmsUseku(x, 0.2, 1.8), 0.001);
  jeTon660(x, *nastup);
}

TEST_F(VestavenyMikrofonPulse, TelefonJakoVychoziNahradiVestaveny) {
  zarizeni_.telefon = "tyrka_mikrofon";
  EXPECT_EQ(uidMikrofonuMistoIphonu(zarizeni_), kZdroj);
  // No silence watch: the tone can only come from a first connection to the built-in microphone.
  auto v = volby();
  v.hlidaneSnimky = std::numeric_limits<int64_t>::max();
  std::optional<double> nastup;
  const auto x = nahrajSTonemVeVestavenem(v, nastup);
  ASSERT_TRUE(nastup.has_value());
  jeTon660(x, *nastup);
}

TEST_F(VestavenyMikrofonPulse, ZesilenaHlasitostSeNaKonciVrati) {
  audio::nastavHlasitostVstupu(0.4f, std::string(kZdroj));
  ZesileniMikrofonu zesileni(zarizeni_);
  auto v = volby();
  v.zesileni = &zesileni;
  MicNahravac mic(zarizeni_, v);
  mic.spust(soubor(), std::chrono::system_clock::now());
  ASSERT_TRUE(zesileni.zesil());
  EXPECT_NEAR(audio::hlasitostVstupu(std::string(kZdroj)).hlasitost, 0.75f, 0.001f);
  EXPECT_FALSE(zesileni.zesil());  // already at 0.75
  mic.zastav();
  EXPECT_NEAR(audio::hlasitostVstupu(std::string(kZdroj)).hlasitost, 0.4f, 0.001f);
}

}  // namespace
}  // namespace tyrka
