#include "platform/media/PrevodZvuku.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/media/ChybaMedia.h"
#include "platform/media/Prevzorkovac.h"
#include "platform/sys/Log.h"

namespace tyrka {

namespace {

using media::FormatVzorku;
using media::ZvukovyBlok;
using std::chrono::nanoseconds;

constexpr int64_t kNs = 1'000'000'000;

// Time of frame `snimek` of a timeline that starts at `zacatek` and runs at `frekvence` frames a second.
nanoseconds casSnimku(nanoseconds zacatek, int64_t snimek, int frekvence) {
  const __int128 ns = static_cast<__int128>(snimek) * kNs / frekvence;
  return zacatek + nanoseconds(static_cast<int64_t>(ns));
}

// True when the block's planes hold every sample it claims.
bool maData(const ZvukovyBlok& b) {
  const size_t rovin = b.prokladany ? 1 : static_cast<size_t>(b.kanaly);
  if (b.roviny.size() < rovin) return false;
  const size_t bajtu = static_cast<size_t>(b.snimku) * b.bajtuNaVzorek() * (b.prokladany ? b.kanaly : 1);
  for (size_t r = 0; r < rovin; ++r) {
    if (b.roviny[r].size() < bajtu) return false;
  }
  return true;
}

// One channel's sample i as float (16-bit scaled by 1/32768), read straight from the source layout.
struct Kanal {
  const std::byte* data;
  size_t krok;  // samples between consecutive frames
  bool cela;    // int16
  float operator()(int64_t i) const {
    const size_t index = static_cast<size_t>(i) * krok;
    if (cela) {
      int16_t s;
      std::memcpy(&s, data + index * 2, 2);
      return static_cast<float>(s) / 32768.0f;
    }
    float f;
    std::memcpy(&f, data + index * 4, 4);
    return f;
  }
};

Kanal kanalBloku(const ZvukovyBlok& b, int kanal) {
  const bool cela = b.format == FormatVzorku::int16;
  if (b.prokladany) {
    return {b.roviny[0].data() + static_cast<size_t>(kanal) * b.bajtuNaVzorek(), static_cast<size_t>(b.kanaly), cela};
  }
  return {b.roviny[static_cast<size_t>(kanal)].data(), 1, cela};
}

float energieKanalu(const Kanal& k, int64_t snimku) {
  float soucet = 0.0f;
  for (int64_t i = 0; i < snimku; i += 4) {
    const float x = k(i);
    soucet += x * x;
  }
  return soucet / static_cast<float>(std::max<int64_t>(1, snimku / 4));
}

ZvukovyBlok prazdnyBlok(int frekvence, int kanaly, FormatVzorku format, bool prokladany, int64_t snimku,
                        nanoseconds cas) {
  ZvukovyBlok b;
  b.format = format;
  b.prokladany = prokladany;
  b.frekvence_hz = frekvence;
  b.kanaly = kanaly;
  b.snimku = snimku;
  b.cas = cas;
  const size_t bajtuNaVzorek = format == FormatVzorku::float32 ? 4 : 2;
  if (prokladany || kanaly == 1) {
    b.roviny.emplace_back(static_cast<size_t>(snimku) * static_cast<size_t>(kanaly) * bajtuNaVzorek);
  } else {
    for (int k = 0; k < kanaly; ++k) b.roviny.emplace_back(static_cast<size_t>(snimku) * bajtuNaVzorek);
  }
  return b;  // vector<std::byte> value-initialises: silence
}

// Hands `snimku` frames of silence to `kam` in blocks of at most kMaxTicha frames, the first at `od`.
void vydejTicho(int64_t snimku, nanoseconds od, int frekvence, int kanaly, FormatVzorku format, bool prokladany,
                const PrevodZvuku::Prijemce& kam) {
  int64_t hotovo = 0;
  while (hotovo < snimku) {
    const int64_t kus = std::min(PrevodZvuku::kMaxTicha, snimku - hotovo);
    kam(prazdnyBlok(frekvence, kanaly, format, prokladany, kus, casSnimku(od, hotovo, frekvence)));
    hotovo += kus;
  }
}

}  // namespace

PrevodZvuku::PrevodZvuku(std::string nazev) : nazev_(std::move(nazev)), vyberKanalu_(nazev_ + " videa") {}

PrevodZvuku::~PrevodZvuku() = default;

std::optional<nanoseconds> PrevodZvuku::dalsiPts() const {
  if (!zacatek_) return std::nullopt;
  return casSnimku(*zacatek_, vydanoSnimku_, cil.frekvence_hz);
}

std::string PrevodZvuku::popisFormatu(const ZvukovyBlok& b) {
  std::string text = std::to_string(b.frekvence_hz) + " Hz, " + std::to_string(b.kanaly) + " kan., ";
  text += b.format == FormatVzorku::float32 ? "float" : "int16";
  if (b.prokladany && b.kanaly >= 2) text += " prokl.";
  return text;
}

int64_t PrevodZvuku::preved(const ZvukovyBlok& blok, const Prijemce& kam) {
  if (blok.snimku <= 0) return 0;

  const std::string format = popisFormatu(blok);
  if (format != posledniFormat_) {
    static const std::string pracovni = "48000 Hz, 1 kan., float";
    if (!(posledniFormat_.empty() && format == pracovni)) zapisDoLogu(nazev_ + " videa: formát " + format);
    posledniFormat_ = format;
  }
  if (blok.kanaly < 1 || blok.frekvence_hz <= 0 || !maData(blok)) return 0;

  const int64_t n = blok.snimku;
  const int rate = blok.frekvence_hz;

  // The voice's channel, followed with the chooser's hysteresis; channels are never mixed.
  const int kanal = vyberKanalu_.vyber(blok.kanaly, static_cast<double>(n) / rate, [&](int k) {
    return energieKanalu(kanalBloku(blok, k), n);
  });
  const Kanal zdroj = kanalBloku(blok, std::clamp(kanal, 0, blok.kanaly - 1));
  std::vector<float> mono(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) mono[static_cast<size_t>(i)] = zdroj(i);

  std::vector<float> vystup;
  if (rate == cil.frekvence_hz) {
    prevodnik_.reset();
    zdrojRate_ = 0;
    vystup = std::move(mono);
  } else {
    try {
      if (!prevodnik_ || zdrojRate_ != rate) {
        prevodnik_ = std::make_unique<media::Prevzorkovac>(media::VolbyPrevzorkovani{cil.frekvence_hz, 1});
        zdrojRate_ = rate;
      }
      const ZvukovyBlok jedenKanal = ZvukovyBlok::monoFloat(mono, rate, blok.cas);
      vystup.reserve(static_cast<size_t>(n * cil.frekvence_hz / rate + 64));
      prevodnik_->preved(jedenKanal, vystup);
    } catch (const std::exception&) {
      return 0;  // the resampler stays; the next block is tried on the same timeline
    }
    if (vystup.empty()) return 0;
  }

  // Place the result on the timeline.
  const nanoseconds pts = blok.cas;
  nanoseconds start = pts;
  bool restart = true;
  int64_t ticho = 0;
  int64_t zahodit = 0;
  if (zacatek_) {
    // (pts − next expected time) × 48,000, in nanoseconds, exactly.
    const __int128 rozdil = static_cast<__int128>((pts - *zacatek_).count()) * cil.frekvence_hz -
                            static_cast<__int128>(vydanoSnimku_) * kNs;
    const double d = static_cast<double>(rozdil) / cil.frekvence_hz / static_cast<double>(kNs);
    const nanoseconds dalsi = *dalsiPts();
    if (d > -0.05 && d < 0.05) {
      start = dalsi;
      restart = false;
    } else if (d >= 0.05 && d <= 1800.0) {
      ticho = static_cast<int64_t>(rozdil / kNs);
      if (d >= 0.5) {
        char text[64];
        std::snprintf(text, sizeof text, "%.2f", d);
        zapisDoLogu(nazev_ + " videa: díra " + text + " s doplněna tichem");
      }
      start = dalsi;
      restart = false;
    } else if (d > -0.5 && d <= -0.05) {
      zahodit = static_cast<int64_t>(-rozdil / kNs);
      start = dalsi;
      restart = false;
    } else if (d > 1800.0) {
      zapisDoLogu(nazev_ + " videa: díra " + std::to_string(static_cast<long long>(d)) +
                  " s je moc dlouhá, tichem ji nedoplňuji");
    }
    // d ≤ −0.5: the timeline restarts at the block's own time, silently.
  }

  const int64_t ponechano = static_cast<int64_t>(vystup.size()) - zahodit;
  if (ponechano < 1) return 0;  // entirely inside time already written: the timeline does not move

  if (restart) {
    zacatek_ = pts;
    vydanoSnimku_ = 0;
  }
  vydejTicho(ticho, start, cil.frekvence_hz, 1, FormatVzorku::float32, false, kam);
  const nanoseconds casDat = casSnimku(start, ticho, cil.frekvence_hz);
  ZvukovyBlok data = ZvukovyBlok::monoFloat(
      std::span<const float>(vystup.data() + zahodit, static_cast<size_t>(ponechano)), cil.frekvence_hz, casDat);
  data.prokladany = false;
  kam(std::move(data));
  vydanoSnimku_ += ticho + ponechano;
  return ticho + ponechano;
}

int64_t PrevodZvuku::tichoDoDiry(const ZvukovyBlok& pred, nanoseconds od, const Prijemce& kam) {
  if (pred.frekvence_hz <= 0 || pred.kanaly < 1) return 0;
  const int64_t mezera = (pred.cas - od).count();
  if (mezera < kNs / 20 || mezera > 1800 * kNs) return 0;
  const int64_t snimku = static_cast<int64_t>(static_cast<__int128>(mezera) * pred.frekvence_hz / kNs);
  if (snimku < 1) return 0;
  vydejTicho(snimku, od, pred.frekvence_hz, pred.kanaly, pred.format, pred.prokladany, kam);
  return snimku;
}

}  // namespace tyrka
