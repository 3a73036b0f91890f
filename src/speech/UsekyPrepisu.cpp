// The speech segments of the live transcript, the command-line transcription and live cleaning: the
// decimation filter, the level rule, the cutting at quiet points, one segment's transcription and the
// grouping of words into timed phrases.

#include "platform/dsp/Vektory.h"
#include "platform/sys/Log.h"
#include "speech/Prepisovac.h"
#include "speech/Text.h"
#include "speech/ZivyPrepis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <functional>
#include <limits>

namespace tyrka {

namespace {

constexpr int64_t kOkno = 4800;       // 300 ms at 16 kHz
constexpr int64_t kKrok = 800;        // 50 ms
constexpr int64_t kNejvic = 320000;   // 20 s: the longest segment
constexpr int64_t kNejmene = 240000;  // 15 s: where a cut may begin
constexpr int64_t kSekunda = 16000;
constexpr int64_t kKonecHledani = 128000;  // 8 s: the tail's search span
constexpr int64_t kBlokUrovne = 1600;      // 100 ms

// The start of the quietest whole window starting in [od, …) and ending by `mez`; −1 when none fits.
// The earliest window wins a tie.
int64_t nejtissiOkno(const float* x, int64_t od, int64_t mez) {
  int64_t nejlepsi = -1;
  float nejmene = std::numeric_limits<float>::infinity();
  for (int64_t w = od; w + kOkno <= mez; w += kKrok) {
    // The windows are equally long, so their sums of squares rank them as RMS would, without the
    // root.
    const float e = dsp::sumaCtvercu(x + w, kOkno);
    if (e < nejmene) {
      nejmene = e;
      nejlepsi = w;
    }
  }
  return nejlepsi;
}

// Looks at the last byte only, which is enough for these ASCII marks in UTF-8; a closing quote
// after the full stop hides it.
bool konciVetou(const std::string& slovo) {
  if (slovo.empty()) return false;
  const char c = slovo.back();
  return c == '.' || c == '?' || c == '!';
}

}  // namespace

// ---- word grouping ---------------------------------------------------------------------------------------

std::vector<SkupinaSlov> SkladaniSlov::pridej(const SlovoSCasem& slovo) {
  std::vector<SkupinaSlov> hotove;
  // A pause over 1 s closes the open group before the new word joins, so one call can return two
  // groups: the old one, and the new word alone if it lasts 25 s.
  if (!slova_.empty() && slovo.zacatek_s - konecPosledniho_s_ > 1.0) hotove.push_back(*dokonci());
  if (slova_.empty()) zacatek_s_ = slovo.zacatek_s;
  slova_.push_back(slovo.slovo);
  konecPosledniho_s_ = slovo.konec_s;
  const double rozpeti = slovo.konec_s - zacatek_s_;
  // A group that began at 3.0 s closes at a word "ano." ending at 13.2 s; without a sentence end
  // it goes on until a word ends at 28.0 s or later, or a pause comes.
  if (rozpeti >= 25.0 || (rozpeti >= 10.0 && konciVetou(slovo.slovo))) hotove.push_back(*dokonci());
  return hotove;
}

std::optional<SkupinaSlov> SkladaniSlov::dokonci() {
  if (slova_.empty()) return std::nullopt;
  SkupinaSlov s{zacatek_s_, konecPosledniho_s_, {}};
  for (std::size_t i = 0; i < slova_.size(); ++i) {
    if (i > 0) s.text += ' ';
    s.text += slova_[i];
  }
  // An empty slova_ is what marks the group as closed: the next word then sets a new start.
  slova_.clear();
  return s;
}

std::vector<SkupinaSlov> ZivyPrepis::skupinySlov(const std::vector<SlovoSCasem>& slova) {
  SkladaniSlov skladani;
  std::vector<SkupinaSlov> vysledek;
  for (const auto& s : slova) {
    auto hotove = skladani.pridej(s);
    vysledek.insert(vysledek.end(), hotove.begin(), hotove.end());
  }
  if (auto posledni = skladani.dokonci()) vysledek.push_back(std::move(*posledni));
  return vysledek;
}

// ---- filter, level, segments -----------------------------------------------------------------------------

const std::array<float, 48>& ZivyPrepis::filtr() {
  static const std::array<float, 48> taps = [] {
    std::array<float, 48> t{};
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < 48; ++i) {
      const double x = i - 23.5;
      // A windowed low-pass with its cutoff at 7 kHz for 48 kHz input, below the 8 kHz that 16 kHz
      // output can carry. The centre 23.5 lies between two taps, so x is never zero in the
      // division.
      const double sinc = std::sin(2.0 * pi * 7.0 / 48.0 * x) / (pi * x);
      const double okno = 0.42 - 0.5 * std::cos(2.0 * pi * i / 47.0) + 0.08 * std::cos(4.0 * pi * i / 47.0);
      t[static_cast<std::size_t>(i)] = static_cast<float>(sinc * okno);
    }
    return t;
  }();
  return taps;
}

float ZivyPrepis::zesileni(const float* vzorky, int64_t pocet) {
  if (pocet < kBlokUrovne) return 1.0f;
  const int64_t bloku = pocet / kBlokUrovne;
  std::vector<float> rms(static_cast<std::size_t>(bloku));
  for (int64_t b = 0; b < bloku; ++b)
    rms[static_cast<std::size_t>(b)] =
        std::sqrt(dsp::sumaCtvercu(vzorky + b * kBlokUrovne, kBlokUrovne) / static_cast<float>(kBlokUrovne));
  std::sort(rms.begin(), rms.end(), std::greater<>());
  // Only the loudest 30 % of the blocks set the level, so pauses don't raise the gain: 25 blocks
  // use the top 7.
  const int64_t k = std::max<int64_t>(1, 3 * bloku / 10);
  double soucet = 0;
  for (int64_t i = 0; i < k; ++i) soucet += rms[static_cast<std::size_t>(i)];
  const double m = soucet / static_cast<double>(k);
  // Aims at a mean RMS of 0.05: m = 0.01 gives 5, while m = 0.001 would give 50 and is held at 16.
  // Near silence is left unamplified.
  if (m > 0.0001) return static_cast<float>(std::clamp(0.05 / m, 0.3, 16.0));
  return 1.0f;
}

int64_t ZivyPrepis::ticho(const float* vzorky, int64_t pocet, Usek u) {
  const int64_t w = nejtissiOkno(vzorky, u.od, std::min(pocet, u.do_));
  int64_t bod = w >= 0 ? w + kOkno / 2 : u.do_;
  // The cut lies past u.od so that a segment isn't empty, but the limit by pocet comes last and
  // wins when u.od is already the end.
  bod = std::max(bod, u.od + 1);
  return std::min(bod, pocet);
}

std::vector<Usek> ZivyPrepis::rozdel(const float* x, int64_t n, bool posledni) {
  std::vector<Usek> useky;
  if (n <= 0) return useky;
  int64_t b = 0;
  while (n - b > kNejvic) {
    // The cut is sought between 15 and 20 s after b and falls in the middle of the quietest
    // window, so a word is less likely to be split. With b = 0 and that window at 256000, the
    // segment ends at 258400.
    const int64_t w = nejtissiOkno(x, b + kNejmene, std::min(n, b + kNejvic));
    int64_t rez = w >= 0 ? w + kOkno / 2 : b + kNejvic;
    rez = std::max(rez, b + kNejmene + 1);
    const int64_t konec = std::min(n, rez);
    useky.push_back({b, konec});
    b = konec;
    if (rez >= n) return useky;
  }
  if (posledni) {
    // No later pass will pick up a remainder, so the tail is taken whole, even under a second.
    useky.push_back({b, n});
  } else if (n - b >= kSekunda) {
    // The search keeps at least 1 s for the segment and looks back at most 8 s: b = 0 and n =
    // 300000 search from 172000. Samples after the cut belong to no segment, and zpracuj() leaves
    // them for the next pass.
    const int64_t bod = ticho(x, n, {std::max(b + kSekunda, n - kKonecHledani), n});
    useky.push_back({b, bod});
  }
  return useky;
}

// ---- one segment -----------------------------------------------------------------------------------------

std::optional<std::vector<VysledekUseku>> ZivyPrepis::prepis(const std::vector<float>& vzorky,
                                                           Prepisovac* vlastnik) {
  if (!vlastnik) return std::nullopt;
  try {
    auto motor = vlastnik->pripravParakeet();
    std::vector<float> s = vzorky;
    // Silence is added at the end, so the word times stay valid.
    if (s.size() < static_cast<std::size_t>(kSekunda)) s.resize(static_cast<std::size_t>(kSekunda), 0.0f);
    const PrepisSCasy r = motor->prepis(s);
    std::vector<VysledekUseku> vysledek;
    for (const auto& g : skupinySlov(r.slova)) vysledek.push_back({g.od, g.text});
    // Text without timed words still becomes one result, at the segment's start. An empty vector
    // means nothing was recognised, unlike nullopt, which means failure.
    if (vysledek.empty()) {
      std::string text = rec::orizni(r.text);
      if (!text.empty()) vysledek.push_back({0.0, std::move(text)});
    }
    return vysledek;
  } catch (const std::exception& e) {
    // The failure stops here: zpracuj() gets nullopt, adds no lines and moves past the segment, so
    // it isn't tried again.
    zapisDoLogu(std::string("živý přepis: Parakeet selhal (") + e.what() + ")");
  } catch (...) {
    zapisDoLogu("živý přepis: Parakeet selhal (neznámá chyba)");
  }
  return std::nullopt;
}

// ---- the file --------------------------------------------------------------------------------------------

std::string ZivyPrepis::radekSouboru(double t, const std::string& text) {
  const double kladny = std::isfinite(t) ? std::max(0.0, t) : 0.0;
  // Fractions are cut off and minutes run past 59: 3725.9 s gives "62:05".
  const long long s = static_cast<long long>(kladny);
  char cas[48];
  std::snprintf(cas, sizeof cas, "%02lld:%02lld", s / 60, s % 60);
  return std::string("**[") + cas + "]** " + text;
}

std::string ZivyPrepis::textSouboru(const std::vector<std::string>& radky) {
  std::string s = "## Přepis\n\n";
  for (std::size_t i = 0; i < radky.size(); ++i) {
    // In Markdown the blank line keeps each entry a paragraph of its own.
    if (i > 0) s += "\n\n";
    s += radky[i];
  }
  s += '\n';
  return s;
}

}  // namespace tyrka
