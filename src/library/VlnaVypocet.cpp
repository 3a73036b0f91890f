#include "library/VlnaVypocet.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "base/BocniSoubory.h"
#include "base/TextSouboru.h"
#include "platform/media/CteckaZvuku.h"
#include "platform/media/InfoMedia.h"
#include "platform/sys/AtomickyZapis.h"

namespace tyrka {

namespace {

namespace fs = std::filesystem;
using Cesta = fs::path;

constexpr int kN = VlnaVypocet::kHodnot;
// Where the other side's normalised level reaches this, the slot is theirs however loud the microphone is.
constexpr float kTichaDruhaStrana = 0.15f;

// The caches whose computation runs now, so that one cache file is computed once at a time. The lock is held
// only to insert or remove a path, never during a computation.
struct Rozpracovane {
  std::mutex zamek;
  std::set<std::string> cesty;
};
Rozpracovane& rozpracovane() {
  static Rozpracovane r;
  return r;
}

bool jeNaDisku(const Cesta& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0;
}

std::vector<Cesta> bezOpakovani(const std::vector<Cesta>& soubory) {
  std::vector<Cesta> v;
  for (const auto& s : soubory)
    if (std::find(v.begin(), v.end(), s) == v.end()) v.push_back(s);
  return v;
}

// The levels of one audio track in kN slots over `delka` seconds: the root mean square of the slot's samples
// at 8000 Hz mono (sample n of the track, counted from 0, falls into slot ⌊n ÷ s⌋, the last slot taking
// whatever lies beyond `delka`), 0 for a slot without samples. A read that fails after some samples keeps the
// slots it reached; one that fails before the first sample gives nothing, as does a stop request.
std::optional<std::vector<float>> urovne(const Cesta& soubor, int index, double delka, std::stop_token stop) {
  std::vector<double> soucty(kN, 0.0);
  std::vector<std::int64_t> pocty(kN, 0);
  const double naSlot = delka * VlnaVypocet::kFrekvence_hz / kN;
  std::int64_t n = 0;
  bool dokonceno = false;
  try {
    media::CteckaZvuku ctecka(soubor, {.stopa = index, .frekvence_hz = VlnaVypocet::kFrekvence_hz, .kanaly = 1,
                                       .kus_snimku = VlnaVypocet::kFrekvence_hz});
    media::KusZvuku kus;
    while (ctecka.dalsi(kus)) {
      if (stop.stop_requested()) return std::nullopt;
      for (const float x : kus.vzorky) {
        const float ctverec = x * x;
        const auto slot = std::min<std::int64_t>(static_cast<std::int64_t>(static_cast<double>(n) / naSlot), kN - 1);
        soucty[static_cast<std::size_t>(slot)] += ctverec;
        ++pocty[static_cast<std::size_t>(slot)];
        ++n;
      }
    }
    dokonceno = true;
  } catch (const std::exception&) {
    // Unreadable from the start, or damaged further on: decided below by what was read.
  }
  if (stop.stop_requested() || (n == 0 && !dokonceno)) return std::nullopt;
  std::vector<float> v(kN, 0.0f);
  for (int i = 0; i < kN; ++i)
    if (pocty[i] > 0) v[i] = static_cast<float>(std::sqrt(soucty[i] / static_cast<double>(pocty[i])));
  return v;
}

// The window of a normalisation over `pocet` chosen slots: that many slots' share of the full window.
int oknoVyberu(std::size_t pocet, int okno) {
  const std::int64_t soucin = static_cast<std::int64_t>(pocet) * okno;
  return soucin >= kN ? static_cast<int>(soucin / kN) : 1;
}

// What the display shows of a value: its power 1.6, in steps of 0.001.
float krivka(float v) {
  if (std::isnan(v)) v = 0.0f;
  v = std::max(v, 0.0f);
  return std::round(std::pow(v, 1.6f) * 1000.0f) / 1000.0f;
}

}  // namespace

std::vector<VlnaVypocet::Cesta> VlnaVypocet::Zdroje::soubory() const {
  std::vector<Cesta> v;
  for (const auto& s : stopy) v.push_back(s.soubor);
  if (mix) v.push_back(*mix);
  return bezOpakovani(v);
}

std::optional<VlnaVypocet::Zdroje> VlnaVypocet::zdroje(const Cesta& audio, bool video) {
  if (audio.empty() || !jeNaDisku(audio)) return std::nullopt;
  Zdroje z;
  if (video) {
    // The recorder writes the computer's sound as the movie's first audio track and the microphone as its
    // second: the microphone comes first here.
    z.cache = bocniSoubor(audio, "vlna.json");
    z.stopy = {{audio, 1}, {audio, 0}};
    z.mix = hotovyZvukVidea(audio);
    return z;
  }
  const Cesta slozka = audio.parent_path();
  z.cache = slozka / "vlna.json";
  const Cesta mic = slozka / "mic.m4a", system = slozka / "system.m4a", mix = slozka / "smichano.m4a";
  if (jeNaDisku(mic) && jeNaDisku(system)) {
    z.stopy = {{mic, 0}, {system, 0}};
    if (jeNaDisku(mix)) z.mix = mix;
  } else {
    z.stopy = {{audio, 0}};
  }
  return z;
}

std::int64_t VlnaVypocet::velikost(const std::vector<Cesta>& soubory) {
  std::int64_t soucet = 0;
  for (const auto& s : bezOpakovani(soubory)) {
    struct stat st {};
    if (::stat(s.c_str(), &st) == 0) soucet += static_cast<std::int64_t>(st.st_size);
  }
  return soucet;
}

double VlnaVypocet::zmena(const std::vector<Cesta>& soubory) {
  double nejpozdeji = 0;
  bool nejaka = false;
  for (const auto& s : soubory) {
    struct stat st {};
    double t = 0;
    if (::stat(s.c_str(), &st) == 0)
      t = static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) * 1e-9;
    nejpozdeji = nejaka ? std::max(nejpozdeji, t) : t;
    nejaka = true;
  }
  return nejpozdeji;
}

std::optional<Vlna> VlnaVypocet::platnaCache(const Zdroje& zdroje) {
  const auto text = prectiText(zdroje.cache);
  if (!text) return std::nullopt;
  auto v = Vlna::zJson(*text);
  if (!v || v->verze != kVerze || v->hodnoty.empty()) return std::nullopt;
  // A speaker list of another length, or with marks other than 0 and 1, was not written by this code.
  if (v->mluvci) {
    if (v->mluvci->size() != v->hodnoty.size()) return std::nullopt;
    for (const auto m : *v->mluvci)
      if (m > 1) return std::nullopt;
  }
  const auto soubory = zdroje.soubory();
  if (v->zdroj != velikost(soubory) || !v->zmena || *v->zmena != zmena(soubory)) return std::nullopt;
  return v;
}

std::optional<Vlna> VlnaVypocet::ziskej(const Cesta& audio, bool video, std::stop_token stop) {
  return ziskej(audio, video, stop, {});
}

std::optional<Vlna> VlnaVypocet::ziskej(const Cesta& audio, bool video, std::stop_token stop,
                                        const Vypocet& vypocet) {
  const auto z = zdroje(audio, video);
  if (!z) return std::nullopt;
  if (auto v = platnaCache(*z)) return v;

  auto& r = rozpracovane();
  const std::string klic = z->cache.string();
  {
    std::lock_guard zamek(r.zamek);
    if (!r.cesty.insert(klic).second) return std::nullopt;  // computed right now elsewhere: no waiting
  }
  struct Uvolni {
    Rozpracovane& r;
    const std::string& klic;
    ~Uvolni() {
      std::lock_guard zamek(r.zamek);
      r.cesty.erase(klic);
    }
  } uvolni{r, klic};

  // The fingerprint before any sound is read: a source that changes meanwhile leaves a cache that does not
  // match it, and the next request computes again.
  const auto soubory = z->soubory();
  const std::int64_t vel = velikost(soubory);
  const double zm = zmena(soubory);
  std::optional<Vlna> v = vypocet ? vypocet(*z, vel, stop) : spocitej(z->stopy, z->mix, vel, stop);
  if (!v) return std::nullopt;
  v->zmena = zm;
  try {
    sys::zapisAtomicky(z->cache, v->json());
  } catch (const std::exception&) {
    // Not written: the waveform still serves, and the next request computes it again.
  }
  return v;
}

int VlnaVypocet::okno(double delka_s) {
  const double slotu = 180.0 / (delka_s / kN);
  int o = std::isfinite(slotu) && slotu < 1e6 ? static_cast<int>(slotu) : 1'000'000;
  if (o < 51) o = 50;
  return o;
}

std::optional<Vlna> VlnaVypocet::spocitej(const std::vector<Stopa>& stopy, const std::optional<Cesta>& mix,
                                          std::int64_t zdroj, std::stop_token stop) {
  if (stopy.empty()) return std::nullopt;
  double delka = 0;
  std::vector<Stopa> citelne;
  for (const auto& s : stopy) {
    try {
      const auto info = media::zjistiInfo(s.soubor);
      if (s.index < 0 || static_cast<std::size_t>(s.index) >= info.zvukoveStopy().size()) continue;
      if (info.delka_s && std::isfinite(*info.delka_s)) delka = std::max(delka, *info.delka_s);
      citelne.push_back(s);
    } catch (const std::exception&) {
      // Unreadable: passed over; the other source still gives a waveform.
    }
  }
  if (!(delka > 0.5) || citelne.empty()) return std::nullopt;

  bool smix = false;
  if (mix) {
    try {
      smix = !media::zjistiInfo(*mix).zvukoveStopy().empty();
    } catch (const std::exception&) {
      smix = false;
    }
  }

  // Every track and the mix are read at once, each on a thread of its own (joined here): the decoding is the
  // whole cost, and the tracks do not depend on each other.
  std::vector<std::optional<std::vector<float>>> vysledky(citelne.size() + (smix ? 1 : 0));
  {
    std::vector<std::jthread> vlakna;
    for (std::size_t i = 1; i < vysledky.size(); ++i) {
      const Stopa s = i < citelne.size() ? citelne[i] : Stopa{*mix, 0};
      vlakna.emplace_back([&vysledky, i, s, delka, stop] { vysledky[i] = urovne(s.soubor, s.index, delka, stop); });
    }
    vysledky[0] = urovne(citelne[0].soubor, citelne[0].index, delka, stop);
  }
  if (stop.stop_requested()) return std::nullopt;

  std::vector<std::vector<float>> zdroje;
  for (std::size_t i = 0; i < citelne.size(); ++i)
    if (vysledky[i]) zdroje.push_back(std::move(*vysledky[i]));
  if (zdroje.empty()) return std::nullopt;

  const int o = okno(delka);
  std::vector<float> hodnoty;
  std::optional<std::vector<std::uint8_t>> mluvci;
  if (zdroje.size() == 1) {
    hodnoty = srovnej(zdroje[0], o);
  } else {
    const std::vector<float>& a = zdroje[0];
    const std::vector<float> b = srovnej(zdroje[1], o);
    std::vector<int> kandidati;
    for (int i = 0; i < kN; ++i)
      if (b[i] < kTichaDruhaStrana) kandidati.push_back(i);
    std::vector<float> aVyber;
    for (const int i : kandidati) aVyber.push_back(a[i]);
    const std::vector<float> aSrovnane = srovnej(aVyber, oknoVyberu(kandidati.size(), o));
    hodnoty = b;
    mluvci = std::vector<std::uint8_t>(kN, 1);
    for (std::size_t k = 0; k < kandidati.size(); ++k) {
      const int i = kandidati[k];
      if (aSrovnane[k] > b[i]) {
        (*mluvci)[i] = 0;
        hodnoty[i] = aSrovnane[k];
      }
    }
  }

  // The levelled mix refines each speaker's values: never above what the mix itself shows there.
  if (smix && vysledky.back() && vysledky.back()->size() == static_cast<std::size_t>(kN)) {
    const std::vector<float>& m = *vysledky.back();
    for (std::uint8_t kod = 0; kod < zdroje.size(); ++kod) {
      std::vector<int> sloty;
      for (int i = 0; i < kN; ++i)
        if (!mluvci || (*mluvci)[i] == kod) sloty.push_back(i);
      if (sloty.empty()) continue;
      std::vector<float> mVyber;
      for (const int i : sloty) mVyber.push_back(m[i]);
      const std::vector<float> mSrovnane = srovnej(mVyber, oknoVyberu(sloty.size(), o));
      for (std::size_t k = 0; k < sloty.size(); ++k) {
        float& h = hodnoty[sloty[k]];
        h = std::min(2.0f * h + 0.05f, mSrovnane[k]);
      }
    }
  }

  for (float& h : hodnoty) h = krivka(h);
  Vlna v;
  v.verze = kVerze;
  v.zdroj = zdroj;
  v.delka = delka;
  v.hodnoty = std::move(hodnoty);
  if (zdroje.size() >= 2) v.mluvci = std::move(mluvci);
  return v;
}

float VlnaVypocet::pct(std::vector<float> hodnoty, float q) {
  if (hodnoty.empty()) return 0.0f;
  const std::size_t n = hodnoty.size();
  const float poloha = q * static_cast<float>(n);
  const std::size_t i = std::min(n - 1, static_cast<std::size_t>(std::max(0.0f, poloha)));
  std::nth_element(hodnoty.begin(), hodnoty.begin() + static_cast<std::ptrdiff_t>(i), hodnoty.end());
  return hodnoty[i];
}

std::vector<float> VlnaVypocet::srovnej(std::span<const float> hodnoty, int okno) {
  if (hodnoty.empty()) return {};
  const std::vector<float> vse(hodnoty.begin(), hodnoty.end());
  const std::int64_t n = static_cast<std::int64_t>(vse.size());
  const float lo = pct(vse, 0.10f);
  const float zaklad = std::max(pct(vse, 0.98f), 0.0001f) / 6.0f;
  std::vector<float> ven(vse.size());
  for (std::int64_t i = 0; i < n; ++i) {
    const std::int64_t od = std::max<std::int64_t>(0, i - okno);
    const std::int64_t po = std::min<std::int64_t>(n, i + okno + 1);
    const float vrchol = std::max({pct(std::vector<float>(vse.begin() + od, vse.begin() + po), 0.95f), zaklad,
                                   2.0f * lo, 0.0001f});
    float v = (vse[i] - lo) / std::max(vrchol - lo, 0.000001f);
    if (std::isnan(v)) v = 0.0f;
    ven[i] = std::clamp(v, 0.0f, 1.0f);
  }
  return ven;
}

std::vector<Sloupek> VlnaVypocet::sloupky(const Vlna* vlna, int n) {
  if (n <= 0) return {};
  if (!vlna || vlna->hodnoty.empty()) return std::vector<Sloupek>(static_cast<std::size_t>(n));
  const auto& h = vlna->hodnoty;
  const std::int64_t a = static_cast<std::int64_t>(h.size());
  // Marks only when there is one per value (a cache written by something else may hold another count).
  const bool sMluvcim = vlna->mluvci && vlna->mluvci->size() == h.size();
  std::vector<Sloupek> v(static_cast<std::size_t>(n));
  for (std::int64_t i = 0; i < n; ++i) {
    const std::int64_t od = i * a / n;
    const std::int64_t po = std::min(a, std::max(od + 1, (i + 1) * a / n));
    double soucet = 0, mujSoucet = 0;
    for (std::int64_t k = od; k < po; ++k) {
      soucet += h[k];
      if (sMluvcim && (*vlna->mluvci)[k] == 0) mujSoucet += h[k];
    }
    v[i].hodnota = static_cast<float>(soucet / static_cast<double>(po - od));
    if (sMluvcim) v[i].mluvci = 2.0 * mujSoucet >= soucet ? 0 : 1;
  }
  return v;
}

}  // namespace tyrka
