#include "base/VyrovnaniMikrofonu.h"

#include "base/KrivkaZesileni.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "platform/media/CteckaZvuku.h"
#include "platform/media/ZapisZvuku.h"
#include "platform/media/ZvukovyBlok.h"
#include "platform/sys/Vlakna.h"

namespace tyrka {

std::vector<float> VyrovnaniMikrofonu::mono(const media::ZvukovyBlok& blok) {
  const int64_t n = blok.snimku;
  const int c = blok.kanaly;
  if (n <= 0 || c <= 0 || blok.roviny.empty()) return {};
  const size_t potrebaRovin = blok.prokladany ? 1 : static_cast<size_t>(c);
  if (blok.roviny.size() < potrebaRovin) return {};
  const size_t naRovinu = static_cast<size_t>(n) * blok.bajtuNaVzorek() * (blok.prokladany ? c : 1);
  for (size_t r = 0; r < potrebaRovin; ++r) {
    if (blok.roviny[r].size() < naRovinu) return {};
  }

  std::vector<float> vysledek(static_cast<size_t>(n), 0.0f);
  if (blok.format == media::FormatVzorku::float32) {
    if (c == 1) {
      const float* x = blok.floaty(0);
      std::copy(x, x + n, vysledek.begin());
      return vysledek;
    }
    if (blok.prokladany) {
      const float* x = blok.floaty(0);
      for (int64_t i = 0; i < n; ++i) {
        float s = 0.0f;
        for (int k = 0; k < c; ++k) s += x[i * c + k];
        vysledek[static_cast<size_t>(i)] = s;
      }
    } else {
      for (int k = 0; k < c; ++k) {
        const float* x = blok.floaty(static_cast<size_t>(k));
        for (int64_t i = 0; i < n; ++i) vysledek[static_cast<size_t>(i)] += x[i];
      }
    }
  } else {
    for (int64_t i = 0; i < n; ++i) {
      float s = 0.0f;
      for (int k = 0; k < c; ++k) s += blok.vzorek(k, i);
      vysledek[static_cast<size_t>(i)] = s;
    }
    if (c == 1) return vysledek;
  }
  const float nasobek = 1.0f / static_cast<float>(c);
  for (float& v : vysledek) v *= nasobek;
  return vysledek;
}

int VyrovnaniMikrofonu::delkaRamce(int frekvence_hz) { return std::max(1, frekvence_hz * 250 / 1000); }

float VyrovnaniMikrofonu::zesileniUseku(std::span<const float> x) {
  float spicka = 0.0f;
  float ctverce = 0.0f;
  for (float v : x) {
    spicka = std::max(spicka, std::fabs(v));
    ctverce += v * v;
  }
  const float rms = std::sqrt(ctverce / static_cast<float>(std::max<size_t>(x.size(), 1)));
  float zesileni = 50.0f;
  if (rms > 0.000001f) zesileni = std::min(zesileni, 0.15f / rms);
  if (spicka > 0.000001f) zesileni = std::min(zesileni, 0.6f / spicka);
  return zesileni;
}

float VyrovnaniMikrofonu::omezNad(float y) {
  const float a = std::fabs(y);
  const float o = 0.9f + 0.1f * std::tanh((a - 0.9f) / 0.1f);
  return y < 0 ? -o : o;
}

std::vector<float> VyrovnaniMikrofonu::vyhlad(const std::vector<float>& g) { return vyhladZesileni(g); }

float VyrovnaniMikrofonu::zesileniV(const std::vector<float>& g, int F, int64_t pozice) {
  return tyrka::zesileniV(g, F, pozice);
}

namespace {

// The mean in dB of `n` gains summing (in double, in their order) to `soucet`.
float dbPrumeru(double soucet, size_t n) {
  if (n == 0) return 20.0f * std::log10(0.000001f);
  const double prumer = soucet / static_cast<double>(n);
  return static_cast<float>(20.0 * std::log10(std::max(0.000001, prumer)));
}

}  // namespace

float VyrovnaniMikrofonu::prumerDb(const std::vector<float>& g) {
  return dbPrumeru(std::accumulate(g.begin(), g.end(), 0.0), g.size());
}

void VyrovnaniMikrofonu::Mereni::pridej(std::span<const float> x) {
  size_t i = 0;
  // Finish a frame already started in an earlier slice.
  if (!cekajici_.empty()) {
    const size_t chybi = static_cast<size_t>(F_) - cekajici_.size();
    const size_t vezmi = std::min(chybi, x.size());
    cekajici_.insert(cekajici_.end(), x.begin(), x.begin() + static_cast<std::ptrdiff_t>(vezmi));
    i = vezmi;
    if (cekajici_.size() < static_cast<size_t>(F_)) return;
    g_.push_back(zesileniUseku(cekajici_));
    cekajici_.clear();
  }
  // Whole frames straight from the slice, the rest waits for the next one.
  while (x.size() - i >= static_cast<size_t>(F_)) {
    g_.push_back(zesileniUseku(x.subspan(i, static_cast<size_t>(F_))));
    i += static_cast<size_t>(F_);
  }
  cekajici_.insert(cekajici_.end(), x.begin() + static_cast<std::ptrdiff_t>(i), x.end());
}

std::vector<float> VyrovnaniMikrofonu::Mereni::dokonci() {
  if (!cekajici_.empty()) {
    g_.push_back(zesileniUseku(cekajici_));
    cekajici_.clear();
  }
  return std::move(g_);
}

void VyrovnaniMikrofonu::Zesilovac::zpracuj(std::span<float> x) {
  const int64_t n = static_cast<int64_t>(posun_ + g_.size());
  if (n == 0) {
    pozice_ += static_cast<int64_t>(x.size());
    return;
  }
  size_t i = 0;
  while (i < x.size()) {
    // Between two frame centres the gain is one straight line: walk it without a floor per sample.
    const int64_t p = pozice_ + static_cast<int64_t>(i);
    const double t = static_cast<double>(p - F_ / 2) / static_cast<double>(F_);
    const int64_t k = static_cast<int64_t>(std::floor(t));
    // Samples up to the next frame centre share k.
    const int64_t dalsiStred = (k + 1) * F_ + F_ / 2;
    const size_t konec = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(x.size()), dalsiStred - pozice_));
    const int64_t kk = std::clamp<int64_t>(k, 0, n - 1);
    const int64_t k2 = std::min(kk + 1, n - 1);
    const float g1 = g_[static_cast<size_t>(kk) - posun_];
    const float g2 = g_[static_cast<size_t>(k2) - posun_];
    for (; i < konec; ++i) {
      const double tt = static_cast<double>(pozice_ + static_cast<int64_t>(i) - F_ / 2) / static_cast<double>(F_);
      const float a = static_cast<float>(std::clamp(tt - static_cast<double>(kk), 0.0, 1.0));
      const float y = ((1.0f - a) * g1 + a * g2) * x[i];
      x[i] = omez(y);
    }
  }
  pozice_ += static_cast<int64_t>(x.size());
}

// ---- files ----

namespace {

// The chunk's frames as one channel: the only channel, or the average of all of them.
void naMono(const media::KusZvuku& kus, int kanaly, std::vector<float>& x) {
  const size_t n = static_cast<size_t>(kus.snimku);
  x.resize(n);
  if (kanaly <= 1) {
    std::copy(kus.vzorky.begin(), kus.vzorky.begin() + static_cast<std::ptrdiff_t>(n), x.begin());
    return;
  }
  const float nasobek = 1.0f / static_cast<float>(kanaly);
  const float* v = kus.vzorky.data();
  for (size_t i = 0; i < n; ++i) {
    float s = 0.0f;
    for (int k = 0; k < kanaly; ++k) s += v[i * static_cast<size_t>(kanaly) + static_cast<size_t>(k)];
    x[i] = s * nasobek;
  }
}

// The file at its own rate and with its own channels (the reader's native form).
media::VolbyCteniZvuku vlastniFormat(int64_t kus) {
  media::VolbyCteniZvuku v;
  v.stopa = 0;
  v.frekvence_hz = 0;
  v.kanaly = 0;
  v.kus_snimku = kus;
  return v;
}

}  // namespace

std::optional<VyrovnaniMikrofonu::Krivka> VyrovnaniMikrofonu::zesileniRamcu(const std::filesystem::path& soubor) {
  try {
    media::CteckaZvuku ctecka(soubor, vlastniFormat(48000));
    const int F = delkaRamce(ctecka.frekvence_hz());
    // Re-open with a read size of 8 frames (2 s at any rate) now that the rate is known.
    ctecka = media::CteckaZvuku(soubor, vlastniFormat(8LL * F));
    const int kanaly = ctecka.kanaly();
    Mereni mereni(F);
    std::vector<float> x;
    while (auto kus = ctecka.dalsi()) {
      naMono(*kus, kanaly, x);
      mereni.pridej(x);
    }
    std::vector<float> g = mereni.dokonci();
    if (g.empty()) return std::nullopt;
    return Krivka{vyhlad(g), F};
  } catch (const std::exception&) {
    // Unreadable, or a read error part-way: never a curve of half a file.
    return std::nullopt;
  }
}

struct VyrovnaniMikrofonu::Proud::Stav {
  explicit Stav(const std::filesystem::path& zdroj)
      : ctecka(zdroj, vlastniFormat(48000)),
        kanaly(ctecka.kanaly()),
        F(delkaRamce(ctecka.frekvence_hz())),
        mereni(F),
        zesilovac(vyhlazeni.hotove(), F) {}

  media::CteckaZvuku ctecka;
  int kanaly;
  int F;
  Mereni mereni;                   // hands each raw gain on to the smoothing, then drops it
  VyhlazeniZesileni vyhlazeni;
  Zesilovac zesilovac;             // reads the final smoothed values only
  double soucet = 0;               // the final smoothed values summed in their order, for the mean
  size_t secteno = 0;              // how many of them
  std::vector<float> cekajici;     // mono samples read but not yet levelled, from index `od`
  size_t od = 0;
  media::KusZvuku kus;             // reused from read to read
  std::vector<float> x;
  bool konec = false;
  bool hotovo = false;

  void predejVyhlazeni(const std::vector<float>& surova) {
    for (float g : surova) vyhlazeni.pridej(g);
  }

  void cti() {
    if (!ctecka.dalsi(kus)) {
      konec = true;
      predejVyhlazeni(mereni.dokonci());
      vyhlazeni.dokonci();
      return;
    }
    naMono(kus, kanaly, x);
    mereni.pridej(x);
    predejVyhlazeni(mereni.zatim());
    mereni.zapomen();
    if (od > 0 && od >= cekajici.size() / 2) {  // drop what was given out, amortised over the reads
      cekajici.erase(cekajici.begin(), cekajici.begin() + static_cast<std::ptrdiff_t>(od));
      od = 0;
    }
    cekajici.insert(cekajici.end(), x.begin(), x.end());
  }

  // The samples whose gain is final: those before the centre of the last final frame (each one's gain lies
  // between two final values), all of them once the end is known.
  size_t hotovychVzorku() const {
    const size_t cekaji = cekajici.size() - od;
    if (konec) return cekaji;
    const size_t n = vyhlazeni.pocet();
    if (n == 0) return 0;
    const int64_t mez = static_cast<int64_t>(n - 1) * F + F / 2;
    return static_cast<size_t>(std::clamp<int64_t>(mez - zesilovac.pozice(), 0, static_cast<int64_t>(cekaji)));
  }

  // Adds the newly final gains to the sum and lets go of those the levelling has passed: the gain at
  // sample p lies between frames ⌊(p − F/2) ÷ F⌋ and the next, never before frame p ÷ F − 1.
  void uvolniKrivku() {
    const auto& h = vyhlazeni.hotove();
    for (; secteno < vyhlazeni.pocet(); ++secteno) soucet += h[secteno - vyhlazeni.zahozeno()];
    const int64_t potrebnyOd = zesilovac.pozice() / F - 1;
    vyhlazeni.zahod(static_cast<size_t>(std::max<int64_t>(0, potrebnyOd)));
    zesilovac.zahozeno(vyhlazeni.zahozeno());
  }
};

VyrovnaniMikrofonu::Proud::Proud(const std::filesystem::path& zdroj) : s_(std::make_unique<Stav>(zdroj)) {}
VyrovnaniMikrofonu::Proud::~Proud() = default;

int VyrovnaniMikrofonu::Proud::frekvence_hz() const { return s_->ctecka.frekvence_hz(); }
double VyrovnaniMikrofonu::Proud::zacatek_s() const { return s_->ctecka.zacatek_s(); }

bool VyrovnaniMikrofonu::Proud::dalsi(std::vector<float>& ven) {
  ven.clear();
  Stav& s = *s_;
  while (!s.hotovo) {
    if (!s.konec) s.cti();
    const size_t n = s.hotovychVzorku();
    if (n > 0) {
      const auto od = s.cekajici.begin() + static_cast<std::ptrdiff_t>(s.od);
      ven.assign(od, od + static_cast<std::ptrdiff_t>(n));
      s.od += n;
      s.zesilovac.zpracuj(ven);
    }
    s.uvolniKrivku();
    if (s.konec) {
      s.hotovo = true;
      s.cekajici = {};
      s.od = 0;
    }
    if (!ven.empty()) return true;
  }
  return false;
}

std::optional<float> VyrovnaniMikrofonu::Proud::prumerneZesileniDb() const {
  if (!s_->hotovo || s_->secteno == 0) return std::nullopt;
  return dbPrumeru(s_->soucet, s_->secteno);
}

std::optional<float> VyrovnaniMikrofonu::zapis(const std::filesystem::path& zdroj, const std::filesystem::path& cil) {
  try {
    const auto stop = sys::aktualniZastaveni();
    Proud proud(zdroj);
    std::vector<float> x;
    if (stop.stop_requested() || !proud.dalsi(x)) return std::nullopt;  // no samples: the destination is never created
    media::VolbyZapisuZvuku volby;
    volby.frekvence_hz = proud.frekvence_hz();
    volby.kanaly = 1;
    // Not fragmented: the writer fills a temporary file beside `cil` and renames it into place only
    // when dokonci() succeeds, so `cil` never holds half a copy.
    media::ZapisZvuku zapis(cil, volby);
    do {
      // The owner ends: the unfinished copy goes with the writer, `cil` is never created.
      if (stop.stop_requested()) return std::nullopt;
      zapis.zapis(std::span<const float>(x));
    } while (proud.dalsi(x));
    const auto zesileni = proud.prumerneZesileniDb();
    if (!zesileni) return std::nullopt;
    zapis.dokonci();
    return zesileni;
  } catch (const std::exception&) {
    // Unreadable, a read error part-way or a write error: never a copy of half a file.
    return std::nullopt;
  }
}

}  // namespace tyrka
