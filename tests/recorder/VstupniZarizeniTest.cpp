// Which input a capture path records: the built-in microphone in place of a phone, Bluetooth, and the
// channel copied out of a multi-channel block; and raising the built-in microphone's volume with the
// user's own volume put back afterwards.

#include "recorder/VstupniZarizeni.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <cstring>

#include "FalesnaZarizeni.h"
#include "platform/media/VyberKanalu.h"
#include "recorder/ZesileniMikrofonu.h"
#include "recorder/ZvukovyMotor.h"

namespace tyrka {
namespace {

using audio::DruhVstupu;
using test::FalesnaZarizeni;
using test::vstup;

// Checks the choice of input, the copying of one channel out of a block and the microphone boost
// on devices built from plain lists. The constants below are combined into device sets, each with
// an optional default name. The rules are asked directly first, then through the device that
// nastavVstup leaves set on the engine. Channel tests build blocks by hand and compare samples
// exactly. Volume tests set a level, call zesil() and then vrat(), and read the level back, since
// vrat() depends on what zesil() remembered.
const auto kVestaveny = vstup("alsa_input.pci-0000_00_1f.3.analog-stereo", DruhVstupu::vestaveny);
const auto kIphone = vstup("iphone_mic", DruhVstupu::telefon);
const auto kIphoneJmenem = vstup("bluez_input.aa", DruhVstupu::jiny, 1, "Honzův iPHONE");
const auto kUsb = vstup("alsa_input.usb-mic", DruhVstupu::usb);
const auto kSluchatka = vstup("bluez_input.headset", DruhVstupu::bluetooth, 1);
// Built-in outputs have no input channels and are passed over.
const auto kBezKanalu = vstup("alsa_input.pci.hdmi", DruhVstupu::vestaveny, 0);

// One row of the table: the device list and the default go in, the other fields are the expected
// answers. An empty vychozi means that no default is set. mistoIphonu is used twice, as the rule's
// answer and as the device the engine must end up with when none is named.
struct Pripad {
  const char* nazev;
  std::vector<audio::VstupniZarizeni> seznam;
  std::optional<std::string> vychozi;
  std::optional<std::string> vestaveny;    // vestavenyMikrofon()
  std::optional<std::string> mistoIphonu;  // uidMikrofonuMistoIphonu()
  bool bluetooth;                          // vychoziJeBluetooth()
};
// Test names in failure messages instead of the bytes of the case.
void PrintTo(const Pripad& p, std::ostream* os) { *os << p.nazev; }

class PravidlaZarizeni : public ::testing::TestWithParam<Pripad> {};

TEST_P(PravidlaZarizeni, OdpovediASmerovaniMotoru) {
  const Pripad& p = GetParam();
  FalesnaZarizeni z(p.seznam, p.vychozi);
  EXPECT_EQ(vestavenyMikrofon(z), p.vestaveny);
  EXPECT_EQ(uidMikrofonuMistoIphonu(z), p.mistoIphonu);
  EXPECT_EQ(vychoziJeBluetooth(z), p.bluetooth);

  // Without a device the engine goes to the built-in microphone exactly when it replaces a phone.
  ZvukovyMotor motor(z, {});
  // A made-up device is set beforehand, so an expected empty choice proves that nastavVstup
  // cleared the old one and did not merely leave the engine untouched.
  motor.nastavZarizeni(std::string("nekde"));
  nastavVstup(motor, std::nullopt);
  EXPECT_EQ(motor.zvoleneZarizeni(), p.mistoIphonu);
  // A device named wins over every rule.
  nastavVstup(motor, kUsb.nazev);
  // Some rows, such as "sluchatka", do not list the USB microphone at all, so the given name has
  // to reach the engine without being looked up among the inputs.
  EXPECT_EQ(motor.zvoleneZarizeni(), kUsb.nazev);
}

// The first row puts the output without channels ahead of the real microphone, so taking the first
// built-in device would fail. The second marks the phone only by its display name, in unusual
// letter case. "zadny_vychozi" has a phone in the list that is not the default, and so nothing is
// replaced.
INSTANTIATE_TEST_SUITE_P(
    Vstupy, PravidlaZarizeni,
    ::testing::Values(
        Pripad{"iphone_s_vestavenym", {kBezKanalu, kIphone, kVestaveny}, kIphone.nazev, kVestaveny.nazev,
               kVestaveny.nazev, false},
        Pripad{"iphone_podle_jmena", {kIphoneJmenem, kVestaveny}, kIphoneJmenem.nazev, kVestaveny.nazev,
               kVestaveny.nazev, false},
        Pripad{"iphone_bez_vestaveneho", {kIphone, kBezKanalu, kUsb}, kIphone.nazev, std::nullopt, std::nullopt,
               false},
        Pripad{"usb", {kVestaveny, kUsb}, kUsb.nazev, kVestaveny.nazev, std::nullopt, false},
        Pripad{"sluchatka", {kVestaveny, kSluchatka}, kSluchatka.nazev, kVestaveny.nazev, std::nullopt, true},
        Pripad{"zadny_vychozi", {kVestaveny, kIphone}, std::nullopt, kVestaveny.nazev, std::nullopt, false},
        // A default that is not among the inputs (a monitor chosen as the default) is no phone and no headset.
        Pripad{"vychozi_mimo_seznam", {kVestaveny}, std::string("tyrka_reproduktor.monitor"), kVestaveny.nazev,
               std::nullopt, false}),
    [](const auto& info) { return std::string(info.param.nazev); });

// The devices here would give an answer to the first two rules, the phone being the default and a
// built-in microphone present. Once the list cannot be read, the rules must answer empty or false
// without throwing, and the engine keeps no chosen device.
TEST(PravidlaZarizeni, NecitelnaZarizeniZnamenajiVychoziVstup) {
  FalesnaZarizeni z({kIphone, kVestaveny, kSluchatka}, kIphone.nazev);
  z.selhavaSeznam(true);
  EXPECT_EQ(vestavenyMikrofon(z), std::nullopt);
  EXPECT_EQ(uidMikrofonuMistoIphonu(z), std::nullopt);
  EXPECT_FALSE(vychoziJeBluetooth(z));
  ZvukovyMotor motor(z, {});
  nastavVstup(motor, std::nullopt);
  EXPECT_EQ(motor.zvoleneZarizeni(), std::nullopt);
}

// --- naMono ---

media::ZvukovyBlok stereo(bool prokladany, const std::vector<float>& levy, const std::vector<float>& pravy) {
  // Both channels must have the same length: the interleaved branch indexes pravy by the size of
  // levy, and the frame count comes from levy alone.
  media::ZvukovyBlok b;
  b.format = media::FormatVzorku::float32;
  b.prokladany = prokladany;
  b.kanaly = 2;
  b.frekvence_hz = 48000;
  // Frames are counted per channel: two channels of 480 samples make 480 frames, although the
  // interleaved plane then holds 960 floats.
  b.snimku = static_cast<int64_t>(levy.size());
  b.cas = std::chrono::seconds(7);
  // Interleaved {0.1, 0.2} and {0.3, 0.4} become one 16-byte plane 0.1, 0.3, 0.2, 0.4; otherwise
  // each channel gets its own plane of 8 bytes.
  if (prokladany) {
    std::vector<float> v;
    for (size_t i = 0; i < levy.size(); ++i) {
      v.push_back(levy[i]);
      v.push_back(pravy[i]);
    }
    b.roviny.emplace_back(v.size() * 4);
    std::memcpy(b.roviny[0].data(), v.data(), v.size() * 4);
  } else {
    for (const auto* k : {&levy, &pravy}) {
      b.roviny.emplace_back(k->size() * 4);
      std::memcpy(b.roviny.back().data(), k->data(), k->size() * 4);
    }
  }
  return b;
}

// Reads one float per frame, which covers the whole block only when it is mono.
std::vector<float> vzorky(const media::ZvukovyBlok& b) { return {b.floaty(), b.floaty() + b.snimku}; }

TEST(NaMono, KopirujeKanalSHlasemZProkladanehoIRovinnehoBloku) {
  // Silence sits in channel 0 and the signal in channel 1, so always taking the first channel
  // would fail. Averaging the two would halve the samples and fail the exact comparison.
  const std::vector<float> ticho(480, 0.0f);
  std::vector<float> hlas(480);
  for (size_t i = 0; i < hlas.size(); ++i) hlas[i] = 0.3f * std::sin(0.2f * static_cast<float>(i));
  for (bool prokladany : {true, false}) {
    // A new chooser for each layout, so nothing it may keep from one block can help with the
    // other.
    VyberKanalu vyber("mikrofon schůzky");
    const auto mono = naMono(stereo(prokladany, ticho, hlas), &vyber);
    EXPECT_EQ(mono.kanaly, 1);
    EXPECT_EQ(mono.snimku, 480);
    EXPECT_EQ(mono.cas, std::chrono::seconds(7));
    EXPECT_EQ(vzorky(mono), hlas) << "prokladany=" << prokladany;
    // Without a chooser channel 0.
    EXPECT_EQ(vzorky(naMono(stereo(prokladany, ticho, hlas), nullptr)), ticho);
  }
}

// Each block has its own reason to come back whole: one is mono already, one holds 16-bit samples,
// and one claims 5 frames × 2 channels × 4 bytes = 40 bytes while holding 16. Comparing the planes
// shows that the bytes were left alone too.
TEST(NaMono, BlokKteryNejdeRozdelitVraciBezeZmeny) {
  auto mono = media::ZvukovyBlok::monoFloat(std::vector<float>{0.1f, 0.2f}, 44100, std::chrono::seconds(1));
  media::ZvukovyBlok cela;
  cela.format = media::FormatVzorku::int16;
  cela.kanaly = 2;
  cela.snimku = 2;
  cela.roviny.emplace_back(8);
  auto kratky = stereo(true, {0.1f, 0.2f}, {0.3f, 0.4f});
  kratky.snimku = 5;  // claims more than it holds
  VyberKanalu vyber("x");
  for (const auto* b : {&mono, &cela, &kratky}) {
    const auto v = naMono(*b, &vyber);
    EXPECT_EQ(v.kanaly, b->kanaly);
    EXPECT_EQ(v.format, b->format);
    EXPECT_EQ(v.roviny, b->roviny);
  }
}

// --- raising the built-in microphone's volume ---

struct PripadZesileni {
  const char* nazev;
  float puvodni;
  // Expected from both zesil() and vrat(): where nothing was raised, there is nothing to put back.
  bool zesileno;
  float poZesileni;
};
// Test names in failure messages instead of the bytes of the case.
void PrintTo(const PripadZesileni& p, std::ostream* os) { *os << p.nazev; }

class Zesileni : public ::testing::TestWithParam<PripadZesileni> {};

TEST_P(Zesileni, ZvedaNaTriCtvrtinyAVraciPuvodni) {
  const auto& p = GetParam();
  FalesnaZarizeni z({kUsb, kVestaveny}, kUsb.nazev);
  z.nastavHlasitostTestu(kVestaveny.nazev, p.puvodni);
  // The USB microphone is the default and quieter than the target, so a boost aimed at the default
  // input would show up here.
  z.nastavHlasitostTestu(kUsb.nazev, 0.2f);
  ZesileniMikrofonu zesileni(z);
  EXPECT_EQ(zesileni.zesil(), p.zesileno);
  EXPECT_FLOAT_EQ(z.hlasitostTestu(kVestaveny.nazev), p.poZesileni);
  EXPECT_FLOAT_EQ(z.hlasitostTestu(kUsb.nazev), 0.2f);  // only the built-in microphone
  EXPECT_EQ(zesileni.vrat(), p.zesileno);
  EXPECT_FLOAT_EQ(z.hlasitostTestu(kVestaveny.nazev), p.puvodni);
  EXPECT_FALSE(zesileni.vrat());  // once
}

// 0.4 is raised to 0.75, 0.9 must not be lowered to it, and exactly 0.75 counts as loud enough
// already.
INSTANTIATE_TEST_SUITE_P(Hlasitosti, Zesileni,
                         ::testing::Values(PripadZesileni{"tiche", 0.4f, true, 0.75f},
                                           PripadZesileni{"hlasite", 0.9f, false, 0.9f},
                                           PripadZesileni{"presne", 0.75f, false, 0.75f}),
                         [](const auto& info) { return std::string(info.param.nazev); });

// The boost leaves 0.75; finding 1.0 instead, vrat() takes it for the user's choice and does not
// go back to 0.3.
TEST(Zesileni, HlasitostKterouUzivatelMezitimZmenilNechava) {
  FalesnaZarizeni z({kVestaveny}, kVestaveny.nazev);
  z.nastavHlasitostTestu(kVestaveny.nazev, 0.3f);
  ZesileniMikrofonu zesileni(z);
  ASSERT_TRUE(zesileni.zesil());
  z.nastavHlasitostTestu(kVestaveny.nazev, 1.0f);
  EXPECT_FALSE(zesileni.vrat());
  EXPECT_FLOAT_EQ(z.hlasitostTestu(kVestaveny.nazev), 1.0f);
}

TEST(Zesileni, DruheZesileniSiPamatujeHlasitostPredPrvnim) {
  FalesnaZarizeni z({kVestaveny}, kVestaveny.nazev);
  z.nastavHlasitostTestu(kVestaveny.nazev, 0.3f);
  ZesileniMikrofonu zesileni(z);
  ASSERT_TRUE(zesileni.zesil());
  EXPECT_FALSE(zesileni.zesil());  // already at 0.75
  // The level drops below the target again, so the next boost does real work. It must still keep
  // 0.3 as the level to return to, not this 0.5.
  z.nastavHlasitostTestu(kVestaveny.nazev, 0.5f);
  ASSERT_TRUE(zesileni.zesil());
  EXPECT_TRUE(zesileni.vrat());
  EXPECT_FLOAT_EQ(z.hlasitostTestu(kVestaveny.nazev), 0.3f);
}

// Two ways to have nothing to raise. With no built-in microphone the quiet default input is not
// used in its place; with an unreadable volume zesil() gives up and leaves vrat() nothing to
// restore.
TEST(Zesileni, BezVestavenehoMikrofonuNeboSNecitelnouHlasitostiNic) {
  FalesnaZarizeni bez({kUsb, kIphone}, kUsb.nazev);
  bez.nastavHlasitostTestu(kUsb.nazev, 0.1f);
  ZesileniMikrofonu a(bez);
  EXPECT_FALSE(a.zesil());
  EXPECT_FLOAT_EQ(bez.hlasitostTestu(kUsb.nazev), 0.1f);

  FalesnaZarizeni necitelna({kVestaveny}, kVestaveny.nazev);  // no volume known: reading it fails
  ZesileniMikrofonu b(necitelna);
  EXPECT_FALSE(b.zesil());
  EXPECT_FALSE(b.vrat());
}

}  // namespace
}  // namespace tyrka
