#include "platform/media/Remux.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>

#include "platform/media/ChybaMedia.h"
#include "platform/media/InfoMedia.h"
#include "platform/media/Pomocne.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace tyrka::media {

using detail::hod;
using detail::sekundy;

namespace {

// Output file under a temporary name; renamed into place by dokonci(), removed otherwise.
class VystupKopie final {
 public:
  VystupKopie(const std::filesystem::path& cil, const char* kontejner) : cil_(cil), docasny_(detail::docasnyVedle(cil)) {
    const std::string format = detail::muxerPodlePripony(cil, kontejner);
    if (format.empty()) hod("neznámý typ výstupního souboru: " + cil.string());
    AVFormatContext* f = nullptr;
    int r = avformat_alloc_output_context2(&f, nullptr, format.c_str(), nullptr);
    if (r < 0 || !f) hod("nelze připravit zápis " + cil.string(), r < 0 ? r : AVERROR_MUXER_NOT_FOUND);
    ctx_.reset(f);
  }
  ~VystupKopie() {
    if (ctx_ && ctx_->pb) avio_closep(&ctx_->pb);
    if (!hotovo_) {
      std::error_code ec;
      std::filesystem::remove(docasny_, ec);
    }
  }

  AVFormatContext* ctx() const { return ctx_.get(); }

  AVStream* pridej(const AVStream* vzor) {
    AVStream* st = avformat_new_stream(ctx_.get(), nullptr);
    if (!st) hod("nelze přidat stopu do " + cil_.string(), AVERROR(ENOMEM));
    int r = avcodec_parameters_copy(st->codecpar, vzor->codecpar);
    if (r < 0) hod("nelze zkopírovat parametry stopy", r);
    // Keep the stored tag (e.g. 'hvc1') when the output container knows it; else let the muxer choose.
    const auto* tagy = ctx_->oformat->codec_tag;
    if (!tagy || av_codec_get_id(tagy, vzor->codecpar->codec_tag) != vzor->codecpar->codec_id)
      st->codecpar->codec_tag = 0;
    st->time_base = vzor->time_base;
    av_dict_copy(&st->metadata, vzor->metadata, 0);
    st->disposition = vzor->disposition;
    // The stream's own side data, the display matrix among it: a turned picture stays turned in the copy.
    for (int i = 0; i < vzor->nb_side_data; ++i) {
      const AVPacketSideData& sd = vzor->side_data[i];
      uint8_t* kam = av_stream_new_side_data(st, sd.type, sd.size);
      if (!kam) hod("nelze zkopírovat vedlejší data stopy", AVERROR(ENOMEM));
      std::memcpy(kam, sd.data, sd.size);
    }
    return st;
  }

  void otevri() {
    AVFormatContext* f = ctx_.get();
    int r = avio_open2(&f->pb, docasny_.c_str(), AVIO_FLAG_WRITE, nullptr, nullptr);
    if (r < 0) hod("nelze vytvořit " + docasny_.string(), r);
    AVDictionary* o = nullptr;
    const std::string jmeno = f->oformat->name;
    if (jmeno == "mov" || jmeno == "mp4" || jmeno == "ipod") av_dict_set_int(&o, "movie_timescale", 48000, 0);
    r = avformat_write_header(f, &o);
    av_dict_free(&o);
    if (r < 0) hod("nelze zapsat hlavičku " + cil_.string(), r);
  }

  void zapis(AVPacket* p) {
    int r = av_interleaved_write_frame(ctx_.get(), p);
    if (r < 0) hod("zápis do " + cil_.string() + " selhal", r);
  }

  void dokonci() {
    AVFormatContext* f = ctx_.get();
    int r = av_write_trailer(f);
    if (r < 0) hod("nelze dokončit " + cil_.string(), r);
    const int chybaIo = f->pb->error;
    r = avio_closep(&f->pb);
    if (chybaIo < 0) hod("zápis do " + cil_.string() + " selhal", chybaIo);
    if (r < 0) hod("nelze zavřít " + cil_.string(), r);
    std::error_code ec;
    std::filesystem::rename(docasny_, cil_, ec);
    if (ec) hod("nelze přejmenovat hotový soubor na " + cil_.string() + ": " + ec.message());
    hotovo_ = true;
  }

 private:
  std::filesystem::path cil_;
  std::filesystem::path docasny_;
  detail::Vystup ctx_;
  bool hotovo_ = false;
};

void zkontrolujZruseni(const std::stop_token& t) {
  if (t.stop_requested()) hod("kopírování bylo zrušeno", AVERROR_EXIT);
}


// End of a stream per the file's header (its time base), when the header really knows it.
std::optional<int64_t> konecZHlavicky(const AVFormatContext* f, const AVStream* st) {
  if (f->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE || st->duration == AV_NOPTS_VALUE ||
      st->duration <= 0)
    return std::nullopt;
  return (st->start_time != AV_NOPTS_VALUE ? st->start_time : 0) + st->duration;
}

// Holds back the last packet of each output stream, so that the last one can be given its true duration:
// the demuxer does not always know the length of a track's final packet (the padding of a last AAC frame),
// while the track's end in the header does.
class Zadrzene final {
 public:
  explicit Zadrzene(size_t streamu) : pakety_(streamu) {}
  using Zapis = std::function<void(AVPacket*)>;

  void pridej(AVPacket* p, const Zapis& zapis) {
    auto& d = pakety_[static_cast<size_t>(p->stream_index)];
    if (d) zapis(d.get());
    d.reset(av_packet_clone(p));
    if (!d) hod("nedostatek paměti pro paket", AVERROR(ENOMEM));
  }

  // The stream's last packet: it ends at `konec` at the latest (when given); with `prodlouzit`, it is also
  // lengthened to reach it (a last video frame lasts until the part's end).
  void uzavri(size_t stream, std::optional<int64_t> konec, bool prodlouzit, const Zapis& zapis) {
    auto& d = pakety_[stream];
    if (!d) return;
    if (konec && d->pts != AV_NOPTS_VALUE && *konec > d->pts) {
      const int64_t doKonce = *konec - d->pts;
      if (d->duration <= 0 || doKonce < d->duration || prodlouzit) d->duration = doKonce;
    }
    zapis(d.get());
    d.reset();
  }

 private:
  std::vector<detail::Paket> pakety_;
};

}  // namespace

void remux(const std::vector<VstupRemuxu>& vstupy, const std::filesystem::path& vystup, const VolbyRemuxu& volby) {
  if (vstupy.empty()) hod("není co kopírovat do " + vystup.string());
  std::vector<detail::Vstup> otevrene;
  VystupKopie ven(vystup, volby.kontejner);
  // mapa[i][stream] = output stream index or -1
  std::vector<std::vector<int>> mapa;
  for (const auto& v : vstupy) {
    otevrene.push_back(detail::otevriVstup(v.soubor));
    AVFormatContext* f = otevrene.back().get();
    mapa.emplace_back(f->nb_streams, -1);
    std::vector<int> vyber = v.stopy;
    if (vyber.empty()) {
      for (unsigned i = 0; i < f->nb_streams; ++i) {
        const auto typ = f->streams[i]->codecpar->codec_type;
        if ((typ == AVMEDIA_TYPE_AUDIO || typ == AVMEDIA_TYPE_VIDEO) &&
            !(f->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC))
          vyber.push_back(static_cast<int>(i));
      }
    }
    for (int i : vyber) {
      if (i < 0 || static_cast<unsigned>(i) >= f->nb_streams)
        hod("soubor " + v.soubor.string() + " nemá stopu " + std::to_string(i));
      mapa.back()[static_cast<size_t>(i)] = ven.pridej(f->streams[i])->index;
    }
  }
  for (size_t k = 0; k < otevrene.size(); ++k)
    for (unsigned i = 0; i < otevrene[k]->nb_streams; ++i)
      if (mapa[k][i] < 0) otevrene[k]->streams[i]->discard = AVDISCARD_ALL;
  ven.otevri();

  // Merge the inputs by time so the muxer's interleaving never has to hold a whole file.
  std::vector<detail::Paket> dalsi(otevrene.size());
  std::vector<bool> konec(otevrene.size(), false);
  auto nacti = [&](size_t k) {
    for (;;) {
      if (!dalsi[k]) dalsi[k] = detail::novyPaket();
      const int r = av_read_frame(otevrene[k].get(), dalsi[k].get());
      if (r == AVERROR_EOF) {
        konec[k] = true;
        dalsi[k].reset();
        return;
      }
      if (r < 0) hod("čtení " + vstupy[k].soubor.string() + " selhalo", r);
      if (mapa[k][static_cast<size_t>(dalsi[k]->stream_index)] >= 0) return;
      av_packet_unref(dalsi[k].get());
    }
  };
  for (size_t k = 0; k < otevrene.size(); ++k) nacti(k);
  Zadrzene zadrzene(ven.ctx()->nb_streams);
  const auto zapis = [&](AVPacket* p) { ven.zapis(p); };
  auto uzavriVstup = [&](size_t k) {
    for (unsigned i = 0; i < otevrene[k]->nb_streams; ++i) {
      const int cil = mapa[k][i];
      if (cil < 0) continue;
      const AVStream* st = otevrene[k]->streams[i];
      auto konec = konecZHlavicky(otevrene[k].get(), st);
      if (konec) *konec = av_rescale_q(*konec, st->time_base, ven.ctx()->streams[cil]->time_base);
      zadrzene.uzavri(static_cast<size_t>(cil), konec, false, zapis);
    }
  };
  std::vector<bool> uzavreny(otevrene.size(), false);
  for (;;) {
    for (size_t k = 0; k < otevrene.size(); ++k)
      if (konec[k] && !uzavreny[k]) {
        uzavriVstup(k);
        uzavreny[k] = true;
      }
    zkontrolujZruseni(volby.zastavit);
    size_t vybrany = otevrene.size();
    double nejmensi = std::numeric_limits<double>::infinity();
    for (size_t k = 0; k < otevrene.size(); ++k) {
      if (konec[k]) continue;
      const AVPacket* p = dalsi[k].get();
      const int64_t t = p->dts != AV_NOPTS_VALUE ? p->dts : p->pts;
      const double s = t == AV_NOPTS_VALUE ? -std::numeric_limits<double>::infinity()
                                           : sekundy(t, otevrene[k]->streams[p->stream_index]->time_base);
      if (vybrany == otevrene.size() || s < nejmensi) {
        vybrany = k;
        nejmensi = s;
      }
    }
    if (vybrany == otevrene.size()) break;
    AVPacket* p = dalsi[vybrany].get();
    const AVRational tb = otevrene[vybrany]->streams[p->stream_index]->time_base;
    const int cil = mapa[vybrany][static_cast<size_t>(p->stream_index)];
    av_packet_rescale_ts(p, tb, ven.ctx()->streams[cil]->time_base);
    p->stream_index = cil;
    p->pos = -1;
    zadrzene.pridej(p, zapis);
    av_packet_unref(p);
    nacti(vybrany);
  }
  ven.dokonci();
}

namespace {

struct Cast {
  std::filesystem::path soubor;
  detail::Vstup vstup;
  int video = -1;
  std::vector<int> zvuky;
  double delka_s = 0;
};

std::string popisParametru(const AVCodecParameters* p) {
  std::string s = avcodec_get_name(p->codec_id);
  if (p->codec_type == AVMEDIA_TYPE_AUDIO)
    s += ", " + std::to_string(p->sample_rate) + " Hz, " + std::to_string(p->ch_layout.nb_channels) + " kan.";
  if (p->codec_type == AVMEDIA_TYPE_VIDEO) s += ", " + std::to_string(p->width) + "x" + std::to_string(p->height);
  return s;
}

// Empty when the parameters match; otherwise what differs.
std::string rozdil(const AVCodecParameters* a, const AVCodecParameters* b) {
  if (a->codec_id != b->codec_id || a->codec_type != b->codec_type ||
      (a->codec_type == AVMEDIA_TYPE_AUDIO &&
       (a->sample_rate != b->sample_rate || a->ch_layout.nb_channels != b->ch_layout.nb_channels)) ||
      (a->codec_type == AVMEDIA_TYPE_VIDEO && (a->width != b->width || a->height != b->height || a->format != b->format)))
    return popisParametru(b) + " místo " + popisParametru(a);
  if (a->extradata_size != b->extradata_size ||
      (a->extradata_size > 0 && std::memcmp(a->extradata, b->extradata, static_cast<size_t>(a->extradata_size)) != 0))
    return "jiná hlavička kodeku (" + popisParametru(b) + ")";
  return {};
}

// The codec header's parameter sets (avcC or hvcC) as NAL units each preceded by its length in
// `delkaDelky` bytes, as the samples of such a track carry them. Nothing for other codecs or a header
// that cannot be read.
std::optional<std::string> parametryJakoNal(const AVCodecParameters* p, int delkaDelky) {
  const uint8_t* d = p->extradata;
  const size_t n = p->extradata_size > 0 ? static_cast<size_t>(p->extradata_size) : 0;
  std::string ven;
  auto pridejNal = [&](const uint8_t* nal, size_t delka) {
    for (int b = delkaDelky - 1; b >= 0; --b) ven += static_cast<char>((delka >> (8 * b)) & 0xFF);
    ven.append(reinterpret_cast<const char*>(nal), delka);
  };
  size_t i = 0;
  auto ctiNal = [&]() -> bool {
    if (i + 2 > n) return false;
    const size_t delka = (static_cast<size_t>(d[i]) << 8) | d[i + 1];
    i += 2;
    if (i + delka > n) return false;
    pridejNal(d + i, delka);
    i += delka;
    return true;
  };
  if (p->codec_id == AV_CODEC_ID_H264) {
    if (n < 7 || d[0] != 1) return std::nullopt;
    i = 5;
    const int sps = d[i++] & 0x1F;
    for (int k = 0; k < sps; ++k)
      if (!ctiNal()) return std::nullopt;
    if (i >= n) return std::nullopt;
    const int pps = d[i++];
    for (int k = 0; k < pps; ++k)
      if (!ctiNal()) return std::nullopt;
    return ven;
  }
  if (p->codec_id == AV_CODEC_ID_HEVC) {
    if (n < 23 || d[0] != 1) return std::nullopt;
    i = 22;
    const int poli = d[i++];
    for (int a = 0; a < poli; ++a) {
      if (i + 3 > n) return std::nullopt;
      ++i;  // NAL type
      const int pocet = (d[i] << 8) | d[i + 1];
      i += 2;
      for (int k = 0; k < pocet; ++k)
        if (!ctiNal()) return std::nullopt;
    }
    return ven;
  }
  return std::nullopt;
}

// Bytes of the length in front of each NAL unit in the samples (from the avcC/hvcC header).
int delkaDelkyNal(const AVCodecParameters* p) {
  if (p->codec_id == AV_CODEC_ID_H264 && p->extradata_size >= 5) return (p->extradata[4] & 3) + 1;
  if (p->codec_id == AV_CODEC_ID_HEVC && p->extradata_size >= 22) return (p->extradata[21] & 3) + 1;
  return 0;
}

// Whether a picture track that differs from the output can be carried with its parameter sets in-band.
bool lzeNestVPaketech(const AVCodecParameters* vystup, const AVCodecParameters* cast) {
  return cast->codec_id == vystup->codec_id && cast->format == vystup->format &&
         (cast->codec_id == AV_CODEC_ID_H264 || cast->codec_id == AV_CODEC_ID_HEVC) &&
         delkaDelkyNal(cast) == delkaDelkyNal(vystup) && delkaDelkyNal(cast) > 0 && parametryJakoNal(cast, delkaDelkyNal(cast));
}

}  // namespace

VysledekSpojeni spoj(const std::vector<CastSpojeni>& vstupy, const std::filesystem::path& vystup,
                     const VolbySpojeni& volby) {
  if (vstupy.empty()) hod("není co spojit do " + vystup.string());
  std::vector<Cast> casti;
  size_t pocetZvuku = 0;
  for (const auto& v : vstupy) {
    zkontrolujZruseni(volby.zastavit);
    Cast c;
    c.soubor = v.soubor;
    c.vstup = detail::otevriVstup(v.soubor);
    AVFormatContext* f = c.vstup.get();
    for (unsigned i = 0; i < f->nb_streams; ++i) {
      const AVStream* st = f->streams[i];
      if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
        if (c.video < 0) c.video = static_cast<int>(i);
      } else if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
        c.zvuky.push_back(static_cast<int>(i));
      }
    }
    if (v.delka_s) {
      c.delka_s = *v.delka_s;
    } else {
      const auto info = zjistiInfo(v.soubor);
      std::optional<double> d;
      if (c.video >= 0) d = info.stopy[static_cast<size_t>(c.video)].konec_s;
      if (!d) d = info.delka_s;
      if (!d) hod("délku části " + v.soubor.string() + " nelze zjistit");
      c.delka_s = *d;
    }
    if (!(c.delka_s > 0)) hod("část " + v.soubor.string() + " nemá žádnou délku");
    pocetZvuku = std::max(pocetZvuku, c.zvuky.size());
    casti.push_back(std::move(c));
  }
  const bool video = casti.front().video >= 0;
  for (const auto& c : casti)
    if ((c.video >= 0) != video)
      hod("část " + c.soubor.string() + (video ? " nemá obraz, ostatní ano" : " má obraz, první část ne"));

  // Output streams: video first, then audio track j from the first part that has it.
  VystupKopie ven(vystup, volby.kontejner);
  std::vector<const AVStream*> vzory;
  if (video) vzory.push_back(casti.front().vstup->streams[casti.front().video]);
  for (size_t j = 0; j < pocetZvuku; ++j)
    for (const auto& c : casti)
      if (c.zvuky.size() > j) {
        vzory.push_back(c.vstup->streams[c.zvuky[j]]);
        break;
      }
  for (const AVStream* s : vzory) ven.pridej(s);

  // Every part's streams must fit the output track they go to; a picture that does not may bring its
  // parameter sets along in its samples when asked.
  std::vector<std::optional<std::string>> parametryCasti(casti.size());
  for (size_t k = 0; k < casti.size(); ++k) {
    const auto& c = casti[k];
    auto over = [&](int vstupni, size_t vystupni, const std::string& nazev) {
      const std::string r = rozdil(vzory[vystupni]->codecpar, c.vstup->streams[vstupni]->codecpar);
      if (r.empty()) return;
      if (vystupni == 0 && video && volby.parametryVPaketech &&
          lzeNestVPaketech(vzory[0]->codecpar, c.vstup->streams[vstupni]->codecpar)) {
        const AVCodecParameters* p = c.vstup->streams[vstupni]->codecpar;
        parametryCasti[k] = parametryJakoNal(p, delkaDelkyNal(p));
        return;
      }
      hod("část " + std::to_string(k + 1) + " (" + c.soubor.filename().string() + "): " + nazev +
          " má jiné parametry: " + r);
    };
    if (video) over(c.video, 0, "obraz");
    for (size_t j = 0; j < c.zvuky.size(); ++j)
      over(c.zvuky[j], (video ? 1 : 0) + j, "zvuková stopa " + std::to_string(j + 1));
  }
  // A decoder keeps the parameter sets it last met: once one part brings its own, every part must, or the
  // next part would be decoded with the previous part's.
  if (std::any_of(parametryCasti.begin(), parametryCasti.end(), [](const auto& p) { return p.has_value(); }))
    for (size_t k = 0; k < casti.size(); ++k)
      if (!parametryCasti[k]) {
        const AVCodecParameters* p = casti[k].vstup->streams[casti[k].video]->codecpar;
        if (!lzeNestVPaketech(vzory[0]->codecpar, p))
          hod("část " + std::to_string(k + 1) + " (" + casti[k].soubor.filename().string() +
              "): obraz nejde přepsat s parametry v paketech");
        parametryCasti[k] = parametryJakoNal(p, delkaDelkyNal(p));
      }
  ven.otevri();

  AVFormatContext* o = ven.ctx();
  std::vector<int64_t> posledniDts(o->nb_streams, std::numeric_limits<int64_t>::min());
  Zadrzene zadrzene(o->nb_streams);
  const auto zapis = [&](AVPacket* p) {
    // Timestamps must rise within a track; a part's leading packets can touch the previous part's end.
    int64_t& posledni = posledniDts[static_cast<size_t>(p->stream_index)];
    if (p->dts != AV_NOPTS_VALUE) {
      if (p->dts <= posledni) p->dts = posledni + 1;
      if (p->pts != AV_NOPTS_VALUE && p->pts < p->dts) p->pts = p->dts;
      posledni = p->dts;
    }
    ven.zapis(p);
  };

  double posun_s = 0;
  auto paket = detail::novyPaket();
  for (size_t k = 0; k < casti.size(); ++k) {
    auto& c = casti[k];
    AVFormatContext* f = c.vstup.get();
    std::vector<int> mapa(f->nb_streams, -1);
    if (video) mapa[static_cast<size_t>(c.video)] = 0;
    for (size_t j = 0; j < c.zvuky.size(); ++j) mapa[static_cast<size_t>(c.zvuky[j])] = static_cast<int>((video ? 1 : 0) + j);
    for (unsigned i = 0; i < f->nb_streams; ++i)
      if (mapa[i] < 0) f->streams[i]->discard = AVDISCARD_ALL;

    for (;;) {
      zkontrolujZruseni(volby.zastavit);
      const int r = av_read_frame(f, paket.get());
      if (r == AVERROR_EOF) break;
      if (r < 0) hod("čtení části " + c.soubor.string() + " selhalo", r);
      const int cil = mapa[static_cast<size_t>(paket->stream_index)];
      if (cil < 0) {
        av_packet_unref(paket.get());
        continue;
      }
      const AVRational tbVstup = f->streams[paket->stream_index]->time_base;
      const AVRational tbVen = o->streams[cil]->time_base;
      const int64_t t = paket->pts != AV_NOPTS_VALUE ? paket->pts : paket->dts;
      if (t != AV_NOPTS_VALUE) {
        // Content at or after the part's length is not taken; in later parts what lies wholly before the
        // part's start (encoder priming) is not taken either — the first part keeps it, hidden by the edit list.
        const double zac = sekundy(t, tbVstup);
        const double kon = sekundy(t + std::max<int64_t>(0, paket->duration), tbVstup);
        if (zac >= c.delka_s - 1e-9 || (k > 0 && kon <= 1e-9)) {
          av_packet_unref(paket.get());
          continue;
        }
      }
      if (cil == 0 && video && parametryCasti[k] && (paket->flags & AV_PKT_FLAG_KEY)) {
        // The part's own parameter sets go in front of each of its key frames (also where a player seeks to).
        const std::string& ps = *parametryCasti[k];
        auto novy = detail::novyPaket();
        int r = av_new_packet(novy.get(), static_cast<int>(ps.size()) + paket->size);
        if (r < 0) hod("nelze připravit vzorek části " + c.soubor.string(), r);
        std::memcpy(novy->data, ps.data(), ps.size());
        std::memcpy(novy->data + ps.size(), paket->data, static_cast<size_t>(paket->size));
        r = av_packet_copy_props(novy.get(), paket.get());
        if (r < 0) hod("nelze připravit vzorek části " + c.soubor.string(), r);
        av_packet_unref(paket.get());
        av_packet_move_ref(paket.get(), novy.get());
      }
      av_packet_rescale_ts(paket.get(), tbVstup, tbVen);
      const int64_t posun = av_rescale_q(static_cast<int64_t>(std::llround(posun_s * 1e6)), AVRational{1, 1000000}, tbVen);
      if (paket->pts != AV_NOPTS_VALUE) paket->pts += posun;
      if (paket->dts != AV_NOPTS_VALUE) paket->dts += posun;
      paket->stream_index = cil;
      paket->pos = -1;
      zadrzene.pridej(paket.get(), zapis);
      av_packet_unref(paket.get());
    }
    // Each track's last packet ends with the part (and the track); the last video frame lasts until the
    // part's end, so the next part starts exactly there.
    const double zacatekCasti_s = posun_s;
    posun_s += c.delka_s;
    for (unsigned i = 0; i < f->nb_streams; ++i) {
      const int cil = mapa[i];
      if (cil < 0) continue;
      const AVStream* st = f->streams[i];
      const AVRational tbVen = o->streams[cil]->time_base;
      int64_t konec = av_rescale_q(static_cast<int64_t>(std::llround(posun_s * 1e6)), AVRational{1, 1000000}, tbVen);
      if (const auto k = konecZHlavicky(f, st)) {
        const int64_t kStopy = av_rescale_q(*k, st->time_base, tbVen) +
                               av_rescale_q(static_cast<int64_t>(std::llround(zacatekCasti_s * 1e6)),
                                            AVRational{1, 1000000}, tbVen);
        if (st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) konec = std::min(konec, kStopy);
      }
      zadrzene.uzavri(static_cast<size_t>(cil), konec, st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO, zapis);
    }
    c.vstup.reset();
    if (volby.prubeh) volby.prubeh(static_cast<double>(k + 1) / static_cast<double>(casti.size()));
  }
  ven.dokonci();
  VysledekSpojeni v;
  v.delka_s = posun_s;
  v.zvukovychStop = static_cast<int>(pocetZvuku);
  v.video = video;
  return v;
}

}  // namespace tyrka::media
