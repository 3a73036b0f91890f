#include "platform/audio/PevneBloky.h"

#include <memory>
#include <span>
#include <vector>

namespace tyrka::audio {

// The frames gathered so far; the capture's own thread only.
struct PevneBloky::Sber {
  int64_t snimku = 0;
  int frekvence_hz = 0;
  int kanaly = 0;
  std::vector<float> vzorky;        // interleaved
  std::chrono::nanoseconds cas{0};  // of the frame `od` frames before the first gathered one
  int64_t od = 0;                   // frames handed on since `cas`

  void pridej(const media::ZvukovyBlok& b, const NaBlok& naBlok) {
    if (b.snimku <= 0 || b.kanaly <= 0 || b.frekvence_hz <= 0) return;
    if (b.frekvence_hz != frekvence_hz || b.kanaly != kanaly) {
      // Another format starts a new gathering: frames of two formats never share a block.
      vzorky.clear();
      frekvence_hz = b.frekvence_hz;
      kanaly = b.kanaly;
    }
    if (vzorky.empty()) {
      cas = b.cas;
      od = 0;
    }
    for (int64_t i = 0; i < b.snimku; ++i)
      for (int k = 0; k < b.kanaly; ++k) vzorky.push_back(b.vzorek(k, i));
    const auto naBlok_n = static_cast<std::size_t>(snimku * kanaly);
    std::size_t hotovo = 0;
    while (vzorky.size() - hotovo >= naBlok_n) {
      // From the time of the gathering's start, so rounding does not add up over a long take.
      const auto zacatek = cas + std::chrono::nanoseconds(od * 1'000'000'000LL / frekvence_hz);
      media::ZvukovyBlok ven = media::ZvukovyBlok::monoFloat(
          std::span<const float>(vzorky.data() + hotovo, naBlok_n), frekvence_hz, zacatek);
      ven.kanaly = kanaly;
      ven.snimku = snimku;
      hotovo += naBlok_n;
      od += snimku;
      naBlok(std::move(ven));
    }
    vzorky.erase(vzorky.begin(), vzorky.begin() + static_cast<std::ptrdiff_t>(hotovo));
  }
};

PevneBloky::PevneBloky(std::unique_ptr<ZdrojZvuku> zdroj, int64_t snimku)
    : zdroj_(std::move(zdroj)), snimku_(snimku > 0 ? snimku : 1) {}

PevneBloky::~PevneBloky() = default;

void PevneBloky::spust(NaBlok naBlok, NaChybu naChybu) {
  auto sber = std::make_shared<Sber>();
  sber->snimku = snimku_;
  zdroj_->spust([sber, naBlok = std::move(naBlok)](media::ZvukovyBlok b) { sber->pridej(b, naBlok); },
                std::move(naChybu));
}

void PevneBloky::zastav() { zdroj_->zastav(); }
void PevneBloky::dokonci() { zdroj_->dokonci(); }
bool PevneBloky::bezi() const { return zdroj_->bezi(); }
void PevneBloky::presunNa(const std::string& zdroj) { zdroj_->presunNa(zdroj); }
FormatZaznamu PevneBloky::format() const { return zdroj_->format(); }
std::optional<std::chrono::steady_clock::time_point> PevneBloky::posledniBlok() const {
  return zdroj_->posledniBlok();
}

}  // namespace tyrka::audio
