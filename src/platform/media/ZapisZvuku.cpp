/*
 * Encodes float frames and puts the packets into one audio file. The constructor picks a codec and
 * container, opens the encoder, then the muxer, so a constructed writer is ready for data. Each
 * write passes through Stav::hlidane to the encoder, whose output callback hands finished packets
 * to the muxer. Blocks in other layouts are first turned into interleaved floats. The first
 * ChybaMedia raised there is kept and thrown again by later calls, and dokonci() drains the
 * encoder before it closes the container.
 */
#include "platform/media/ZapisZvuku.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "platform/media/ChybaMedia.h"
#include "platform/media/Koder.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace tyrka::media {

using detail::hod;

namespace {

FormatZvukovehoSouboru podlePripony(const std::filesystem::path& p) {
  std::string e = p.extension().string();
  for (auto& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (e == ".m4a" || e == ".mp4" || e == ".aac") return FormatZvukovehoSouboru::aacM4a;
  if (e == ".caf") return FormatZvukovehoSouboru::cafFloat32;
  if (e == ".wav") return FormatZvukovehoSouboru::wavInt16;
  hod("neznámý typ zvukového souboru: " + p.string());
}

}  // namespace

struct ZapisZvuku::Stav {
  std::filesystem::path soubor;
  VolbyZapisuZvuku volby;
  std::optional<detail::Muxer> mux;
  std::optional<detail::ZvukovyKoder> koder;
  int stream = 0;
  bool hotovo = false;
  std::optional<ChybaMedia> chyba;

  detail::ZvukovyKoder::Vystup vystup() {
    // Timestamps are counted in units of 1/frekvence_hz, so one tick is one frame: at 48000 Hz,
    // tick 48000 is one second.
    return [this](AVPacket* p) { mux->zapis(p, stream, 1, volby.frekvence_hz); };
  }

  // Only a ChybaMedia is remembered; another exception passes through without marking the writer
  // as failed. A remembered error is tested before hotovo, so the original cause is what the
  // caller sees again.
  template <class F>
  void hlidane(F&& f) {
    if (chyba) throw *chyba;
    if (hotovo) hod("zápis " + soubor.string() + " už je dokončený");
    try {
      f();
    } catch (const ChybaMedia& e) {
      chyba = e;
      throw;
    }
  }
};

ZapisZvuku::ZapisZvuku(const std::filesystem::path& soubor, const VolbyZapisuZvuku& volby)
    : s_(std::make_unique<Stav>()) {
  s_->soubor = soubor;
  s_->volby = volby;
  auto format = volby.format == FormatZvukovehoSouboru::podlePripony ? podlePripony(soubor) : volby.format;
  detail::ZvukovyKoder::Volby kv;
  kv.frekvence_hz = volby.frekvence_hz;
  kv.kanaly = volby.kanaly;
  kv.bitovyTok_bps = volby.bitovyTok_bps;
  detail::Muxer::Volby mv;
  mv.dosloMisto = volby.dosloMisto;
  switch (format) {
    case FormatZvukovehoSouboru::aacM4a:
      kv.kodek = "aac";
      mv.format = "ipod";
      mv.fragmenty = volby.fragmenty;
      break;
    case FormatZvukovehoSouboru::cafFloat32:
      kv.kodek = "pcm_f32le";
      mv.format = "caf";
      break;
    case FormatZvukovehoSouboru::wavInt16:
      kv.kodek = "pcm_s16le";
      mv.format = "wav";
      break;
    case FormatZvukovehoSouboru::wavFloat32:
      kv.kodek = "pcm_f32le";
      mv.format = "wav";
      break;
    case FormatZvukovehoSouboru::podlePripony:
      break;
  }
  kv.globalniHlavicka = format == FormatZvukovehoSouboru::aacM4a;
  // The encoder comes first because the muxer's stream is described from its opened context, and
  // the stream must exist before otevri().
  s_->koder.emplace(kv);
  s_->mux.emplace(soubor, mv);
  s_->stream = s_->mux->pridejStream(s_->koder->kontext());
  s_->mux->otevri();
}

ZapisZvuku::~ZapisZvuku() {
  // s_ is null in an object that was moved from.
  if (!s_ || s_->hotovo) return;
  if (s_->volby.fragmenty && !s_->chyba) {
    try {
      dokonci();
      return;
    } catch (const std::exception&) {
    }
  }
  s_->koder.reset();
  s_->mux.reset();  // unfinished: flushed (fragmented) or removed (temporary)
}

ZapisZvuku::ZapisZvuku(ZapisZvuku&&) noexcept = default;
ZapisZvuku& ZapisZvuku::operator=(ZapisZvuku&&) noexcept = default;

void ZapisZvuku::zapis(std::span<const float> v) {
  s_->hlidane([&] {
    // With two channels, 960 floats are 480 frames, while 961 are refused because the last frame
    // would be incomplete.
    const auto k = static_cast<size_t>(s_->volby.kanaly);
    if (v.size() % k) hod("počet vzorků není násobkem počtu kanálů");
    s_->koder->pridej(v.data(), static_cast<int64_t>(v.size() / k), s_->vystup());
  });
}

void ZapisZvuku::zapis(const ZvukovyBlok& b) {
  if (b.frekvence_hz != s_->volby.frekvence_hz || b.kanaly != s_->volby.kanaly)
    hod("blok " + std::to_string(b.frekvence_hz) + " Hz, " + std::to_string(b.kanaly) + " kan. neodpovídá souboru " +
        s_->soubor.string());
  if (b.snimku <= 0) return;
  // Bytes needed in each plane, checked because vzorek() reads without bounds checks. For 480
  // stereo int16 frames that is 1920 bytes in one interleaved plane, or 960 in each of two planar
  // ones.
  const size_t potreba = static_cast<size_t>(b.snimku) * b.bajtuNaVzorek() * (b.prokladany ? b.kanaly : 1);
  const size_t rovin = b.prokladany ? 1 : static_cast<size_t>(b.kanaly);
  if (b.roviny.size() < rovin) hod("blok zvuku nemá data");
  for (size_t i = 0; i < rovin; ++i)
    if (b.roviny[i].size() < potreba) hod("blok zvuku má méně dat, než udává");
  std::vector<float> v(static_cast<size_t>(b.snimku * b.kanaly));
  for (int64_t i = 0; i < b.snimku; ++i)
    for (int c = 0; c < b.kanaly; ++c) v[static_cast<size_t>(i * b.kanaly + c)] = b.vzorek(c, i);
  zapis(std::span<const float>(v));
}

void ZapisZvuku::zapisTicho(int64_t snimku) {
  if (snimku <= 0) return;
  s_->hlidane([&] { s_->koder->pridejTicho(snimku, s_->vystup()); });
}

void ZapisZvuku::dokonci() {
  // A second call after success does nothing; after a failure it goes on to hlidane, which throws
  // the stored error.
  if (s_->hotovo && !s_->chyba) return;
  s_->hlidane([&] {
    s_->koder->dokonci(s_->vystup());
    s_->mux->dokonci();
    // Set last, so a failure while draining or closing leaves the file unfinished for the
    // destructor to discard.
    s_->hotovo = true;
  });
}

int64_t ZapisZvuku::zapsanoSnimku() const { return s_->koder ? s_->koder->pozice() : 0; }
const std::filesystem::path& ZapisZvuku::soubor() const { return s_->soubor; }

}  // namespace tyrka::media
