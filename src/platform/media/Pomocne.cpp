#include "platform/media/Pomocne.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <mutex>
#include <random>
#include <fstream>
#include <vector>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

#include "platform/media/ChybaMedia.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/rational.h>
}

namespace tyrka::media::detail {

double sekundy(std::int64_t t, AVRational tb) { return static_cast<double>(t) * av_q2d(tb); }

std::string textChyby(int kod) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(kod, buf, sizeof buf);
  return buf;
}

void hod(const std::string& co, int kod) { throw ChybaMedia(co + ": " + textChyby(kod), kod); }

void hod(const std::string& co) { throw ChybaMedia(co, 0); }

void nastavLogFFmpeg() {
  static std::once_flag jednou;
  std::call_once(jednou, [] {
    // Failures reach the caller as exceptions with FFmpeg's text; its own console lines would only be noise.
    if (!getenv("TYRKA_FFMPEG_LOG")) av_log_set_level(AV_LOG_QUIET);
  });
}

std::filesystem::path docasnyVedle(const std::filesystem::path& cil) {
  static std::atomic<unsigned> citac{0};
  std::random_device rd;
  const auto jmeno = "." + cil.filename().string() + ".tmp-" + std::to_string(getpid()) + "-" +
                     std::to_string(citac.fetch_add(1)) + "-" + std::to_string(rd() % 100000);
  return cil.parent_path() / jmeno;
}

std::string muxerPodlePripony(const std::filesystem::path& soubor, const char* explicitni) {
  if (explicitni && *explicitni) return explicitni;
  std::string p = soubor.extension().string();
  for (auto& c : p) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (p == ".mov" || p == ".qt") return "mov";
  if (p == ".m4a" || p == ".m4v") return "ipod";
  if (p == ".mp4") return "mp4";
  if (p == ".caf") return "caf";
  if (p == ".wav") return "wav";
  if (p == ".mkv") return "matroska";
  if (p == ".aac") return "adts";
  return "";
}

}  // namespace tyrka::media::detail

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace tyrka::media::detail {

namespace {

// A file read only up to a given length (the complete part of a file that is still being written).
struct OmezenySoubor {
  int fd = -1;
  int64_t delka = 0;
  int64_t pozice = 0;
  ~OmezenySoubor() {
    if (fd >= 0) ::close(fd);
  }
};

int ctiOmezeny(void* opaque, uint8_t* buf, int n) {
  auto* s = static_cast<OmezenySoubor*>(opaque);
  const int64_t zbyva = s->delka - s->pozice;
  if (zbyva <= 0) return AVERROR_EOF;
  const auto r = ::pread(s->fd, buf, static_cast<size_t>(std::min<int64_t>(n, zbyva)), s->pozice);
  if (r < 0) return AVERROR(errno);
  if (r == 0) return AVERROR_EOF;
  s->pozice += r;
  return static_cast<int>(r);
}

int64_t hledejOmezeny(void* opaque, int64_t posun, int odkud) {
  auto* s = static_cast<OmezenySoubor*>(opaque);
  switch (odkud & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE: return s->delka;
    case SEEK_SET: s->pozice = posun; break;
    case SEEK_CUR: s->pozice += posun; break;
    case SEEK_END: s->pozice = s->delka + posun; break;
    default: return AVERROR(EINVAL);
  }
  return s->pozice;
}

// For an ISO/QuickTime file that ends inside a box (a movie still being written, or one cut off by a crash):
// the length up to the end of its last complete fragment. nullopt when the file ends cleanly or is not such a file.
std::optional<int64_t> celaCastFragmentovaneho(const std::filesystem::path& soubor) {
  std::ifstream f(soubor, std::ios::binary | std::ios::ate);
  if (!f) return std::nullopt;
  const auto velikostSouboru = static_cast<uint64_t>(f.tellg());
  uint64_t pozice = 0, konecCeleho = 0, zacatekPoslednihoMoof = 0;
  bool moof = false, posledniJeMoof = false;
  for (int i = 0; i < 1000000; ++i) {
    if (pozice + 8 > velikostSouboru) break;
    unsigned char h[16];
    f.seekg(static_cast<std::streamoff>(pozice));
    if (!f.read(reinterpret_cast<char*>(h), 8)) break;
    uint64_t velikost = (uint64_t{h[0]} << 24) | (uint64_t{h[1]} << 16) | (uint64_t{h[2]} << 8) | h[3];
    if (i == 0 && std::memcmp(h + 4, "ftyp", 4) != 0) return std::nullopt;
    if (velikost == 1) {
      if (!f.read(reinterpret_cast<char*>(h + 8), 8)) break;
      velikost = 0;
      for (int k = 8; k < 16; ++k) velikost = (velikost << 8) | h[k];
    } else if (velikost == 0) {
      velikost = velikostSouboru - pozice;  // "to the end of the file"
    }
    if (velikost < 8) return std::nullopt;
    if (pozice + velikost > velikostSouboru) break;  // the box is cut off
    const bool jeMoof = std::memcmp(h + 4, "moof", 4) == 0;
    if (jeMoof) {
      moof = true;
      zacatekPoslednihoMoof = pozice;
    }
    posledniJeMoof = jeMoof;
    pozice += velikost;
    konecCeleho = pozice;
  }
  if (!moof || konecCeleho == velikostSouboru) return std::nullopt;
  // A fragment header whose data did not make it is left out with it.
  return static_cast<int64_t>(posledniJeMoof ? zacatekPoslednihoMoof : konecCeleho);
}

}  // namespace

void ZavriVstup::operator()(AVFormatContext* f) const {
  if (!f) return;
  AVIOContext* pb = (f->flags & AVFMT_FLAG_CUSTOM_IO) ? f->pb : nullptr;
  avformat_close_input(&f);
  if (pb) {
    delete static_cast<OmezenySoubor*>(pb->opaque);
    av_freep(&pb->buffer);
    avio_context_free(&pb);
  }
}
void ZavriVystup::operator()(AVFormatContext* f) const {
  if (!f) return;
  if (f->pb && !(f->oformat->flags & AVFMT_NOFILE)) avio_closep(&f->pb);
  avformat_free_context(f);
}
void UvolniKodek::operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
void UvolniSnimek::operator()(AVFrame* f) const { av_frame_free(&f); }
void UvolniPaket::operator()(AVPacket* p) const { av_packet_free(&p); }
void UvolniSwr::operator()(SwrContext* s) const { swr_free(&s); }
void UvolniSws::operator()(SwsContext* s) const { sws_freeContext(s); }

Snimek novySnimek() {
  Snimek s(av_frame_alloc());
  if (!s) hod("nedostatek paměti pro snímek", AVERROR(ENOMEM));
  return s;
}

Paket novyPaket() {
  Paket p(av_packet_alloc());
  if (!p) hod("nedostatek paměti pro paket", AVERROR(ENOMEM));
  return p;
}

Swr novyPrevod(const AVChannelLayout& vstup, int vstupFormat, int vstupFrekvence, int venKanaly, int venFrekvence) {
  AVChannelLayout zdroj{};
  if (vstup.order == AV_CHANNEL_ORDER_UNSPEC || vstup.nb_channels <= 0)
    av_channel_layout_default(&zdroj, std::max(1, vstup.nb_channels));
  else
    av_channel_layout_copy(&zdroj, &vstup);
  AVChannelLayout cil{};
  av_channel_layout_default(&cil, venKanaly);
  SwrContext* s = nullptr;
  int r = swr_alloc_set_opts2(&s, &cil, AV_SAMPLE_FMT_FLT, venFrekvence, &zdroj, static_cast<AVSampleFormat>(vstupFormat),
                              vstupFrekvence, 0, nullptr);
  const int kanalyZdroje = zdroj.nb_channels;
  av_channel_layout_uninit(&zdroj);
  av_channel_layout_uninit(&cil);
  if (r < 0 || !s) hod("nelze připravit převod zvuku", r < 0 ? r : AVERROR(ENOMEM));
  Swr vysledek(s);
  av_opt_set_double(s, "rematrix_maxval", 1.0, 0);
  if (kanalyZdroje == 2 && venKanaly == 1) {
    // Two channels to one: the plain average (the library's default would also lower the level by 3 dB).
    const double matice[2] = {0.5, 0.5};
    r = swr_set_matrix(s, matice, 2);
  } else if (kanalyZdroje == 1 && venKanaly > 1) {
    // One channel to many: the same signal in each.
    std::vector<double> matice(static_cast<size_t>(venKanaly), 1.0);
    r = swr_set_matrix(s, matice.data(), 1);
  }
  if (r < 0) hod("nelze nastavit míchání kanálů", r);
  r = swr_init(s);
  if (r < 0) hod("nelze spustit převod zvuku (" + std::to_string(vstupFrekvence) + " Hz, " +
                     std::to_string(vstup.nb_channels) + " kan.)", r);
  return vysledek;
}

bool jeFragmentovany(const std::filesystem::path& soubor) {
  // Top-level boxes of an ISO/QuickTime file: a 'moof' anywhere means movie fragments.
  std::ifstream f(soubor, std::ios::binary);
  uint64_t pozice = 0;
  for (int i = 0; i < 100000 && f; ++i) {
    unsigned char h[16];
    f.seekg(static_cast<std::streamoff>(pozice));
    if (!f.read(reinterpret_cast<char*>(h), 8)) return false;
    uint64_t velikost = (uint64_t{h[0]} << 24) | (uint64_t{h[1]} << 16) | (uint64_t{h[2]} << 8) | h[3];
    if (std::memcmp(h + 4, "moof", 4) == 0) return true;
    if (velikost == 1) {
      if (!f.read(reinterpret_cast<char*>(h + 8), 8)) return false;
      velikost = 0;
      for (int k = 8; k < 16; ++k) velikost = (velikost << 8) | h[k];
    }
    if (velikost < 8) return false;  // to the end of the file, or not a box at all
    pozice += velikost;
  }
  return false;
}

Vstup otevriVstup(const std::filesystem::path& soubor) {
  nastavLogFFmpeg();
  AVFormatContext* f = nullptr;
  int r = 0;
  if (const auto delka = celaCastFragmentovaneho(soubor)) {
    // A fragmented movie cut off inside a fragment: the demuxer sees only its complete fragments, so a torn
    // fragment header cannot make the whole file unreadable.
    auto omezeny = std::make_unique<OmezenySoubor>();
    omezeny->fd = ::open(soubor.c_str(), O_RDONLY | O_CLOEXEC);
    if (omezeny->fd < 0) hod("nelze otevřít " + soubor.string(), AVERROR(errno));
    omezeny->delka = *delka;
    constexpr int kBuffer = 1 << 18;
    auto* buffer = static_cast<uint8_t*>(av_malloc(kBuffer));
    if (!buffer) hod("nedostatek paměti pro čtení", AVERROR(ENOMEM));
    AVIOContext* pb = avio_alloc_context(buffer, kBuffer, 0, omezeny.get(), ctiOmezeny, nullptr, hledejOmezeny);
    if (!pb) {
      av_free(buffer);
      hod("nedostatek paměti pro čtení", AVERROR(ENOMEM));
    }
    f = avformat_alloc_context();
    if (!f) {
      av_freep(&pb->buffer);
      avio_context_free(&pb);
      hod("nedostatek paměti pro čtení", AVERROR(ENOMEM));
    }
    f->pb = pb;
    f->flags |= AVFMT_FLAG_CUSTOM_IO;
    omezeny.release();  // owned by pb->opaque from here; freed by ZavriVstup
    r = avformat_open_input(&f, nullptr, nullptr, nullptr);
    if (r < 0) {
      // avformat_open_input freed the context but not our AVIO.
      delete static_cast<OmezenySoubor*>(pb->opaque);
      av_freep(&pb->buffer);
      avio_context_free(&pb);
      hod("nelze otevřít " + soubor.string(), r);
    }
  } else {
    r = avformat_open_input(&f, soubor.c_str(), nullptr, nullptr);
  }
  if (r < 0) hod("nelze otevřít " + soubor.string(), r);
  Vstup v(f);
  if (jeFragmentovany(soubor)) {
    // The probe learns a sound track's frame length only by decoding one of its frames, and without it the
    // packets of a fragmented movie come without durations. The sound of a fragment lies after its pictures,
    // so the probe must be able to read past a whole fragment (up to 10 s in our movies; more on a busy
    // machine that captured few frames) rather than stop at its default 5 s.
    f->max_analyze_duration = int64_t{30} * AV_TIME_BASE;
    f->probesize = int64_t{64} << 20;
  }
  r = avformat_find_stream_info(f, nullptr);
  if (r < 0) hod("nelze přečíst popis streamů " + soubor.string(), r);
  return v;
}

}  // namespace tyrka::media::detail
