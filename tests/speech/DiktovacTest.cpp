// The dictation take over a fake input: the Bluetooth bypass, the silence watch, the one-second check, the
// channel choice, the level and the hand-over. Blocks are delivered on the test's thread, standing in for the
// capture's; the delayed work of the main thread is run by hand.
#include "speech/Diktovac.h"

#include "platform/audio/ChybaZvuku.h"
#include "platform/audio/PevneBloky.h"
#include "support/NastaveniTestPomoc.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tyrka {
namespace {

class FalesnyVstup final : public audio::ZdrojZvuku {
 public:
  explicit FalesnyVstup(std::function<void(NaBlok)> prevezmi) : prevezmi_(std::move(prevezmi)) {}
  void spust(NaBlok naBlok, NaChybu) override { prevezmi_(std::move(naBlok)); }
  void zastav() override { prevezmi_(nullptr); }
  bool bezi() const override { return true; }
  void presunNa(const std::string&) override {}
  audio::FormatZaznamu format() const override { return {}; }
  std::optional<std::chrono::steady_clock::time_point> posledniBlok() const override { return std::nullopt; }

 private:
  std::function<void(NaBlok)> prevezmi_;
};

class DiktovacTest : public test::ShellTest {
 protected:
  std::vector<std::string> otevrene;          // "vychozi" or the input's name, in order
  std::vector<std::string> selze;             // inputs whose start throws
  audio::ZdrojZvuku::NaBlok blok;             // the running input's block handler
  std::vector<std::pair<double, std::function<void()>>> pozdeji;
  bool bluetooth = false;
  std::optional<std::string> vestaveny = "vestaveny";

  std::unique_ptr<Diktovac> novy(std::function<media::ZvukovyBlok(const media::ZvukovyBlok&)> naMono = nullptr) {
    return std::make_unique<Diktovac>(Diktovac::Zavislosti{
        .otevri = [this](const std::optional<std::string>& vstup) -> std::unique_ptr<audio::ZdrojZvuku> {
          const std::string nazev = vstup.value_or("vychozi");
          otevrene.push_back(nazev);
          return std::make_unique<FalesnyVstup>([this, nazev](audio::ZdrojZvuku::NaBlok b) {
            if (b && std::find(selze.begin(), selze.end(), nazev) != selze.end())
              throw audio::ChybaZvuku("zvuk: " + nazev + " nejde");
            blok = std::move(b);
          });
        },
        .vychoziJeBluetooth = [this] { return bluetooth; },
        .vestavenyMikrofon = [this] { return vestaveny; },
        .naMono = std::move(naMono),
        .pozdeji = [this](double s, std::function<void()> f) { pozdeji.emplace_back(s, std::move(f)); },
    });
  }

  // `n` samples of one value at 16 kHz, mono, in blocks of 683 (2048 frames at 48 kHz).
  void dodej(long long n, float hodnota) {
    while (n > 0) {
      const long long kus = std::min<long long>(n, 683);
      std::vector<float> v(static_cast<size_t>(kus), hodnota);
      ASSERT_TRUE(blok);
      blok(media::ZvukovyBlok::monoFloat(v, 16000, std::chrono::nanoseconds(0)));
      n -= kus;
    }
  }
  // Runs the delayed work due within `s` seconds from the start (in scheduling order), once each.
  void spustPozdeji(double s) {
    auto k = std::move(pozdeji);
    pozdeji.clear();
    for (auto& [kdy, f] : k) {
      if (kdy <= s) {
        f();
      } else {
        pozdeji.emplace_back(kdy, std::move(f));
      }
    }
  }
};

TEST_F(DiktovacTest, TichyVstupSeNahradiVestavenymJednou) {
  struct Pripad {
    float hodnota;
    long long vzorku;
    bool prepne;
  };
  for (const auto& p : std::vector<Pripad>{{0.0f, 12800, true},
                                           {0.0004f, 12800, true},
                                           {0.0005f, 12800, false},  // exactly the limit is sound
                                           {0.0f, 12799, false}}) {    // the watch has not ended yet
    SCOPED_TRACE(p.hodnota);
    otevrene.clear();
    auto d = novy();
    d->spust();
    dodej(p.vzorku, p.hodnota);
    spustPozdeji(0.0);
    const std::vector<std::string> cekane =
        p.prepne ? std::vector<std::string>{"vychozi", "vestaveny"} : std::vector<std::string>{"vychozi"};
    EXPECT_EQ(otevrene, cekane);
    if (p.prepne) {
      dodej(16000, 0.0f);  // the built-in microphone is silent too: no second switch
      spustPozdeji(1.0);
      EXPECT_EQ(otevrene.size(), 2u);
    }
    EXPECT_EQ(d->zastav().size(), static_cast<size_t>(p.vzorku + (p.prepne ? 16000 : 0)));
  }
}

TEST_F(DiktovacTest, HladovyVstupSeNahradiPoSekunde) {
  for (const auto& [vzorku, prepne] : std::vector<std::pair<long long, bool>>{{3999, true}, {4000, false}, {0, true}}) {
    SCOPED_TRACE(vzorku);
    otevrene.clear();
    auto d = novy();
    d->spust();
    dodej(vzorku, 0.1f);
    spustPozdeji(1.0);
    EXPECT_EQ(otevrene.size(), prepne ? 2u : 1u);
    dodej(100, 0.2f);
    const auto take = d->zastav();
    ASSERT_EQ(take.size(), static_cast<size_t>(vzorku + 100));
    if (vzorku > 0) {
      EXPECT_FLOAT_EQ(take.front(), 0.1f);  // what came first stays in front
    }
  }
  // Without a built-in microphone nothing is replaced.
  otevrene.clear();
  vestaveny.reset();
  auto d = novy();
  d->spust();
  dodej(12800, 0.0f);
  spustPozdeji(1.0);
  EXPECT_EQ(otevrene, std::vector<std::string>{"vychozi"});
}

TEST_F(DiktovacTest, BluetoothSeObchaziAVolbaJeUsazena) {
  bluetooth = true;
  auto d = novy();
  d->spust();
  EXPECT_EQ(otevrene, std::vector<std::string>{"vestaveny"});
  dodej(12800, 0.0f);
  spustPozdeji(1.0);
  EXPECT_EQ(otevrene, std::vector<std::string>{"vestaveny"});  // neither watch acts
  d->zastav();
  // Bluetooth without a built-in microphone: the default input.
  otevrene.clear();
  vestaveny.reset();
  d->spust();
  EXPECT_EQ(otevrene, std::vector<std::string>{"vychozi"});
}

TEST_F(DiktovacTest, SelhaniVychozihoZkusiVestavenyJinakChybaProjde) {
  selze = {"vychozi"};
  auto d = novy();
  d->spust();
  EXPECT_EQ(otevrene, (std::vector<std::string>{"vychozi", "vestaveny"}));
  EXPECT_TRUE(d->bezi());
  d->zastav();
  selze = {"vychozi", "vestaveny"};
  EXPECT_THROW(d->spust(), audio::ChybaZvuku);
  EXPECT_FALSE(d->bezi());
  vestaveny.reset();
  selze = {"vychozi"};
  try {
    d->spust();
    FAIL();
  } catch (const audio::ChybaZvuku& e) {
    EXPECT_STREQ(e.what(), "zvuk: vychozi nejde");
  }
}

TEST_F(DiktovacTest, ZastaveniVraciTakeJenJednou) {
  auto d = novy();
  EXPECT_TRUE(d->zastav().empty());
  d->spust();
  dodej(2000, 0.3f);
  EXPECT_EQ(d->zastav().size(), 2000u);
  EXPECT_TRUE(d->zastav().empty());
  EXPECT_FALSE(d->bezi());
  d->spust();  // a new take starts empty
  dodej(10, 0.3f);
  EXPECT_EQ(d->zastav().size(), 10u);
}

TEST_F(DiktovacTest, VicekanalovyVstupJedenKanalNeSmes) {
  std::vector<float> stereo;
  for (int i = 0; i < 480; ++i) stereo.insert(stereo.end(), {0.25f, -0.25f});
  media::ZvukovyBlok b = media::ZvukovyBlok::monoFloat(stereo, 48000, std::chrono::nanoseconds(0));
  b.kanaly = 2;
  b.snimku = 480;
  for (int volba : {0, 1}) {
    auto d = novy(volba == 0 ? nullptr : std::function<media::ZvukovyBlok(const media::ZvukovyBlok&)>(
                                              [](const media::ZvukovyBlok& v) {
                                                std::vector<float> m;
                                                for (int64_t i = 0; i < v.snimku; ++i) m.push_back(v.vzorek(1, i));
                                                return media::ZvukovyBlok::monoFloat(m, v.frekvence_hz, v.cas);
                                              }));
    d->spust();
    for (int i = 0; i < 10; ++i) blok(b);
    const auto take = d->zastav();
    ASSERT_GT(take.size(), 1000u);
    // Past the converter's start-up the samples are one channel's value, not a mix of both.
    EXPECT_NEAR(take[take.size() / 2], volba == 0 ? 0.25f : -0.25f, 0.01f);
  }
}

TEST_F(DiktovacTest, UrovenKlesaO15ProcentNaBlok) {
  const std::vector<float> hlasite(683, 0.5f), tiche(683, 0.0f);
  EXPECT_FLOAT_EQ(urovenDiktatu(hlasite.data(), hlasite.size(), 0.0f), 1.0f);  // −6 dBFS ≥ −10
  EXPECT_FLOAT_EQ(urovenDiktatu(tiche.data(), tiche.size(), 1.0f), 0.85f);
  EXPECT_FLOAT_EQ(urovenDiktatu(tiche.data(), tiche.size(), 0.0f), 0.0f);
  EXPECT_FLOAT_EQ(urovenDiktatu(nullptr, 0, 0.0f), 0.0f);
  const std::vector<float> minus30(683, 0.0316228f);  // −30 dBFS → 0.5
  EXPECT_NEAR(urovenDiktatu(minus30.data(), minus30.size(), 0.0f), 0.5f, 1e-4);
  auto d = novy();
  d->spust();
  dodej(683, 0.5f);
  EXPECT_FLOAT_EQ(d->uroven(), 1.0f);
  dodej(683, 0.0f);
  EXPECT_FLOAT_EQ(d->uroven(), 0.85f);
  d->zastav();
  EXPECT_FLOAT_EQ(d->uroven(), 0.0f);
}

// The input as the program opens it: the server's fragments (here 512 frames at 48 kHz) are gathered into
// buffers of 2048 frames, so the level is worked out once per 2048 frames and falls by 15 % per such buffer,
// not per fragment.
TEST_F(DiktovacTest, UrovenPoBlocich2048Snimku) {
  Diktovac d(Diktovac::Zavislosti{
      .otevri = [this](const std::optional<std::string>&) -> std::unique_ptr<audio::ZdrojZvuku> {
        return std::make_unique<audio::PevneBloky>(
            std::make_unique<FalesnyVstup>([this](audio::ZdrojZvuku::NaBlok b) { blok = std::move(b); }),
            Diktovac::kBlok_snimku);
      },
      .pozdeji = [](double, std::function<void()>) {},
  });
  d.spust();
  auto fragmenty = [&](int n, float hodnota) {
    for (int i = 0; i < n; ++i) {
      const std::vector<float> v(512, hodnota);
      blok(media::ZvukovyBlok::monoFloat(v, 48000, std::chrono::nanoseconds(0)));
    }
  };
  fragmenty(3, 0.5f);
  EXPECT_FLOAT_EQ(d.uroven(), 0.0f) << "1536 frames are not a buffer yet";
  fragmenty(1, 0.5f);
  EXPECT_FLOAT_EQ(d.uroven(), 1.0f);
  fragmenty(3, 0.0f);
  EXPECT_FLOAT_EQ(d.uroven(), 1.0f);
  fragmenty(1, 0.0f);
  EXPECT_FLOAT_EQ(d.uroven(), 0.85f);
  fragmenty(4, 0.0f);
  EXPECT_FLOAT_EQ(d.uroven(), 0.85f * 0.85f);
  const auto take = d.zastav();
  EXPECT_NEAR(static_cast<double>(take.size()), 3 * 2048 / 3.0, 40.0) << "three buffers, at 16 kHz";
}

}  // namespace
}  // namespace tyrka
