// The microphone recorder against made-up devices and a test clock: the file's timeline against the clock
// (stalls, pauses, a late first block), levels and callbacks, the choice of channel and input, and the
// rules by which the built-in microphone takes over. The file is a real AAC "mic.m4a".

#include "recorder/MicNahravac.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <future>
#include <mutex>
#include <thread>

#include "FalesnaZarizeni.h"
#include "platform/media/CteckaZvuku.h"
#include "recorder/Spektrum.h"
#include "recorder/ZesileniMikrofonu.h"
#include "support/Cekani.h"
#include "support/LogZachyt.h"
#include "support/Signal.h"

namespace tyrka {
namespace {

using namespace std::chrono_literals;
using audio::DruhVstupu;
using test::FalesnaZarizeni;
using test::vstup;

const auto kVestaveny = vstup("alsa_input.pci.analog-stereo", DruhVstupu::vestaveny);
const auto kUsb = vstup("alsa_input.usb-mic", DruhVstupu::usb);
const auto kUsb2 = vstup("alsa_input.usb-druhy", DruhVstupu::usb);
const auto kIphone = vstup("iphone", DruhVstupu::telefon);

// A clock the test moves by hand: host time and date advance together.
struct TestovaciHodiny {
  std::atomic<int64_t> ns{0};
  void posun(std::chrono::nanoseconds d) { ns += d.count(); }
  MicNahravac::Hodiny hodiny() {
    return {[this] { return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(ns.load()) + 1000s); },
            [this] {
              return std::chrono::system_clock::time_point(std::chrono::seconds(1'760'000'000)) +
                     std::chrono::nanoseconds(ns.load());
            }};
  }
  std::chrono::system_clock::time_point datum() { return hodiny().datum(); }
};

media::ZvukovyBlok blok(int64_t snimku, float hodnota = 0.1f, int kanaly = 1, int rate = 48000) {
  std::vector<float> v(static_cast<size_t>(snimku * kanaly), hodnota);
  auto b = media::ZvukovyBlok::monoFloat(v, rate, {});
  b.kanaly = kanaly;
  b.snimku = snimku;
  return b;
}

struct Zvuk {
  double cas;
  int64_t pocet;
  float prvni;
};

class MicNahravacTest : public ::testing::Test {
 protected:
  MicNahravacTest() : zesileni_(zarizeni_) {}

  void SetUp() override {
    zarizeni_.nastavHlasitostTestu(kVestaveny.nazev, 0.5f);
  }

  MicNahravac::Volby volby() {
    MicNahravac::Volby v;
    v.hodiny = hodiny_.hodiny();
    v.kontrolaVstupu = 24h;  // the no-input check only where a test asks for it
    v.spektrum = &spektrum_;
    v.zesileni = &zesileni_;
    return v;
  }

  // Makes the recorder, installs the callbacks and starts it on "mic.m4a".
  void spust(MicNahravac::Volby v) {
    mic_ = std::make_unique<MicNahravac>(zarizeni_, std::move(v));
    mic_->naZvuk = [this](double cas, const float* x, int64_t n) {
      std::lock_guard z(m_);
      zvuky_.push_back({cas, n, x[0]});
    };
    mic_->naRms = [this](float rms) {
      std::lock_guard z(m_);
      rms_.push_back(rms);
    };
    mic_->spust(soubor(), hodiny_.datum());
  }
  void spust() { spust(volby()); }

  // Sends a block (it arrives now on the test clock) and waits until the recorder has taken it.
  void posli(const media::ZvukovyBlok& b) {
    ASSERT_TRUE(zarizeni_.posli(b));
    mic_->zapsano();  // runs after the block on the recorder's queue
  }

  std::vector<Zvuk> zvuky() {
    std::lock_guard z(m_);
    return zvuky_;
  }
  std::filesystem::path soubor() const { return slozka_.cesta() / "mic.m4a"; }
  std::string posledniPokus() { return zarizeni_.pokusy().back().zdroj; }

  test::Slozka slozka_;
  FalesnaZarizeni zarizeni_{{kUsb, kVestaveny, kUsb2}, kUsb.nazev};
  ZesileniMikrofonu zesileni_;
  Spektrum spektrum_;
  TestovaciHodiny hodiny_;
  std::unique_ptr<MicNahravac> mic_;
  std::mutex m_;
  std::vector<Zvuk> zvuky_;
  std::vector<float> rms_;
};

// --- the file on the meeting's clock ---

struct Krok {
  enum Druh { posun, blok, pauza, pokracovani } druh;
  double sekund = 0;   // posun
  int64_t snimku = 0;  // blok
};
struct PripadCasu {
  const char* nazev;
  std::vector<Krok> kroky;
  std::vector<double> casy;  // naZvuk times of the blocks, in seconds
  int64_t zapsano;
};
// Test names in failure messages instead of the bytes of the case.
void PrintTo(const PripadCasu& p, std::ostream* os) { *os << p.nazev; }

class CasovaOsa : public MicNahravacTest, public ::testing::WithParamInterface<PripadCasu> {};

TEST_P(CasovaOsa, SouborDrziHodinySchuzky) {
  const auto& p = GetParam();
  spust();
  for (const auto& k : p.kroky) {
    switch (k.druh) {
      case Krok::posun: hodiny_.posun(std::chrono::nanoseconds(std::llround(k.sekund * 1e9))); break;
      case Krok::blok: posli(blok(k.snimku)); break;
      case Krok::pauza: mic_->pozastav(); break;
      case Krok::pokracovani: mic_->pokracuj(); break;
    }
  }
  std::vector<double> casy;
  for (const auto& z : zvuky()) casy.push_back(z.cas);
  EXPECT_EQ(casy, p.casy);
  EXPECT_EQ(mic_->zapsano(), p.zapsano);
  mic_->zastav();
  // Everything counted is in the file: silence and blocks.
  // Everything counted is in the file, and the stop fills the file up to the recorded time (pauses left out).
  double nahrano_s = 0;
  bool pauza = false;
  for (const auto& k : p.kroky) {
    if (k.druh == Krok::pauza) pauza = true;
    if (k.druh == Krok::pokracovani) pauza = false;
    if (k.druh == Krok::posun && !pauza) nahrano_s += k.sekund;
  }
  const auto doKonce = static_cast<int64_t>(std::llround(nahrano_s * 48000));
  EXPECT_EQ(media::nactiZvuk(soubor()).size(), static_cast<size_t>(std::max<int64_t>(p.zapsano, doKonce)));
}

using K = Krok;
INSTANTIATE_TEST_SUITE_P(
    Pripady, CasovaOsa,
    ::testing::Values(
        // The first block 3 s after the start: 144,000 frames minus the block's length of silence first.
        PripadCasu{"prvni_blok_po_3s", {{K::posun, 3.0}, {K::blok, 0, 4800}}, {2.9}, 144000},
        // Blocks on time, then a 0.4 s stall: no silence (up to half a second is left).
        PripadCasu{"zastavka_0_4s",
                   {{K::posun, 0.1}, {K::blok, 0, 4800}, {K::posun, 0.1}, {K::blok, 0, 4800},
                    {K::posun, 0.5}, {K::blok, 0, 4800}},
                   {0.0, 0.1, 0.2},
                   14400},
        // A 5 s stall: about 5 s of silence, once blocks come again.
        PripadCasu{"zastavka_5s",
                   {{K::posun, 0.1}, {K::blok, 0, 4800}, {K::posun, 5.1}, {K::blok, 0, 4800}},
                   {0.0, 5.1},
                   4800 + 240000 + 4800},
        // A 60 s pause adds no silence; the times continue where they stopped.
        PripadCasu{"pauza_60s",
                   {{K::posun, 0.1}, {K::blok, 0, 4800}, {K::pauza}, {K::posun, 60}, {K::pokracovani},
                    {K::posun, 0.1}, {K::blok, 0, 4800}},
                   {0.0, 0.1},
                   9600},
        // A file ahead of the clock is never cut.
        PripadCasu{"soubor_pred_hodinami",
                   {{K::posun, 0.1}, {K::blok, 0, 48000}, {K::blok, 0, 48000}},
                   {0.0, 1.0},
                   96000}),
    [](const auto& info) { return std::string(info.param.nazev); });

// A block is placed by when it arrived, not by when the busy queue got to it: waiting is no stall.
TEST_F(MicNahravacTest, CekaniNaFronteNeniVypadek) {
  spust();
  std::promise<void> uvolni;
  std::shared_future<void> pust = uvolni.get_future().share();
  std::atomic<bool> prvni{true};
  mic_->zastav();
  mic_->naZvuk = [&](double cas, const float*, int64_t n) {
    if (prvni.exchange(false)) pust.wait();  // the queue is stuck in the first block
    std::lock_guard z(m_);
    zvuky_.push_back({cas, n, 0});
  };
  mic_->spust(soubor(), hodiny_.datum());
  hodiny_.posun(100ms);
  ASSERT_TRUE(zarizeni_.posli(blok(4800)));
  hodiny_.posun(100ms);
  ASSERT_TRUE(zarizeni_.posli(blok(4800)));  // arrives on time, then waits
  hodiny_.posun(3s);
  uvolni.set_value();
  EXPECT_EQ(mic_->zapsano(), 9600);
  ASSERT_EQ(zvuky().size(), 2u);
  EXPECT_EQ(zvuky()[1].cas, 0.1);
}

// A block the capture handed over late is placed by when it was captured: a capture thread held up on a busy
// machine (the server kept the sound meanwhile) is no stall, and its sound follows on without silence. A block
// stamped fresh after a long wait is a stall and gets its silence.
TEST_F(MicNahravacTest, PozdeDorucenyBlokNeniVypadek) {
  spust();
  const auto zachyceno = [](std::chrono::nanoseconds predKoncem, int64_t snimku) {
    auto b = blok(snimku);
    b.cas = std::chrono::steady_clock::now().time_since_epoch() - predKoncem - std::chrono::milliseconds(snimku / 48);
    return b;
  };
  hodiny_.posun(100ms);
  posli(zachyceno(0ms, 4800));
  // Captured right after the first, handed over 0.8 s late.
  hodiny_.posun(900ms);
  posli(zachyceno(800ms, 4800));
  EXPECT_EQ(mic_->zapsano(), 9600);
  // The source stopped for 5 s: its next block is stamped when it came.
  hodiny_.posun(5s);
  posli(zachyceno(0ms, 4800));
  const auto z = zvuky();
  ASSERT_EQ(z.size(), 3u);
  EXPECT_EQ(z[1].cas, 0.1);
  EXPECT_NEAR(z[2].cas, 5.9, 0.05);
}

TEST_F(MicNahravacTest, UrovenRmsASpektrumKazdehoBloku) {
  spust();
  struct Pripad {
    float hodnota;  // a constant block: its RMS
    float uroven;
  };
  for (const auto& p : {Pripad{0.01f, 0.25f}, Pripad{0.0f, 0.0f}, Pripad{0.5f, 1.0f}, Pripad{0.1f, 0.75f}}) {
    posli(blok(4800, p.hodnota));
    EXPECT_NEAR(mic_->uroven(), p.uroven, 1e-5) << p.hodnota;
  }
  {
    std::lock_guard z(m_);
    ASSERT_EQ(rms_.size(), 4u);
    EXPECT_NEAR(rms_[0], 0.01f, 1e-6);
    EXPECT_NEAR(rms_[2], 0.5f, 1e-6);
  }
  // The microphone's ring of the shared spectrum, stamped with the date: a 1 kHz tone shows in its band.
  std::vector<float> ton(4800);
  for (size_t i = 0; i < ton.size(); ++i) ton[i] = 0.3f * std::sin(2.0 * M_PI * 1000.0 * i / 48000.0);
  posli(media::ZvukovyBlok::monoFloat(ton, 48000, {}));
  const double ted = std::chrono::duration<double>(hodiny_.datum().time_since_epoch()).count();
  EXPECT_EQ(spektrum_.pasma(ted)[3], 1.0f);

  mic_->zastav();
  EXPECT_EQ(mic_->uroven(), 0.0f);
  // Nothing records any more: a late block reaches nobody.
  EXPECT_FALSE(zarizeni_.posli(blok(4800)));
  EXPECT_EQ(zvuky().size(), 5u);
}

TEST_F(MicNahravacTest, VicekanalovyVstupNahravaKanalSHlasem) {
  spust();
  // Two channels, the voice on the second: the file and naZvuk carry the second channel only.
  std::vector<float> v;
  for (int i = 0; i < 4800; ++i) {
    v.push_back(0.0f);
    v.push_back(0.25f);
  }
  auto b = media::ZvukovyBlok::monoFloat(v, 48000, {});
  b.kanaly = 2;
  b.snimku = 4800;
  posli(b);
  ASSERT_EQ(zvuky().size(), 1u);
  EXPECT_EQ(zvuky()[0].pocet, 4800);
  EXPECT_EQ(zvuky()[0].prvni, 0.25f);
}

TEST_F(MicNahravacTest, JinaFrekvenceSePrevzorkuje) {
  spust();
  for (int i = 0; i < 10; ++i) {
    hodiny_.posun(100ms);
    posli(blok(4410, 0.1f, 1, 44100));
  }
  // One second at 44.1 kHz is about 48,000 frames (the resampler may hold a few back).
  EXPECT_NEAR(static_cast<double>(mic_->zapsano()), 48000.0, 64.0);
}

TEST_F(MicNahravacTest, SouborKteryNejdeVytvoritJeChybaStartu) {
  mic_ = std::make_unique<MicNahravac>(zarizeni_, volby());
  EXPECT_ANY_THROW(mic_->spust(slozka_.cesta() / "neni" / "mic.m4a", hodiny_.datum()));
  EXPECT_FALSE(mic_->nahrava());
  EXPECT_TRUE(zarizeni_.pokusy().empty());
}

// A file that cannot take the samples any more (here a disk that is full: the name leads to /dev/full): the
// failure is logged once with its reason, reported once, and the input goes on feeding its listeners.
TEST_F(MicNahravacTest, ZapisKteryNejdeJeHlasenJednou) {
  test::LogZachyt log;
  std::filesystem::create_symlink("/dev/full", soubor());
  std::vector<SelhaniStopy> selhani;
  mic_ = std::make_unique<MicNahravac>(zarizeni_, volby());
  mic_->naSelhani = [&](const SelhaniStopy& s) { selhani.push_back(s); };  // the recorder's queue
  std::atomic<int> bloku{0};
  mic_->naZvuk = [&](double, const float*, int64_t) { ++bloku; };
  mic_->spust(soubor(), hodiny_.datum());
  for (int i = 0; i < 40; ++i) {  // well beyond the first fragment
    hodiny_.posun(100ms);
    posli(blok(4800, 0.2f));
  }
  hodiny_.posun(2s);  // the stop's silence fill meets the full disk too
  mic_->zastav();
  ASSERT_EQ(selhani.size(), 1u);
  EXPECT_EQ(selhani[0].stopa, "mic.m4a");
  EXPECT_TRUE(selhani[0].plnyDisk) << selhani[0].duvod;
  EXPECT_EQ(bloku.load(), 40);
  const auto radky = log.radky();
  EXPECT_EQ(std::count_if(radky.begin(), radky.end(), [](const std::string& r) { return r.starts_with("mikrofon: mic.m4a nejde zapsat ("); }), 1)
      << ::testing::PrintToString(radky);
  ASSERT_TRUE(mic_->selhani());
  EXPECT_EQ(mic_->selhani()->stopa, "mic.m4a");
  EXPECT_TRUE(std::filesystem::is_symlink(soubor()));  // nothing removed what it could not write
}

// --- which input ---

TEST_F(MicNahravacTest, IphoneJakoVychoziNahravaVestavenyOdPrvnihoNapojeni) {
  FalesnaZarizeni s{{kIphone, kVestaveny}, kIphone.nazev};
  mic_ = std::make_unique<MicNahravac>(s, volby());
  mic_->spust(soubor(), hodiny_.datum());
  ASSERT_EQ(s.pokusy().size(), 1u);
  EXPECT_EQ(s.pokusy()[0].pozadovano, kVestaveny.nazev);
  EXPECT_EQ(s.aktivni(), kVestaveny.nazev);
}

TEST_F(MicNahravacTest, VychoziKteryNejdeSpustitNahradiVestaveny) {
  zarizeni_.nejdeSpustit(kUsb.nazev);
  spust();
  const auto pokusy = zarizeni_.pokusy();
  ASSERT_EQ(pokusy.size(), 2u);
  EXPECT_FALSE(pokusy[0].spusteno);
  EXPECT_EQ(pokusy[0].pozadovano, std::nullopt);  // the default input first
  EXPECT_EQ(pokusy[1].pozadovano, kVestaveny.nazev);
  EXPECT_EQ(mic_->napojeni(), 1);
}

TEST_F(MicNahravacTest, BezVestavenehoJeNespustitelnyVstupChybouStartu) {
  FalesnaZarizeni s{{kUsb}, kUsb.nazev};
  s.nejdeSpustit(kUsb.nazev);
  mic_ = std::make_unique<MicNahravac>(s, volby());
  EXPECT_ANY_THROW(mic_->spust(soubor(), hodiny_.datum()));
  EXPECT_FALSE(mic_->nahrava());
  EXPECT_FALSE(std::filesystem::exists(soubor()));  // no empty track is left behind
}

TEST_F(MicNahravacTest, VestavenyKteryTakyNejdeSpustitNechaNahravatBezVstupu) {
  zarizeni_.nejdeSpustit(kUsb.nazev);
  zarizeni_.nejdeSpustit(kVestaveny.nazev);
  auto v = volby();
  v.pauzaObnovy = 24h;  // only the start's own two attempts
  spust(v);  // no error: the meeting goes on without microphone
  EXPECT_TRUE(mic_->nahrava());
  EXPECT_FALSE(mic_->pripojeno());
  EXPECT_EQ(mic_->napojeni(), 0);
  EXPECT_EQ(zarizeni_.pokusy().size(), 2u);
}

// The sound server restarts under a meeting: the capture ends with the server's words, the attempts to
// connect again fail while it is away, the loss is reported once with the reason of the last attempt, and when
// the server is back the microphone records again; the time it was away is silence in the file, so the voice
// that follows lies where it was spoken.
TEST_F(MicNahravacTest, VstupPoRestartuServeruSeVratiADiraJeTicho) {
  test::LogZachyt log;
  std::mutex m;
  std::vector<std::optional<std::string>> vypadky;
  auto v = volby();
  v.pauzaObnovy = 5ms;
  v.pokusuObnovy = 3;
  v.pauzaPoVzdani = 20ms;
  mic_ = std::make_unique<MicNahravac>(zarizeni_, v);
  mic_->naZvuk = [this](double cas, const float* x, int64_t n) {
    std::lock_guard z(m_);
    zvuky_.push_back({cas, n, x[0]});
  };
  mic_->naVypadek = [&](const std::optional<std::string>& duvod) {
    std::lock_guard z(m);
    vypadky.push_back(duvod);
  };
  const auto pocetVypadku = [&] {
    std::lock_guard z(m);
    return vypadky.size();
  };
  mic_->spust(soubor(), hodiny_.datum());
  hodiny_.posun(1s);
  posli(blok(48000, 0.2f));

  zarizeni_.serverBezi(false);
  ASSERT_TRUE(zarizeni_.ukonci("zvuk: záznam „mikrofon“ skončil: Connection terminated"));
  ASSERT_TRUE(test::pockejNa([&] { return pocetVypadku() == 1; }, 10s)) << "výpadek nebyl ohlášen";
  EXPECT_FALSE(mic_->pripojeno());
  {
    std::lock_guard z(m);
    ASSERT_TRUE(vypadky[0]);
    EXPECT_NE(vypadky[0]->find("Connection refused"), std::string::npos) << *vypadky[0];
  }
  // More attempts after the report, none reported again.
  const auto poOhlaseni = zarizeni_.pokusy().size();
  ASSERT_TRUE(test::pockejNa([&] { return zarizeni_.pokusy().size() >= poOhlaseni + 2; }, 10s));
  EXPECT_EQ(pocetVypadku(), 1u);

  hodiny_.posun(19s);  // twenty seconds into the meeting
  zarizeni_.serverBezi(true);
  ASSERT_TRUE(test::pockejNa([&] { return pocetVypadku() == 2; }, 10s)) << "návrat nebyl ohlášen";
  EXPECT_TRUE(mic_->pripojeno());
  {
    std::lock_guard z(m);
    EXPECT_FALSE(vypadky[1]);
  }
  EXPECT_EQ(zarizeni_.aktivni(), kUsb.nazev);
  posli(blok(48000, 0.3f));  // the second that ends now, twenty seconds in
  const auto z = zvuky();
  ASSERT_EQ(z.size(), 2u);
  EXPECT_DOUBLE_EQ(z[0].cas, 0.0);
  EXPECT_DOUBLE_EQ(z[1].cas, 19.0);  // its place on the meeting's clock, after the silence of the hole
  EXPECT_EQ(mic_->zapsano(), 20 * 48000);
  mic_->zastav();

  EXPECT_EQ(log.pocet("mikrofon: nejde znovu připojit"), 1) << log.text();
  EXPECT_EQ(log.pocet("mikrofon: znovu připojen"), 1) << log.text();
  const auto x = media::nactiZvuk(soubor());
  EXPECT_NEAR(x.size() / 48000.0, 20.0, 0.1);
  EXPECT_LT(test::rmsUseku(x, 1.5, 18.5), 0.001);
  EXPECT_GT(test::rmsUseku(x, 19.2, 19.8), 0.2);
}

TEST_F(MicNahravacTest, VstupBezVzorkuPrepneNaVestavenyJednou) {
  auto v = volby();
  v.kontrolaVstupu = 30ms;
  spust(v);
  ASSERT_TRUE(test::pockejNa([&] { return zarizeni_.aktivni() == kVestaveny.nazev; }, 5s));
  // While forced there is no further check: one switch per forcing. A look of five check intervals (a check
  // that keeps the input leaves no trace to wait for).
  std::this_thread::sleep_for(150ms);
  EXPECT_EQ(zarizeni_.pokusy().size(), 2u);
  EXPECT_EQ(mic_->napojeni(), 2);
}

TEST_F(MicNahravacTest, VstupSeVzorkyNeprepina) {
  auto v = volby();
  // The block must come before the check: a second is more than a busy machine takes between the two calls.
  v.kontrolaVstupu = 1s;
  spust(v);
  posli(blok(480));
  // Past the check: one that keeps the input leaves no trace to wait for, so the test looks after its time.
  std::this_thread::sleep_for(1300ms);
  mic_->zapsano();
  EXPECT_EQ(zarizeni_.aktivni(), kUsb.nazev);
  EXPECT_EQ(zarizeni_.pokusy().size(), 1u);
}

// Two seconds of input whose peak stays below 0.0005 hand over to the built-in microphone.
TEST_F(MicNahravacTest, TichyVstupPredaVestavenemu) {
  struct Pripad {
    float spicka;
    bool prepnuto;
  };
  for (const auto& p : {Pripad{0.0004f, true}, Pripad{0.0005f, false}}) {
    zvuky_.clear();
    spust();
    for (int i = 0; i < 20; ++i) {
      hodiny_.posun(100ms);
      posli(blok(4800, p.spicka));
    }
    mic_->zapsano();  // the switch is queued behind the last block
    mic_->zapsano();
    EXPECT_EQ(zarizeni_.aktivni(), p.prepnuto ? kVestaveny.nazev : kUsb.nazev) << p.spicka;
    // Later blocks no longer count: the watch covers the first two seconds of a connection.
    if (!p.prepnuto) {
      for (int i = 0; i < 30; ++i) posli(blok(4800, 0.0f));
      mic_->zapsano();
      EXPECT_EQ(zarizeni_.aktivni(), kUsb.nazev);
    }
    mic_->zastav();
  }
}

TEST_F(MicNahravacTest, PrepnutiKvuliSlabemu) {
  spust();
  EXPECT_TRUE(mic_->prepniKvuliSlabemu());
  EXPECT_EQ(zarizeni_.aktivni(), kVestaveny.nazev);
  EXPECT_FALSE(mic_->prepniKvuliSlabemu());  // already on it
  EXPECT_EQ(zarizeni_.pokusy().size(), 2u);

  mic_->pozastav();
  EXPECT_EQ(zarizeni_.aktivni(), "");
  EXPECT_FALSE(mic_->prepniKvuliSlabemu());
  mic_->pokracuj();
  // Still forced: the default input has not changed since.
  EXPECT_EQ(zarizeni_.aktivni(), kVestaveny.nazev);

  // The user picks another input: the next connection ends the forcing and follows the default again.
  zarizeni_.nastavVychozi(kUsb2.nazev);
  mic_->pozastav();
  mic_->pokracuj();
  EXPECT_EQ(zarizeni_.pokusy().back().pozadovano, std::nullopt);
  EXPECT_EQ(zarizeni_.aktivni(), kUsb2.nazev);
  EXPECT_TRUE(mic_->prepniKvuliSlabemu());

  mic_->zastav();
  EXPECT_FALSE(mic_->prepniKvuliSlabemu());
}

// While the built-in microphone is forced, the user makes another input the default: the devices' change
// notice connects to it at once, not only at the next resume. Without forcing, or with the same default,
// a notice changes nothing (the capture of the default input follows it by itself).
TEST_F(MicNahravacTest, ZmenaVychozihoVstupuBehemVynuceniHoNapoji) {
  spust();
  EXPECT_EQ(zarizeni_.sledovani(), 1);
  ASSERT_TRUE(zarizeni_.oznamZmenu());
  mic_->zapsano();
  EXPECT_EQ(zarizeni_.pokusy().size(), 1u);  // not forced: nothing to do

  ASSERT_TRUE(mic_->prepniKvuliSlabemu());
  ASSERT_EQ(zarizeni_.aktivni(), kVestaveny.nazev);
  ASSERT_TRUE(zarizeni_.oznamZmenu());  // e.g. a volume changed: the default is still the one forced from
  mic_->zapsano();
  EXPECT_EQ(zarizeni_.pokusy().size(), 2u);
  EXPECT_EQ(zarizeni_.aktivni(), kVestaveny.nazev);

  zarizeni_.nastavVychozi(kUsb2.nazev);
  ASSERT_TRUE(zarizeni_.oznamZmenu());
  mic_->zapsano();
  EXPECT_EQ(zarizeni_.pokusy().back().pozadovano, std::nullopt);
  EXPECT_EQ(zarizeni_.aktivni(), kUsb2.nazev);
  posli(blok(480));
  EXPECT_EQ(zvuky().size(), 1u);

  // While paused a notice connects nothing; the resume decides.
  ASSERT_TRUE(mic_->prepniKvuliSlabemu());
  mic_->pozastav();
  zarizeni_.nastavVychozi(kUsb.nazev);
  ASSERT_TRUE(zarizeni_.oznamZmenu());
  mic_->zapsano();
  EXPECT_EQ(zarizeni_.aktivni(), "");
  mic_->pokracuj();
  EXPECT_EQ(zarizeni_.aktivni(), kUsb.nazev);

  mic_->zastav();
  EXPECT_EQ(zarizeni_.sledovani(), 0);  // the watch ends with the recording
  EXPECT_FALSE(zarizeni_.oznamZmenu());
}

TEST_F(MicNahravacTest, VychoziJeVestavenyNeniKamPrepnout) {
  zarizeni_.nastavVychozi(kVestaveny.nazev);
  spust();
  EXPECT_FALSE(mic_->prepniKvuliSlabemu());
  EXPECT_EQ(zarizeni_.pokusy().size(), 1u);
}

TEST_F(MicNahravacTest, UkoncenyZaznamSeZnovuNapoji) {
  spust();
  ASSERT_TRUE(zarizeni_.ukonci());
  ASSERT_TRUE(test::pockejNa([&] { return mic_->napojeni() == 2; }, 5s));
  EXPECT_EQ(zarizeni_.aktivni(), kUsb.nazev);
  posli(blok(480));
  EXPECT_EQ(zvuky().size(), 1u);
}

TEST_F(MicNahravacTest, ZastaveniVraciZesilenouHlasitost) {
  spust();
  zarizeni_.nastavHlasitostTestu(kVestaveny.nazev, 0.4f);
  ASSERT_TRUE(zesileni_.zesil());
  EXPECT_FLOAT_EQ(zarizeni_.hlasitostTestu(kVestaveny.nazev), 0.75f);
  mic_->zastav();
  EXPECT_FLOAT_EQ(zarizeni_.hlasitostTestu(kVestaveny.nazev), 0.4f);
}

TEST_F(MicNahravacTest, NovaSchuzkaZacinaNanovo) {
  spust();
  hodiny_.posun(1s);
  posli(blok(4800));
  ASSERT_TRUE(mic_->prepniKvuliSlabemu());
  mic_->zastav();
  // The same recorder for the next meeting: a new file from 0 and no forced built-in microphone.
  const auto druhy = slozka_.cesta() / "druha.m4a";
  mic_->spust(druhy, hodiny_.datum());
  EXPECT_EQ(zarizeni_.aktivni(), kUsb.nazev);
  posli(blok(4800));
  EXPECT_EQ(mic_->zapsano(), 4800);
  EXPECT_EQ(zvuky().back().cas, 0.0);
  mic_->zastav();
  EXPECT_EQ(media::nactiZvuk(druhy).size(), 4800u);
}

// --- the stop ---

media::ZvukovyBlok sinus(int64_t snimku, double hz) {
  std::vector<float> v(static_cast<size_t>(snimku));
  for (size_t i = 0; i < v.size(); ++i) v[i] = 0.3f * static_cast<float>(std::sin(2 * M_PI * hz * i / 48000.0));
  return media::ZvukovyBlok::monoFloat(v, 48000, {});
}

double rmsUseku(const std::vector<float>& v, size_t od, size_t po) {
  double s = 0;
  for (size_t i = od; i < po; ++i) s += static_cast<double>(v[i]) * v[i];
  return std::sqrt(s / static_cast<double>(po - od));
}

// Sound captured before the stop that is still on its way from the sound server reaches the file: the input
// is drained before the file closes, instead of the track ending in silence.
TEST_F(MicNahravacTest, ZastaveniZapiseZvukNaCesteZeServeru) {
  spust();
  hodiny_.posun(100ms);
  posli(sinus(4800, 440));
  hodiny_.posun(100ms);
  zarizeni_.nastavPriDokonceni([&] { EXPECT_TRUE(zarizeni_.posli(sinus(4800, 440))); });
  mic_->zastav();
  EXPECT_EQ(zarizeni_.dokonceni(), 1);
  const auto z = zvuky();
  ASSERT_EQ(z.size(), 2u);
  EXPECT_DOUBLE_EQ(z[1].cas, 0.1);
  const auto v = media::nactiZvuk(soubor());
  ASSERT_EQ(v.size(), 9600u);
  EXPECT_GT(rmsUseku(v, 5500, 9000), 0.15);  // the drained block, not a silence fill
  EXPECT_FALSE(mic_->nahrava());
  EXPECT_EQ(zarizeni_.aktivni(), "");
}

// Two seconds of silence that arrive while the stop drains the input would hand over to the built-in
// microphone: the stop connects nothing again, and the next meeting starts on the default input with the
// fall-back whole.
TEST_F(MicNahravacTest, TichoBehemDobehuNeprepinaAleDalsiSchuzkaAno) {
  spust();
  zarizeni_.nastavPriDokonceni([&] {
    for (int i = 0; i < 20; ++i) {
      hodiny_.posun(100ms);
      EXPECT_TRUE(zarizeni_.posli(blok(4800, 0.0f)));
    }
    mic_->zapsano();  // the switch is queued behind the last block
    mic_->zapsano();  // and has run
  });
  mic_->zastav();
  EXPECT_EQ(zarizeni_.aktivni(), "");
  EXPECT_EQ(zarizeni_.pokusy().size(), 1u);
  EXPECT_FALSE(mic_->nahrava());
  EXPECT_EQ(media::nactiZvuk(soubor()).size(), 96000u);

  zarizeni_.nastavPriDokonceni({});
  const auto druhy = slozka_.cesta() / "druha.m4a";
  mic_->spust(druhy, hodiny_.datum());
  EXPECT_EQ(zarizeni_.aktivni(), kUsb.nazev);
  for (int i = 0; i < 20; ++i) {
    hodiny_.posun(100ms);
    posli(blok(4800, 0.0f));
  }
  mic_->zapsano();
  mic_->zapsano();
  EXPECT_EQ(zarizeni_.aktivni(), kVestaveny.nazev);
  mic_->zastav();
}

}  // namespace
}  // namespace tyrka
