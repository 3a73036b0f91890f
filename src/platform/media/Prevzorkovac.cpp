/*
 * Resamples audio blocks to interleaved float through a swresample context that stays alive
 * between calls, so filter history carries across block borders. preved checks the block, lets
 * priprav build or rebuild the context for its format, then appends the result to the caller's
 * vector. vyprazdni drains and drops the context, both on a format change and for dokonci, so the
 * next block starts a new one.
 */
#include "platform/media/Prevzorkovac.h"

#include <algorithm>

#include "platform/media/ChybaMedia.h"
#include "platform/media/Pomocne.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace tyrka::media {

using detail::hod;

struct Prevzorkovac::Stav {
  VolbyPrevzorkovani volby;
  detail::Swr swr;
  // Source format the resampler was made for.
  int frekvence = 0;
  int kanaly = 0;
  FormatVzorku format = FormatVzorku::float32;
  bool prokladany = true;

  // Any format other than float32 is read as 16-bit integer.
  static AVSampleFormat avFormat(const ZvukovyBlok& b) {
    if (b.format == FormatVzorku::float32) return b.prokladany ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_FLTP;
    return b.prokladany ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_S16P;
  }

  // Null input makes swresample give out its tail. The loop runs until a pass yields 0 frames, and
  // each pass trims the vector to what was really written.
  void vyprazdni(std::vector<float>& ven, int64_t& pridano) {
    if (!swr) return;
    for (;;) {
      const int64_t kapacita = swr_get_delay(swr.get(), volby.frekvence_hz) + 64;
      const size_t puvodne = ven.size();
      ven.resize(puvodne + static_cast<size_t>(kapacita * volby.kanaly));
      // Taken only after the resize, which may move the buffer.
      auto* cil = reinterpret_cast<uint8_t*>(ven.data() + puvodne);
      const int n = swr_convert(swr.get(), &cil, static_cast<int>(kapacita), nullptr, 0);
      if (n < 0) {
        ven.resize(puvodne);
        hod("převod zvuku selhal", n);
      }
      ven.resize(puvodne + static_cast<size_t>(n) * volby.kanaly);
      pridano += n;
      if (n == 0) break;
    }
    swr.reset();
  }

  // The old context is drained before it is replaced, so its frames land ahead of the new block's.
  // The format fields change only once the new context exists.
  void priprav(const ZvukovyBlok& b, std::vector<float>& ven, int64_t& pridano) {
    if (swr && b.frekvence_hz == frekvence && b.kanaly == kanaly && b.format == format && b.prokladany == prokladany)
      return;
    vyprazdni(ven, pridano);
    AVChannelLayout l{};
    // A block carries only a channel count, so the usual layout for it is assumed, for example 5.1
    // for 6 channels.
    av_channel_layout_default(&l, b.kanaly);
    swr = detail::novyPrevod(l, avFormat(b), b.frekvence_hz, volby.kanaly, volby.frekvence_hz);
    av_channel_layout_uninit(&l);
    frekvence = b.frekvence_hz;
    kanaly = b.kanaly;
    format = b.format;
    prokladany = b.prokladany;
  }
};

Prevzorkovac::Prevzorkovac(const VolbyPrevzorkovani& volby) : s_(std::make_unique<Stav>()) {
  if (volby.frekvence_hz <= 0 || volby.kanaly <= 0 || volby.kanaly > 8) hod("neplatný cílový formát převodu zvuku");
  s_->volby = volby;
}

Prevzorkovac::~Prevzorkovac() = default;
// A moved-from object has no state left: it may only be destroyed or assigned to.
Prevzorkovac::Prevzorkovac(Prevzorkovac&&) noexcept = default;
Prevzorkovac& Prevzorkovac::operator=(Prevzorkovac&&) noexcept = default;

int64_t Prevzorkovac::preved(const ZvukovyBlok& b, std::vector<float>& ven) {
  // An empty block returns before the format checks, so it neither throws nor causes a rebuild.
  if (b.snimku <= 0) return 0;
  if (b.frekvence_hz <= 0 || b.kanaly <= 0 || b.kanaly > 64) hod("blok zvuku má neplatný formát");
  const size_t rovin = b.prokladany ? 1 : static_cast<size_t>(b.kanaly);
  // Bytes needed per plane: 480 stereo frames of 2-byte samples take 1920 bytes interleaved, or
  // 960 in each of two planes.
  const size_t potreba = static_cast<size_t>(b.snimku) * b.bajtuNaVzorek() * (b.prokladany ? b.kanaly : 1);
  if (b.roviny.size() < rovin) hod("blok zvuku nemá data");
  for (size_t i = 0; i < rovin; ++i)
    if (b.roviny[i].size() < potreba) hod("blok zvuku má méně dat, než udává");
  // Keeps the frame count within the int that swresample takes.
  if (b.snimku > (int64_t{1} << 30)) hod("blok zvuku je příliš dlouhý");

  int64_t pridano = 0;
  s_->priprav(b, ven, pridano);
  std::vector<const uint8_t*> vstup(rovin);
  for (size_t i = 0; i < rovin; ++i) vstup[i] = reinterpret_cast<const uint8_t*>(b.roviny[i].data());
  const int kapacita = swr_get_out_samples(s_->swr.get(), static_cast<int>(b.snimku)) + 64;
  const size_t puvodne = ven.size();
  ven.resize(puvodne + static_cast<size_t>(kapacita) * s_->volby.kanaly);
  auto* cil = reinterpret_cast<uint8_t*>(ven.data() + puvodne);
  const int n = swr_convert(s_->swr.get(), &cil, kapacita, vstup.data(), static_cast<int>(b.snimku));
  // Drops only this conversion's space; frames priprav flushed from an old context stay in the
  // vector.
  if (n < 0) {
    ven.resize(puvodne);
    hod("převod zvuku selhal", n);
  }
  ven.resize(puvodne + static_cast<size_t>(n) * s_->volby.kanaly);
  return pridano + n;
}

ZvukovyBlok Prevzorkovac::prevedBlok(const ZvukovyBlok& vstup) {
  // What the converter held before this block comes out first, so the output starts that much earlier.
  const int64_t drzeno = zadrzenoSnimku();
  std::vector<float> ven;
  const int64_t n = preved(vstup, ven);
  ZvukovyBlok b = ZvukovyBlok::monoFloat(ven, s_->volby.frekvence_hz, vstup.cas);
  b.kanaly = s_->volby.kanaly;
  b.snimku = n;
  // With 24 frames held at 48000 Hz the block starts 500,000 ns before its input.
  b.cas = vstup.cas - std::chrono::nanoseconds(drzeno * 1'000'000'000LL / s_->volby.frekvence_hz);
  return b;
}

int64_t Prevzorkovac::dokonci(std::vector<float>& ven) {
  int64_t pridano = 0;
  s_->vyprazdni(ven, pridano);
  return pridano;
}

// Zero before the first block and after dokonci, when no context exists.
int64_t Prevzorkovac::zadrzenoSnimku() const {
  return s_->swr ? swr_get_delay(s_->swr.get(), s_->volby.frekvence_hz) : 0;
}

int Prevzorkovac::frekvence_hz() const { return s_->volby.frekvence_hz; }
int Prevzorkovac::kanaly() const { return s_->volby.kanaly; }

}  // namespace tyrka::media
