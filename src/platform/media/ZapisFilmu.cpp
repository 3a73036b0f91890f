#include "platform/media/ZapisFilmu.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/media/ChybaMedia.h"
#include "platform/media/Koder.h"
#include "platform/sys/Fronta.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/error.h>
}

namespace tyrka::media {

namespace {
constexpr const char* kNase = "tyrka.media";
constexpr const char* kFFmpeg = "FFmpeg";
}  // namespace

class ZapisFilmu::Jadro {
 public:
  struct Stopa {
    bool video = false;
    VolbyVidea vv;
    VolbyZvukoveStopy zv;
    std::unique_ptr<VstupVidea> vstupVidea;
    std::unique_ptr<VstupZvuku> vstupZvuku;
    std::atomic<int64_t> veFronte{0};  // frames (video) or audio frames (audio) waiting for the encoder
    int64_t limit = 0;
    std::atomic<bool> hotovo{false};
    // Owner side.
    std::optional<int64_t> posledniPts;    // video, 1/90000
    std::optional<int64_t> dalsiSnimek;    // audio: position of the next frame
    // Worker side.
    std::unique_ptr<detail::VideoKoder> vk;
    std::unique_ptr<detail::ZvukovyKoder> zk;
    bool zacatekNastaven = false;
    int stream = 0;
  };

  std::filesystem::path soubor;
  VolbyZapisuFilmu volby;
  std::atomic<StavZapisu> stav{StavZapisu::nezahajeno};
  mutable std::mutex mChyba;
  std::optional<ChybaZapisu> chyba;
  std::vector<std::unique_ptr<Stopa>> stopy;
  std::optional<std::chrono::nanoseconds> cas0;
  // Encoded packets from both encoder threads meet here; the muxer interleaves them.
  std::mutex mMux;
  std::unique_ptr<detail::Muxer> mux;
  // The picture and the sound are encoded on threads of their own, so that a slow picture encoder never
  // holds the sound back (its queue would fill and the sound be refused). Each picture is converted to the
  // encoder's format on a third thread as soon as it comes, so the capture gets its buffer back at once
  // even while the encoder is behind (else it would have to make a new 8 MB picture for every frame).
  std::unique_ptr<sys::Fronta> frontaPrevodu;
  std::unique_ptr<sys::Fronta> frontaVidea;
  std::unique_ptr<sys::Fronta> frontaZvuku;
  sys::Fronta& frontaPro(const Stopa& s) { return s.video ? *frontaVidea : *frontaZvuku; }
  void zastavFronty() {
    frontaPrevodu.reset();  // first: its work hands frames on to the picture's queue
    frontaVidea.reset();
    frontaZvuku.reset();
  }
  std::atomic<bool> zastavit{false};

  bool piseSe() const { return stav.load() == StavZapisu::zapisuje && !zastavit.load(); }

  void selhani(const std::string& domena, int kod, const std::string& popis, const std::string& duvod,
               std::vector<ChybaZapisu::Pricina> priciny = {}) {
    {
      std::lock_guard l(mChyba);
      if (chyba) return;
      chyba = ChybaZapisu{domena, kod, popis, duvod, std::move(priciny)};
    }
    auto s = StavZapisu::zapisuje;
    if (!stav.compare_exchange_strong(s, StavZapisu::selhalo)) {
      s = StavZapisu::nezahajeno;
      stav.compare_exchange_strong(s, StavZapisu::selhalo);
    }
  }

  void selhani(const ChybaMedia& e) {
    // ChybaMedia's text is "<what we did>: <library text>" when it carries a library code.
    std::string text = e.what();
    std::string duvod;
    if (e.kod() != 0) {
      const std::string lib = detail::textChyby(e.kod());
      if (text.size() > lib.size() + 2 && text.compare(text.size() - lib.size(), lib.size(), lib) == 0) {
        text.resize(text.size() - lib.size() - 2);
        duvod = lib;
      }
    }
    selhani(e.kod() != 0 ? kFFmpeg : kNase, e.kod(), text, duvod, pricinyChyby(e));
  }

  // What lies beneath a media error: the system error an FFmpeg code wraps, then nested exceptions.
  static std::vector<ChybaZapisu::Pricina> pricinyChyby(const ChybaMedia& e) {
    std::vector<ChybaZapisu::Pricina> v;
    // AVERROR(e) is -e for system errors; FFmpeg's own codes are tags far below that.
    if (e.kod() < 0 && e.kod() > -4096) v.push_back({"POSIX", -e.kod()});
    try {
      std::rethrow_if_nested(e);
    } catch (const ChybaMedia& m) {
      v.push_back({m.kod() != 0 ? kFFmpeg : kNase, m.kod()});
    } catch (const std::system_error& s) {
      v.push_back({s.code().category().name(), s.code().value()});
    } catch (...) {
      v.push_back({"neznámá", 0});
    }
    return v;
  }

  detail::VideoKoder::Vystup vystup(Stopa& s) {
    return [this, &s](AVPacket* p) {
      std::lock_guard l(mMux);
      mux->zapis(p, s.stream, 1, detail::VideoKoder::casovaZakladna);
    };
  }
  detail::ZvukovyKoder::Vystup vystupZvuku(Stopa& s) {
    return [this, &s](AVPacket* p) {
      std::lock_guard l(mMux);
      mux->zapis(p, s.stream, 1, s.zv.frekvence_hz);
    };
  }

  // Runs `prace` unless the writer has stopped; a failure there fails the writer. False when it failed or
  // did not run.
  template <class F>
  bool bezpecne(F& prace) {
    if (!piseSe()) return false;
    try {
      prace();
      return true;
    } catch (const ChybaMedia& e) {
      selhani(e);
    } catch (const std::exception& e) {
      selhani(kNase, -1, e.what(), "");
    }
    return false;
  }

  // Runs `prace` on the writer's thread unless the writer has stopped; a failure there fails the writer.
  template <class F>
  void naPozadi(Stopa* s, int64_t mnozstvi, F prace) {
    s->veFronte.fetch_add(mnozstvi);
    frontaPro(*s).async([this, s, mnozstvi, prace = std::move(prace)]() mutable {
      bezpecne(prace);
      s->veFronte.fetch_sub(mnozstvi);
    });
  }

  // A picture: converted on the conversion thread, then encoded on the picture's thread. It takes its
  // place in the queue until it is encoded.
  void obrazNaPozadi(Stopa* s, SnimekVidea snimek, int64_t pts) {
    s->veFronte.fetch_add(1);
    frontaPrevodu->async([this, s, snimek = std::move(snimek), pts]() mutable {
      AVFrame* ramec = nullptr;
      auto prevod = [&] { ramec = s->vk->preved(snimek); };
      const bool prevedeno = bezpecne(prevod);
      snimek.pixely.reset();  // the capture's buffer goes back now
      if (!prevedeno) {
        s->veFronte.fetch_sub(1);
        return;
      }
      frontaVidea->async([this, s, ramec, pts] {
        bool predano = false;  // pridej() gives the frame back itself, whatever happens
        auto kodovani = [&] {
          if (volby.predSnimkem) volby.predSnimkem();
          predano = true;
          s->vk->pridej(ramec, pts, vystup(*s));
        };
        if (!bezpecne(kodovani) && !predano) s->vk->vrat(ramec);
        s->veFronte.fetch_sub(1);
      });
    });
  }

  bool pripraven(const Stopa& s) const { return piseSe() && !s.hotovo.load() && s.veFronte.load() < s.limit; }
};

// ---------------------------------------------------------------- inputs

bool ZapisFilmu::VstupVidea::pripravenNaData() const { return j_->pripraven(*j_->stopy[static_cast<size_t>(stopa_)]); }
int ZapisFilmu::VstupVidea::sirka() const { return j_->stopy[static_cast<size_t>(stopa_)]->vv.sirka; }
int ZapisFilmu::VstupVidea::vyska() const { return j_->stopy[static_cast<size_t>(stopa_)]->vv.vyska; }
void ZapisFilmu::VstupVidea::oznacHotovo() { j_->stopy[static_cast<size_t>(stopa_)]->hotovo = true; }

bool ZapisFilmu::VstupVidea::pripoj(const SnimekVidea& snimek) {
  auto& s = *j_->stopy[static_cast<size_t>(stopa_)];
  if (!j_->pripraven(s) || !j_->cas0 || !snimek.platny()) return false;
  const auto t = snimek.cas - *j_->cas0;
  if (t.count() < 0) return false;
  const int64_t pts = static_cast<int64_t>(
      std::llround(static_cast<double>(t.count()) * detail::VideoKoder::casovaZakladna / 1e9));
  if (s.posledniPts && pts <= *s.posledniPts) {
    // An encoder cannot take time running backwards; the track would be broken from here on.
    char text[160];
    std::snprintf(text, sizeof text, "snímek s časem %.4f s není pozdější než předchozí (%.4f s)",
                  static_cast<double>(pts) / detail::VideoKoder::casovaZakladna,
                  static_cast<double>(*s.posledniPts) / detail::VideoKoder::casovaZakladna);
    j_->selhani(kNase, 1, text, "");
    return false;
  }
  s.posledniPts = pts;
  j_->obrazNaPozadi(&s, snimek, pts);
  return true;
}

bool ZapisFilmu::VstupZvuku::pripravenNaData() const { return j_->pripraven(*j_->stopy[static_cast<size_t>(stopa_)]); }
void ZapisFilmu::VstupZvuku::oznacHotovo() { j_->stopy[static_cast<size_t>(stopa_)]->hotovo = true; }

std::optional<std::chrono::nanoseconds> ZapisFilmu::VstupZvuku::konec() const {
  const auto& s = *j_->stopy[static_cast<size_t>(stopa_)];
  if (!s.dalsiSnimek) return std::nullopt;
  return std::chrono::nanoseconds(*s.dalsiSnimek * 1'000'000'000LL / s.zv.frekvence_hz);
}

bool ZapisFilmu::VstupZvuku::pripoj(const ZvukovyBlok& b) {
  auto& s = *j_->stopy[static_cast<size_t>(stopa_)];
  if (!j_->pripraven(s) || !j_->cas0) return false;
  if (b.frekvence_hz != s.zv.frekvence_hz || b.kanaly != s.zv.kanaly || b.snimku <= 0) return false;
  const size_t rovin = b.prokladany ? 1 : static_cast<size_t>(b.kanaly);
  const size_t potreba = static_cast<size_t>(b.snimku) * b.bajtuNaVzorek() * (b.prokladany ? b.kanaly : 1);
  if (b.roviny.size() < rovin) return false;
  for (size_t i = 0; i < rovin; ++i)
    if (b.roviny[i].size() < potreba) return false;

  int64_t preskocit = 0;
  int64_t zacatek = 0;
  if (!s.dalsiSnimek) {
    // The first block places the track on the movie's timeline; what lies before the session start is cut.
    const auto t = b.cas - *j_->cas0;
    zacatek = static_cast<int64_t>(std::llround(static_cast<double>(t.count()) * s.zv.frekvence_hz / 1e9));
    if (zacatek < 0) {
      preskocit = -zacatek;
      if (preskocit >= b.snimku) return false;
      zacatek = 0;
    }
  } else {
    zacatek = *s.dalsiSnimek;
  }
  const int64_t n = b.snimku - preskocit;
  std::vector<float> v(static_cast<size_t>(n * b.kanaly));
  if (b.format == FormatVzorku::float32 && b.prokladany) {
    std::memcpy(v.data(), b.floaty() + preskocit * b.kanaly, v.size() * sizeof(float));
  } else {
    for (int64_t i = 0; i < n; ++i)
      for (int c = 0; c < b.kanaly; ++c) v[static_cast<size_t>(i * b.kanaly + c)] = b.vzorek(c, i + preskocit);
  }
  const bool prvni = !s.dalsiSnimek;
  s.dalsiSnimek = zacatek + n;
  // The sound starts with the movie: sound that first arrives later is placed at its true time, with
  // silence before it, so that the track does not begin late (and players do not shift it).
  const int64_t ticho = prvni ? zacatek : 0;
  j_->naPozadi(&s, n + ticho, [j = j_, &s, v = std::move(v), n, ticho, prvni] {
    if (prvni) s.zk->nastavZacatek(0);
    if (ticho > 0) {
      constexpr int64_t kKus = 4800;
      const std::vector<float> nuly(static_cast<size_t>(kKus * s.zv.kanaly), 0.0f);
      for (int64_t hotovo = 0; hotovo < ticho; hotovo += kKus)
        s.zk->pridej(nuly.data(), std::min(kKus, ticho - hotovo), j->vystupZvuku(s));
    }
    s.zk->pridej(v.data(), n, j->vystupZvuku(s));
  });
  return true;
}

// ---------------------------------------------------------------- writer

ZapisFilmu::ZapisFilmu(const std::filesystem::path& soubor, const VolbyZapisuFilmu& volby)
    : j_(std::make_unique<Jadro>()), soubor_(soubor) {
  j_->soubor = soubor;
  j_->volby = volby;
}

ZapisFilmu::~ZapisFilmu() {
  j_->zastavit = true;
  j_->zastavFronty();  // queued work sees the stop and does nothing
  j_->mux.reset();     // unfinished: flushes the fragment being gathered, or removes the temporary
}

ZapisFilmu::VstupVidea* ZapisFilmu::pridejVideo(const VolbyVidea& volby) {
  if (j_->stav.load() != StavZapisu::nezahajeno || j_->volby.kontejner == KontejnerFilmu::m4a) return nullptr;
  if (volby.sirka < 2 || volby.vyska < 2 || volby.sirka > 16384 || volby.vyska > 16384) return nullptr;
  for (const auto& s : j_->stopy)
    if (s->video) return nullptr;
  auto s = std::make_unique<Jadro::Stopa>();
  s->video = true;
  s->vv = volby;
  // 4:2:0 needs even sizes; an odd screen loses its last row or column in the scaling.
  s->vv.sirka &= ~1;
  s->vv.vyska &= ~1;
  s->limit = std::max(1, volby.frontaSnimku);
  const int index = static_cast<int>(j_->stopy.size());
  s->vstupVidea.reset(new VstupVidea(j_.get(), index));
  auto* v = s->vstupVidea.get();
  j_->stopy.push_back(std::move(s));
  return v;
}

ZapisFilmu::VstupZvuku* ZapisFilmu::pridejZvuk(const VolbyZvukoveStopy& volby) {
  if (j_->stav.load() != StavZapisu::nezahajeno) return nullptr;
  if (volby.frekvence_hz < 8000 || volby.frekvence_hz > 96000 || volby.kanaly < 1 || volby.kanaly > 8) return nullptr;
  auto s = std::make_unique<Jadro::Stopa>();
  s->zv = volby;
  s->limit = std::max<int64_t>(1024, static_cast<int64_t>(volby.fronta.count()) * volby.frekvence_hz / 1000);
  const int index = static_cast<int>(j_->stopy.size());
  s->vstupZvuku.reset(new VstupZvuku(j_.get(), index));
  auto* v = s->vstupZvuku.get();
  j_->stopy.push_back(std::move(s));
  return v;
}

bool ZapisFilmu::zacni() {
  if (j_->stav.load() != StavZapisu::nezahajeno) return false;
  try {
    if (j_->stopy.empty()) detail::hod("zapisovač nemá žádnou stopu");
    detail::Muxer::Volby mv;
    mv.format = j_->volby.kontejner == KontejnerFilmu::m4a ? "ipod" : "mov";
    mv.fragmenty = j_->volby.fragmenty;
    mv.fragment = j_->volby.fragment.count() > 0 ? j_->volby.fragment : std::chrono::milliseconds(1000);
    bool video = false;
    for (const auto& s : j_->stopy) video |= s->video;
    mv.fragmentPoKlicovem = video;
    mv.dosloMisto = j_->volby.dosloMisto;
    j_->mux = std::make_unique<detail::Muxer>(j_->soubor, mv);
    for (auto& s : j_->stopy) {
      if (s->video) {
        detail::VideoKoder::Volby kv;
        kv.sirka = s->vv.sirka;
        kv.vyska = s->vv.vyska;
        kv.snimkovaFrekvence = s->vv.snimkovaFrekvence;
        kv.bitovyTok_bps = s->vv.bitovyTok_bps;
        kv.maxIntervalKlicovych = s->vv.maxIntervalKlicovych;
        kv.predvolba = s->vv.predvolba ? s->vv.predvolba : "ultrafast";
        kv.vlaknaPoolu = s->vv.vlaknaPoolu;
        s->vk = std::make_unique<detail::VideoKoder>(kv);
        s->stream = j_->mux->pridejStream(s->vk->kontext());
      } else {
        detail::ZvukovyKoder::Volby kv;
        kv.kodek = "aac";
        kv.frekvence_hz = s->zv.frekvence_hz;
        kv.kanaly = s->zv.kanaly;
        kv.bitovyTok_bps = s->zv.bitovyTok_bps;
        s->zk = std::make_unique<detail::ZvukovyKoder>(kv);
        s->stream = j_->mux->pridejStream(s->zk->kontext());
      }
    }
    j_->mux->otevri();
  } catch (const ChybaMedia& e) {
    j_->selhani(e);
    j_->mux.reset();
    return false;
  }
  j_->frontaPrevodu = std::make_unique<sys::Fronta>("media-prevod");
  j_->frontaVidea = std::make_unique<sys::Fronta>("media-obraz");
  j_->frontaZvuku = std::make_unique<sys::Fronta>("media-zvuk");
  j_->stav = StavZapisu::zapisuje;
  return true;
}

void ZapisFilmu::zacniRelaci(std::chrono::nanoseconds cas0) {
  if (!j_->cas0) j_->cas0 = cas0;
}

bool ZapisFilmu::dokonci() {
  if (j_->stav.load() != StavZapisu::zapisuje) return j_->stav.load() == StavZapisu::dokonceno;
  for (auto& s : j_->stopy) s->hotovo = true;
  // Each encoder is drained on its own thread, after everything queued there; then the file is closed.
  const auto dokonciKodery = [this](bool video) {
    if (!j_->piseSe()) return;
    try {
      for (auto& s : j_->stopy) {
        if (video && s->vk) s->vk->dokonci(j_->vystup(*s));
        if (!video && s->zk) s->zk->dokonci(j_->vystupZvuku(*s));
      }
    } catch (const ChybaMedia& e) {
      j_->selhani(e);
    }
  };
  j_->frontaPrevodu->sync([] {});  // every picture converted is on the picture's queue now
  j_->frontaVidea->sync([&] { dokonciKodery(true); });
  j_->frontaZvuku->sync([&] { dokonciKodery(false); });
  j_->zastavFronty();
  if (j_->piseSe()) {
    try {
      std::lock_guard l(j_->mMux);
      j_->mux->dokonci();
    } catch (const ChybaMedia& e) {
      j_->selhani(e);
    }
  }
  auto ocekavany = StavZapisu::zapisuje;
  j_->stav.compare_exchange_strong(ocekavany, StavZapisu::dokonceno);
  return j_->stav.load() == StavZapisu::dokonceno;
}

void ZapisFilmu::zrus() {
  auto s = j_->stav.load();
  if (s != StavZapisu::zapisuje && s != StavZapisu::nezahajeno) return;
  j_->stav = StavZapisu::zruseno;
  j_->zastavit = true;
  j_->zastavFronty();
  if (j_->mux) j_->mux->opust();
}

StavZapisu ZapisFilmu::stav() const { return j_->stav.load(); }

std::optional<ChybaZapisu> ZapisFilmu::chyba() const {
  std::lock_guard l(j_->mChyba);
  return j_->chyba;
}

const std::filesystem::path& ZapisFilmu::soubor() const { return soubor_; }

}  // namespace tyrka::media
