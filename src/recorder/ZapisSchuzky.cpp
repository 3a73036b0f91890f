#include "recorder/ZapisSchuzky.h"

#include <algorithm>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/sys/Fronta.h"
#include "platform/sys/Log.h"
#include "platform/sys/SdilenyJson.h"

namespace tyrka {

namespace {

using std::chrono::nanoseconds;

constexpr int kRate = PrevodZvuku::cil.frekvence_hz;
constexpr int64_t kNs = 1'000'000'000;

media::VolbyZvukoveStopy stopaSchuzky() {
  media::VolbyZvukoveStopy v;
  v.frekvence_hz = kRate;
  v.kanaly = 1;
  v.bitovyTok_bps = 64000;
  // Ten seconds of sound may wait for the encoder: a stalled source catching up never finds the input full.
  v.fronta = std::chrono::milliseconds(10000);
  return v;
}

}  // namespace

ZapisSchuzky::ZapisSchuzky(std::filesystem::path url, nanoseconds t0, std::function<bool()> dosloMisto)
    : url_(std::move(url)), t0_(t0), fronta_(std::make_unique<sys::Fronta>("mov-schuzky")) {
  fronta_->sync([this, &dosloMisto] {
    std::error_code chyba;
    std::filesystem::remove(url_, chyba);

    media::VolbyZapisuFilmu volby;
    volby.kontejner = media::KontejnerFilmu::quickTime;
    volby.fragmenty = true;
    // FFmpeg cuts a fragment before the packet that would make it longer than the interval and writes it
    // once that packet arrives, so with 10 s a copy taken after 20 s of sound would hold 9.98 s. Fragments
    // of 5 s keep a copy within 5 s of the growing movie.
    volby.fragment = std::chrono::milliseconds(5000);
    volby.dosloMisto = std::move(dosloMisto);
    w_ = std::make_unique<media::ZapisFilmu>(url_, volby);
    sys_ = w_->pridejZvuk(stopaSchuzky());
    mik_ = sys_ ? w_->pridejZvuk(stopaSchuzky()) : nullptr;
    if (!sys_ || !mik_) {
      selhal_ = true;
      return;
    }
    if (!w_->zacni()) {
      selhal_ = true;
      const auto c = w_->chyba();
      zapisDoLogu("schuzka.mov: zápis se nespustil (" + (c ? c->text() : std::string("?")) + ")");
      return;
    }
    w_->zacniRelaci(t0_);
  });
}

ZapisSchuzky::~ZapisSchuzky() {
  // Let queued work see the end, then the queue joins before the writer goes.
  if (fronta_) fronta_->sync([this] { konec_ = true; });
  fronta_.reset();
}

void ZapisSchuzky::system(const media::ZvukovyBlok& blok) {
  if (selhal_) return;
  prevod_.preved(blok, [this](media::ZvukovyBlok prevedeny) {
    auto kus = std::make_shared<media::ZvukovyBlok>(std::move(prevedeny));
    ++naCeste_;
    fronta_->async([this, kus] {
      pripoj(*kus, sys_);
      --naCeste_;
    });
  });
}

void ZapisSchuzky::mikrofon(double cas, const float* vzorky, int64_t pocet) {
  if (pocet < 1 || !vzorky || selhal_) return;
  auto kopie = std::make_shared<std::vector<float>>(vzorky, vzorky + pocet);
  ++naCeste_;
  fronta_->async([this, cas, kopie] {
    struct Prosel {
      std::atomic<int>& n;
      ~Prosel() { --n; }
    } prosel{naCeste_};
    if (konec_) return;
    // Where the microphone's timeline ran ahead of the track by more than 0.05 s (its input stalled), the
    // samples belong after a hole, which pripoj() fills with silence in blocks of at most one second.
    // A smaller remainder, and samples behind the track, are appended right after the previous ones.
    const int64_t pozice = static_cast<int64_t>(cas * kRate);
    if (pozice - mikVzorku_ > kRate / 20) mikVzorku_ = pozice;
    const nanoseconds kdy = t0_ + nanoseconds(static_cast<int64_t>(static_cast<__int128>(mikVzorku_) * kNs / kRate));
    mikVzorku_ += static_cast<int64_t>(kopie->size());
    pripoj(media::ZvukovyBlok::monoFloat(*kopie, kRate, kdy), mik_);
  });
}

void ZapisSchuzky::oznacSelhani(const std::string& radekLogu) {
  selhal_ = true;
  zapisDoLogu(radekLogu);
}

void ZapisSchuzky::pripoj(const media::ZvukovyBlok& blok, media::ZapisFilmu::VstupZvuku* vstup) {
  if (konec_ || !vstup || selhal_ || !w_) return;
  const media::StavZapisu stav = w_->stav();
  if (stav != media::StavZapisu::zapisuje) {
    const auto c = w_->chyba();
    oznacSelhani("schuzka.mov: zapisovač selhal (" +
                 (c ? c->text() : "stav " + std::to_string(static_cast<int>(stav))) +
                 "), schůzka půjde starou cestou");
    return;
  }
  // The writer lays a track's blocks back to back. A hole before this block (microphone stall, or a block
  // dropped earlier) becomes silence, at most one second per block, so the track stays where it belongs.
  int64_t chybi = 0;
  nanoseconds od{0};
  if (const auto konec = vstup->konec()) {
    od = t0_ + *konec;
    chybi = static_cast<int64_t>((static_cast<__int128>((blok.cas - od).count()) * kRate + kNs / 2) / kNs);
  }
  // The last second of the hole travels in one block with the sound after it: appended on its own, the
  // silence could fill a busy encoder's queue and push out the sound it was put in for.
  const bool spojit = blok.format == media::FormatVzorku::float32 && blok.kanaly == 1 && blok.frekvence_hz == kRate &&
                      !blok.roviny.empty();
  while (chybi > (spojit ? kRate : 0) && vstup->pripravenNaData()) {
    const int64_t kus = std::min<int64_t>(chybi, kRate);
    const std::vector<float> ticho(static_cast<size_t>(kus), 0.0f);
    if (!vstup->pripoj(media::ZvukovyBlok::monoFloat(ticho, kRate, od))) break;
    od += nanoseconds(kus * kNs / kRate);
    chybi -= kus;
  }
  std::optional<media::ZvukovyBlok> sTichem;
  if (spojit && chybi > 0 && chybi <= kRate) {
    std::vector<float> v(static_cast<size_t>(chybi + blok.snimku), 0.0f);
    std::copy_n(blok.floaty(), blok.snimku, v.begin() + chybi);
    sTichem = media::ZvukovyBlok::monoFloat(v, kRate, od);
  }
  // A hole larger than the input's queue is closed over the next blocks: the block goes in now, what is
  // still missing comes in front of the next one. An input that is not ready drops the block; the hole it
  // leaves is filled the same way.
  if (!vstup->pripravenNaData() || !vstup->pripoj(sTichem ? *sTichem : blok)) {
    const int zahozeno = ++zahozeno_;
    if (zahozeno == kMaxZahozeno) {
      oznacSelhani("schuzka.mov: zahozeno " + std::to_string(kMaxZahozeno) + " kousků, schůzka půjde starou cestou");
    }
  }
}

bool ZapisSchuzky::dokonci() {
  return fronta_->syncVrat([this]() -> bool {
    konec_ = true;
    if (!w_ || w_->stav() != media::StavZapisu::zapisuje) return false;
    if (sys_) sys_->oznacHotovo();
    if (mik_) mik_->oznacHotovo();
    const bool dokonceno = w_->dokonci();
    if (zahozeno_ > 0) {
      zapisDoLogu("schuzka.mov: zahozeno " + std::to_string(zahozeno_.load()) +
                  " kousků (zapisovač nebyl připravený)");
    }
    return dokonceno && w_->stav() == media::StavZapisu::dokonceno && !selhal_;
  });
}

void ZapisSchuzky::zrus() {
  fronta_->sync([this] {
    konec_ = true;
    if (w_) w_->zrus();
    std::error_code chyba;
    std::filesystem::remove(url_, chyba);
  });
}

}  // namespace tyrka
