#include "platform/media/CteckaZvuku.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>

#include "platform/media/ChybaMedia.h"
#include "platform/media/InfoMedia.h"
#include "platform/media/Pomocne.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace tyrka::media {

using detail::hod;

struct CteckaZvuku::Stav {
  std::filesystem::path soubor;
  VolbyCteniZvuku volby;
  detail::Vstup vstup;
  detail::Kodek dekoder;
  detail::Swr swr;
  detail::Paket paket = detail::novyPaket();
  detail::Snimek snimek = detail::novySnimek();
  AVStream* st = nullptr;
  int pocetStop = 0;
  int cilFrekvence = 0;
  int cilKanaly = 0;

  // Format the resampler was made for.
  int swrFrekvence = 0;
  AVSampleFormat swrFormat = AV_SAMPLE_FMT_NONE;
  AVChannelLayout swrRozlozeni{};

  // Timeline. Times in the stream's time base.
  int64_t konecHlavicky = AV_NOPTS_VALUE;  // end of the track per the header (trusted only when not estimated)
  int64_t konecPaketu = AV_NOPTS_VALUE;    // end of the last packet read
  // Every packet read so far said how long it is. A demuxer that cannot tell (a fragmented movie whose
  // fragments give only a default sample length, read before the decoder's frame size was learnt) leaves
  // it 0: such a packet's end is unknown, not its start, and must not cut the sound off.
  bool delkyPaketu = true;
  int64_t ocekavanyPts = AV_NOPTS_VALUE;   // where the next decoded frame should start (source samples → tb)
  bool maZaklad = false;

  // Output not yet handed out, in runs of contiguous frames; each run starts at its own time.
  struct Beh {
    double cas_s = 0;
    std::vector<float> vzorky;
  };
  std::deque<Beh> cekajici;
  size_t cekajicichVzorku() const {
    size_t n = 0;
    for (const auto& b : cekajici) n += b.vzorky.size();
    return n;
  }

  int64_t precteno = 0;
  bool demuxKonec = false;
  bool dekoderVyprazdnen = false;
  bool konec = false;
  bool zkraceno = false;
  int chybaDekodovani = 0;  // a decode error not yet known to be a torn tail
  int64_t paketuPrecteno = 0;
  int64_t paketuVHlavicce = 0;
  bool fragmentovany = false;  // sample table entries known when the file was opened (not fragmented part)

  mutable std::optional<int64_t> odhad;

  ~Stav() {
    av_channel_layout_uninit(&swrRozlozeni);
  }

  double tb() const { return av_q2d(st->time_base); }

  void vytvorSwr(const AVFrame* f) {
    swr = detail::novyPrevod(f->ch_layout, f->format, f->sample_rate, cilKanaly, cilFrekvence);
    swrFrekvence = f->sample_rate;
    swrFormat = static_cast<AVSampleFormat>(f->format);
    av_channel_layout_uninit(&swrRozlozeni);
    av_channel_layout_copy(&swrRozlozeni, &f->ch_layout);
  }

  // Drains what the resampler holds into cekajici.
  void vyprazdniSwr() {
    if (!swr) return;
    for (;;) {
      const int64_t zadrzeno = swr_get_delay(swr.get(), cilFrekvence) + 32;
      auto& cil = cekajici.back().vzorky;
      const size_t puvodne = cil.size();
      cil.resize(puvodne + static_cast<size_t>(zadrzeno * cilKanaly));
      auto* ven = reinterpret_cast<uint8_t*>(cil.data() + puvodne);
      const int n = swr_convert(swr.get(), &ven, static_cast<int>(zadrzeno), nullptr, 0);
      if (n < 0) hod("převod zvuku selhal při čtení " + soubor.string(), n);
      cil.resize(puvodne + static_cast<size_t>(n) * cilKanaly);
      if (n == 0) break;
    }
  }

  void novyBeh(double cas_s) {
    cekajici.push_back(Beh{cas_s, {}});
    maZaklad = true;
  }

  // One decoded frame: trim what lies before time 0 or after the track's end, then resample into cekajici.
  void zpracujSnimek(AVFrame* f) {
    if (f->nb_samples <= 0 || f->sample_rate <= 0) return;
    int64_t pts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
    const AVRational tbSrc = st->time_base;
    const AVRational tbVz{1, f->sample_rate};
    if (pts == AV_NOPTS_VALUE) pts = ocekavanyPts != AV_NOPTS_VALUE ? ocekavanyPts : 0;
    int64_t zacatekVz = av_rescale_q(pts, tbSrc, tbVz);  // first sample's position in samples
    int odhodZacatek = 0;
    int pocet = f->nb_samples;
    if (zacatekVz < 0) odhodZacatek = static_cast<int>(std::min<int64_t>(pocet, -zacatekVz));
    int64_t konec = konecHlavicky != AV_NOPTS_VALUE ? konecHlavicky : AV_NOPTS_VALUE;
    if (delkyPaketu && konecPaketu != AV_NOPTS_VALUE && (konec == AV_NOPTS_VALUE || konecPaketu < konec))
      konec = konecPaketu;
    if (konec != AV_NOPTS_VALUE) {
      const int64_t konecVz = av_rescale_q(konec, tbSrc, tbVz);
      if (zacatekVz + pocet > konecVz) pocet = static_cast<int>(std::max<int64_t>(0, konecVz - zacatekVz));
    }
    // A packet shorter than its decoded frame (the end of a joined part, a file's last frame) ends early.
    int64_t delkaRamce = f->nb_samples;
    if (f->pkt_duration > 0) {
      const int64_t delkaPaketu = av_rescale_q(f->pkt_duration, tbSrc, tbVz);
      if (delkaPaketu > 0 && delkaPaketu < delkaRamce) delkaRamce = delkaPaketu;
    }
    if (delkaRamce < pocet) pocet = static_cast<int>(delkaRamce);
    const int64_t dalsiOcekavany = av_rescale_q(zacatekVz + delkaRamce, tbVz, tbSrc);
    if (pocet <= odhodZacatek) {
      ocekavanyPts = dalsiOcekavany;
      return;
    }
    const int64_t prvniVz = zacatekVz + odhodZacatek;
    const double cas = static_cast<double>(prvniVz) / f->sample_rate;

    // A change of format or a jump in the timeline ends the current run; the next one starts at its own time.
    const bool zmenaFormatu = !swr || f->sample_rate != swrFrekvence || f->format != swrFormat ||
                              av_channel_layout_compare(&f->ch_layout, &swrRozlozeni) != 0;
    bool skok = false;
    if (maZaklad && ocekavanyPts != AV_NOPTS_VALUE) {
      const double ocekavano = static_cast<double>(av_rescale_q(ocekavanyPts, tbSrc, tbVz)) / f->sample_rate;
      skok = std::fabs(cas - ocekavano) > 0.001 || odhodZacatek > 0;
    }
    if (zmenaFormatu || skok || !maZaklad) {
      // What the old resampler holds belongs to the run before; a fresh one starts the new run.
      if (swr) vyprazdniSwr();
      vytvorSwr(f);
      novyBeh(cas);
    }
    prevzorkuj(f, odhodZacatek, pocet);
    ocekavanyPts = dalsiOcekavany;
  }

  void prevzorkuj(AVFrame* f, int odhod, int pocet) {
    const int vstupu = pocet - odhod;
    const int bps = av_get_bytes_per_sample(static_cast<AVSampleFormat>(f->format));
    const bool planarni = av_sample_fmt_is_planar(static_cast<AVSampleFormat>(f->format));
    const int kanaly = f->ch_layout.nb_channels;
    std::vector<const uint8_t*> vstup(static_cast<size_t>(planarni ? kanaly : 1));
    for (size_t c = 0; c < vstup.size(); ++c)
      vstup[c] = f->extended_data[c] + static_cast<size_t>(odhod) * bps * (planarni ? 1 : kanaly);
    const int64_t kapacita = swr_get_out_samples(swr.get(), vstupu) + 32;
    auto& cil = cekajici.back().vzorky;
    const size_t puvodne = cil.size();
    cil.resize(puvodne + static_cast<size_t>(kapacita * cilKanaly));
    auto* ven = reinterpret_cast<uint8_t*>(cil.data() + puvodne);
    const int n = swr_convert(swr.get(), &ven, static_cast<int>(kapacita), vstup.data(), vstupu);
    if (n < 0) hod("převod zvuku selhal při čtení " + soubor.string(), n);
    cil.resize(puvodne + static_cast<size_t>(n) * cilKanaly);
  }

  // Takes frames out of the decoder until it wants more input.
  void vyberDekoder() {
    for (;;) {
      const int r = avcodec_receive_frame(dekoder.get(), snimek.get());
      if (r == AVERROR(EAGAIN)) return;
      if (r == AVERROR_EOF) {
        dekoderVyprazdnen = true;
        return;
      }
      if (r < 0) {
        if (!chybaDekodovani) chybaDekodovani = r;
        return;
      }
      zpracujSnimek(snimek.get());
      av_frame_unref(snimek.get());
    }
  }

  void posliPaket(const AVPacket* p) {
    int r = avcodec_send_packet(dekoder.get(), p);
    if (r == AVERROR(EAGAIN)) {
      vyberDekoder();
      r = avcodec_send_packet(dekoder.get(), p);
    }
    if (r < 0 && r != AVERROR_EOF && r != AVERROR(EAGAIN)) {
      if (!chybaDekodovani) chybaDekodovani = r;
      return;
    }
    vyberDekoder();
  }

  // Reads and decodes until a chunk can be handed out or the track has ended.
  void dopln() {
    const size_t chci = static_cast<size_t>(volby.kus_snimku) * cilKanaly;
    while (cekajici.size() < 2 && cekajicichVzorku() < chci && !konec) {
      if (!demuxKonec) {
        const int r = av_read_frame(vstup.get(), paket.get());
        if (r == AVERROR_EOF) {
          demuxKonec = true;
          posliPaket(nullptr);
          continue;
        }
        if (r < 0) hod("čtení " + soubor.string() + " selhalo", r);
        if (paket->stream_index != st->index) {
          av_packet_unref(paket.get());
          continue;
        }
        if (chybaDekodovani) {
          // More data after an undecodable packet: the file is damaged, not merely cut off.
          av_packet_unref(paket.get());
          hod("soubor " + soubor.string() + " je poškozený", chybaDekodovani);
        }
        ++paketuPrecteno;
        const int64_t t = paket->pts != AV_NOPTS_VALUE ? paket->pts : paket->dts;
        if (paket->duration <= 0) delkyPaketu = false;
        if (t != AV_NOPTS_VALUE) {
          const int64_t e = t + std::max<int64_t>(paket->duration, 0);
          if (konecPaketu == AV_NOPTS_VALUE || e > konecPaketu) konecPaketu = e;
        }
        posliPaket(paket.get());
        av_packet_unref(paket.get());
        continue;
      }
      if (!dekoderVyprazdnen && !chybaDekodovani) {
        vyberDekoder();
        if (!dekoderVyprazdnen && !chybaDekodovani) dekoderVyprazdnen = true;
        continue;
      }
      // End of the track.
      if (swr) vyprazdniSwr();
      if (chybaDekodovani) zkraceno = true;
      zkontrolujUplnost();
      konec = true;
    }
  }

  void zkontrolujUplnost() {
    // The sample table in the header promised more packets than the file holds: the file was cut off
    // without being written in fragments. That is damage, not the end.
    if (paketuVHlavicce > 0 && paketuPrecteno < paketuVHlavicce)
      hod("soubor " + soubor.string() + " je zkrácený: přečteno " + std::to_string(paketuPrecteno) + " z " +
          std::to_string(paketuVHlavicce) + " paketů");
    // Without a sample table, the header's length (e.g. the size of a WAV's data) is the promise.
    if (paketuVHlavicce == 0 && !fragmentovany && delkyPaketu && konecHlavicky != AV_NOPTS_VALUE &&
        konecPaketu != AV_NOPTS_VALUE) {
      const double chybi = static_cast<double>(konecHlavicky - konecPaketu) * tb();
      const double delka = static_cast<double>(konecHlavicky) * tb();
      if (chybi > std::max(0.1, 0.01 * delka))
        hod("soubor " + soubor.string() + " je zkrácený: chybí " + std::to_string(chybi) + " s z " +
            std::to_string(delka) + " s");
    }
  }

  // Hands out up to one chunk from the first run: when it is full, when a later run follows (this one is
  // complete), or at the end of the track.
  // Into `k` (its buffer reused, or taken over from a finished run when `k` has none).
  bool vydej(KusZvuku& k) {
    const size_t chci = static_cast<size_t>(volby.kus_snimku) * cilKanaly;
    while (!cekajici.empty()) {
      Beh& b = cekajici.front();
      const bool uplny = cekajici.size() > 1 || konec;
      if (b.vzorky.empty() && uplny) {
        cekajici.pop_front();
        continue;
      }
      if (b.vzorky.size() < chci && !uplny) return false;
      const size_t n = std::min(b.vzorky.size(), chci);
      k.snimku = static_cast<int64_t>(n) / cilKanaly;
      k.cas_s = b.cas_s;
      if (n == b.vzorky.size() && uplny && k.vzorky.capacity() == 0) {
        k.vzorky = std::move(b.vzorky);
        cekajici.pop_front();
      } else {  // copied out; the run keeps its buffer (the last run stays open: later frames continue it)
        k.vzorky.assign(b.vzorky.begin(), b.vzorky.begin() + static_cast<std::ptrdiff_t>(n));
        b.vzorky.erase(b.vzorky.begin(), b.vzorky.begin() + static_cast<std::ptrdiff_t>(n));
        b.cas_s += static_cast<double>(k.snimku) / cilFrekvence;
      }
      precteno += k.snimku;
      return true;
    }
    return false;
  }
};

CteckaZvuku::CteckaZvuku(const std::filesystem::path& soubor, const VolbyCteniZvuku& volby)
    : s_(std::make_unique<Stav>()) {
  s_->soubor = soubor;
  s_->volby = volby;
  if (s_->volby.kus_snimku <= 0) s_->volby.kus_snimku = 48000;
  s_->vstup = detail::otevriVstup(soubor);
  AVFormatContext* f = s_->vstup.get();
  int nalezeno = -1;
  for (unsigned i = 0; i < f->nb_streams; ++i) {
    if (f->streams[i]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) continue;
    if (s_->pocetStop == volby.stopa) nalezeno = static_cast<int>(i);
    ++s_->pocetStop;
  }
  if (nalezeno < 0)
    hod("soubor " + soubor.string() + " nemá zvukovou stopu " + std::to_string(volby.stopa) + " (zvukových stop: " +
        std::to_string(s_->pocetStop) + ")");
  for (unsigned i = 0; i < f->nb_streams; ++i)
    if (static_cast<int>(i) != nalezeno) f->streams[i]->discard = AVDISCARD_ALL;
  s_->st = f->streams[nalezeno];
  const AVCodecParameters* par = s_->st->codecpar;
  const AVCodec* kodek = avcodec_find_decoder(par->codec_id);
  if (!kodek) hod("pro zvuk v " + soubor.string() + " chybí dekodér " + avcodec_get_name(par->codec_id));
  s_->dekoder.reset(avcodec_alloc_context3(kodek));
  if (!s_->dekoder) hod("nedostatek paměti pro dekodér", AVERROR(ENOMEM));
  int r = avcodec_parameters_to_context(s_->dekoder.get(), par);
  if (r < 0) hod("nelze nastavit dekodér pro " + soubor.string(), r);
  s_->dekoder->pkt_timebase = s_->st->time_base;
  r = avcodec_open2(s_->dekoder.get(), kodek, nullptr);
  if (r < 0) hod("nelze otevřít dekodér pro " + soubor.string(), r);

  s_->cilFrekvence = volby.frekvence_hz > 0 ? volby.frekvence_hz : par->sample_rate;
  s_->cilKanaly = volby.kanaly > 0 ? volby.kanaly : std::max(1, par->ch_layout.nb_channels);
  if (s_->cilFrekvence <= 0) hod("zvuk v " + soubor.string() + " nemá vzorkovací frekvenci");

  if (f->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE && s_->st->duration != AV_NOPTS_VALUE &&
      s_->st->duration > 0) {
    const int64_t start = s_->st->start_time != AV_NOPTS_VALUE ? s_->st->start_time : 0;
    s_->konecHlavicky = start + s_->st->duration;
  }
  // A fragmented file lists its samples fragment by fragment, the last one possibly torn; only a whole file's
  // sample table is a promise of what the file holds.
  s_->fragmentovany = detail::jeFragmentovany(soubor);
  if (!s_->fragmentovany) s_->paketuVHlavicce = avformat_index_get_entries_count(s_->st);
}

CteckaZvuku::~CteckaZvuku() = default;
CteckaZvuku::CteckaZvuku(CteckaZvuku&&) noexcept = default;
CteckaZvuku& CteckaZvuku::operator=(CteckaZvuku&&) noexcept = default;

int CteckaZvuku::frekvence_hz() const { return s_->cilFrekvence; }
int CteckaZvuku::kanaly() const { return s_->cilKanaly; }
int CteckaZvuku::zdrojovaFrekvence_hz() const { return s_->st->codecpar->sample_rate; }
int CteckaZvuku::zdrojoveKanaly() const { return s_->st->codecpar->ch_layout.nb_channels; }
int CteckaZvuku::pocetZvukovychStop() const { return s_->pocetStop; }

double CteckaZvuku::zacatek_s() const {
  if (s_->st->start_time == AV_NOPTS_VALUE) return 0;
  return std::max(0.0, static_cast<double>(s_->st->start_time) * s_->tb());
}

int64_t CteckaZvuku::odhadSnimku() const {
  if (!s_->odhad) {
    double delka = 0;
    if (s_->konecHlavicky != AV_NOPTS_VALUE) {
      delka = static_cast<double>(s_->konecHlavicky) * s_->tb() - zacatek_s();
    } else {
      // The header does not know: count the packets (no decoding) in a second opening of the file.
      try {
        const auto info = zjistiInfo(s_->soubor);
        const auto& stopa = info.stopy.at(static_cast<size_t>(s_->st->index));
        delka = stopa.delka_s.value_or(0);
      } catch (const std::exception&) {
        delka = 0;
      }
    }
    s_->odhad = static_cast<int64_t>(std::llround(std::max(0.0, delka) * s_->cilFrekvence));
  }
  return *s_->odhad;
}

std::optional<KusZvuku> CteckaZvuku::dalsi() {
  KusZvuku k;
  if (!dalsi(k)) return std::nullopt;
  return k;
}

bool CteckaZvuku::dalsi(KusZvuku& kus) {
  for (;;) {
    if (s_->vydej(kus)) return true;
    if (s_->konec) {
      kus.vzorky.clear();
      kus.snimku = 0;
      return false;
    }
    s_->dopln();
  }
}

int64_t CteckaZvuku::precteno() const { return s_->precteno; }
bool CteckaZvuku::naKonci() const { return s_->konec && s_->cekajici.empty(); }
bool CteckaZvuku::zkracenyKonec() const { return s_->zkraceno; }

std::vector<float> nactiZvuk(const std::filesystem::path& soubor, const VolbyCteniZvuku& volby) {
  CteckaZvuku c(soubor, volby);
  std::vector<float> v;
  while (auto k = c.dalsi()) v.insert(v.end(), k->vzorky.begin(), k->vzorky.end());
  return v;
}

}  // namespace tyrka::media
