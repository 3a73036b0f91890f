// Fixed buffers over a source with blocks of any length: the frames, their order and channels, the time of
// each buffer, a change of format and the remainder at the stop.
#include "platform/audio/PevneBloky.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace tyrka::audio {
namespace {

using namespace std::chrono_literals;

class Zdroj final : public ZdrojZvuku {
 public:
  explicit Zdroj(NaBlok* cil) : cil_(cil) {}
  void spust(NaBlok naBlok, NaChybu) override { *cil_ = std::move(naBlok); }
  void zastav() override { *cil_ = nullptr; }
  bool bezi() const override { return true; }
  void presunNa(const std::string&) override {}
  FormatZaznamu format() const override { return {}; }
  std::optional<std::chrono::steady_clock::time_point> posledniBlok() const override { return std::nullopt; }

 private:
  NaBlok* cil_;
};

// `snimku` interleaved frames of `kanaly` channels: frame i of channel k holds i + 0.5·k, counted from `od`.
media::ZvukovyBlok blok(int64_t od, int64_t snimku, int kanaly, int frekvence, std::chrono::nanoseconds cas) {
  std::vector<float> v;
  for (int64_t i = 0; i < snimku; ++i)
    for (int k = 0; k < kanaly; ++k) v.push_back(static_cast<float>(od + i) + 0.5f * static_cast<float>(k));
  auto b = media::ZvukovyBlok::monoFloat(v, frekvence, cas);
  b.kanaly = kanaly;
  b.snimku = snimku;
  return b;
}

TEST(PevneBloky, KusyLibovolneDelkyVPevnychBlocich) {
  ZdrojZvuku::NaBlok vstup;
  PevneBloky p(std::make_unique<Zdroj>(&vstup), 2048);
  std::vector<media::ZvukovyBlok> ven;
  p.spust([&](media::ZvukovyBlok b) { ven.push_back(std::move(b)); }, {});
  ASSERT_TRUE(vstup);
  // 960-frame stereo fragments at 48 kHz, the first stamped at 1 s: 10 fragments = 9600 frames = 4 buffers
  // and 1408 frames left over.
  for (int i = 0; i < 10; ++i) vstup(blok(i * 960, 960, 2, 48000, 1s + std::chrono::nanoseconds(i * 20'000'000)));
  ASSERT_EQ(ven.size(), 4u);
  for (std::size_t j = 0; j < ven.size(); ++j) {
    const auto& b = ven[j];
    EXPECT_EQ(b.snimku, 2048);
    EXPECT_EQ(b.kanaly, 2);
    EXPECT_EQ(b.frekvence_hz, 48000);
    EXPECT_EQ(b.cas, 1s + std::chrono::nanoseconds(static_cast<int64_t>(j) * 2048 * 1'000'000'000LL / 48000));
    const auto prvni = static_cast<float>(j * 2048);
    EXPECT_FLOAT_EQ(b.vzorek(0, 0), prvni);
    EXPECT_FLOAT_EQ(b.vzorek(1, 0), prvni + 0.5f);
    EXPECT_FLOAT_EQ(b.vzorek(0, 2047), prvni + 2047);
  }
  // A new format starts over: what was gathered in the old one is not mixed in.
  vstup(blok(0, 2000, 1, 16000, 5s));
  EXPECT_EQ(ven.size(), 4u);
  vstup(blok(2000, 100, 1, 16000, 6s));
  ASSERT_EQ(ven.size(), 5u);
  EXPECT_EQ(ven[4].kanaly, 1);
  EXPECT_EQ(ven[4].cas, 5s);
  EXPECT_FLOAT_EQ(ven[4].vzorek(0, 2047), 2047.0f);
  // A new start gathers afresh: the 52 frames left are not handed on.
  p.zastav();
  p.spust([&](media::ZvukovyBlok b) { ven.push_back(std::move(b)); }, {});
  vstup(blok(0, 2048, 1, 16000, 9s));
  ASSERT_EQ(ven.size(), 6u);
  EXPECT_EQ(ven[5].cas, 9s);
  EXPECT_FLOAT_EQ(ven[5].vzorek(0, 0), 0.0f);
}

}  // namespace
}  // namespace tyrka::audio
