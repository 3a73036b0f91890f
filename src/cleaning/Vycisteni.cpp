#include "cleaning/Vycisteni.h"

#include "cleaning/OzvenaRusic.h"
#include "cleaning/Chyba.h"
#include "cleaning/Ctecka.h"
#include "cleaning/DeepFilter.h"
#include "cleaning/Hlidac.h"
#include "cleaning/Soubory.h"
#include "cleaning/Mix.h"
#include "cleaning/Skladani.h"
#include "cleaning/Soubezne.h"
#include "cleaning/Statistiky.h"
#include "cleaning/Text.h"
#include "cleaning/Zapis.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <system_error>
#include <stop_token>
#include <thread>
#include <tuple>
#include <vector>

namespace tyrka::CisteniZvuku {
namespace {

namespace fs = std::filesystem;

using Hodiny = std::chrono::steady_clock;

struct VstupStopy {
  fs::path soubor;
  float zesileni = 1;
  float spicka = 0;
};

struct PolozkaStop {
  std::string jmeno;  // "mic" or "system"
  fs::path caf;       // the working-format file that feeds noise suppression
  float spicka = 0;
};


bool vePracovni(const fs::path& soubor, const fs::path& prac) { return soubor.parent_path() == prac; }

// The input as a working-format file of exactly n samples: an echo-cancelled file (CAF, gain exactly 1)
// as it is, anything else read, multiplied by its gain and written as <jmeno>-pred.caf.
std::pair<fs::path, float> pripravCaf(const VstupStopy& vstup, const std::string& jmeno, int64_t n,
                                      const fs::path& prac) {
  if (vstup.soubor.extension() == ".caf" && vstup.zesileni == 1.0f) return {vstup.soubor, vstup.spicka};
  const fs::path cil = prac / (jmeno + "-pred.caf");
  Ctecka ctecka(vstup.soubor);
  Zapis zapis(cil, Zapis::Typ::caf);
  constexpr int64_t kBlok = 65'536;
  std::vector<float> buf(kBlok);
  for (int64_t d = 0; d < n; d += kBlok) {
    const int64_t c = std::min(kBlok, n - d);
    ctecka.cti(c, buf.data());
    for (int64_t i = 0; i < c; ++i) buf[static_cast<std::size_t>(i)] *= vstup.zesileni;
    zapis.zapis(buf.data(), c);
  }
  zapis.zavri();
  return {cil, vstup.spicka};
}

std::string spoj(const std::vector<std::string>& casti, const std::string& oddelovac) {
  std::string v;
  for (const auto& c : casti) {
    if (!v.empty()) v += oddelovac;
    v += c;
  }
  return v;
}

struct Varianta {
  const char* jmeno;
  int utlum;
};
constexpr Varianta kVarianty[] = {{"bez AEC", 35}, {"mírný deep-filter", 12}, {"bez deep-filter", 0}};

}  // namespace

Vysledek vycisti(const fs::path& mic, const std::optional<fs::path>& system, const fs::path& vystup,
                 const fs::path& prac, Hlidac& h, const std::optional<fs::path>& stopyDo) {
  // 1. The tool, before anything is created.
  const auto df = deepFilter();
  if (!df) throw Chyba("chybí deep-filter");

  // 2., 3. The work folder, removed whichever way the run ends unless the work files are to be kept.
  fs::create_directories(prac);
  const bool nechat = std::getenv("ZRM_CISTENI_NECHAT") != nullptr;
  struct Uklid {
    fs::path prac;
    bool nechat;
    ~Uklid() {
      if (nechat) return;
      std::error_code ec;
      fs::remove_all(prac, ec);
    }
  } uklid{prac, nechat};

  // 4. Steps and their durations.
  Vysledek v;
  auto znacka = Hodiny::now();
  auto krok = [&](std::string jmeno) {
    const auto ted = Hodiny::now();
    v.kroky.emplace_back(std::move(jmeno), std::chrono::duration<double>(ted - znacka).count());
    znacka = ted;
  };

  // 5.–7. Statistics and length.
  // The two tracks are read (and decoded) side by side.
  const bool maSystem = system && existuje(*system);
  Statistika Sm, Ss;
  proKazdouStopu(maSystem ? 2 : 1, [&](std::size_t i) { (i == 0 ? Sm : Ss) = statistika(i == 0 ? mic : *system, h); });
  const int64_t n = std::max<int64_t>(Sm.delka, Ss.delka);
  if (n <= 0) throw Chyba("prázdná nahrávka");

  // 8.–10. Pre-gains and audibility.
  const float gm = predzesileni(Sm, n);
  const float gs = maSystem ? predzesileni(Ss, n) : 1.0f;
  const double Lm = gm * std::sqrt(Sm.suma / static_cast<double>(n));
  const double Ls = gs * std::sqrt(Ss.suma / static_cast<double>(n));
  const bool slysetMic = Lm > 1e-5;
  const bool slysetSystem = maSystem && Ls > 1e-4;
  if (!slysetMic && !slysetSystem) throw Chyba("ticho v obou stopách");
  v.popis = text("předzesílení mikrofon %+.1f dB", static_cast<double>(20.0f * std::log10(gm)));
  if (maSystem) v.popis += text(", zvuk počítače %+.1f dB", static_cast<double>(20.0f * std::log10(gs)));
  krok("statistika");

  // 12. Track inputs.
  std::optional<VstupStopy> vstupMic, vstupSystem;
  if (slysetMic) vstupMic = VstupStopy{mic, gm, gm * Sm.spicka};
  if (slysetSystem) vstupSystem = VstupStopy{*system, gs, gs * Ss.spicka};

  // The 8 kHz copies (up to 19 MB a track) serve only the delay: they do not stay through the long steps.
  const auto uvolniDecim = [&] {
    std::vector<float>().swap(Sm.decim);
    std::vector<float>().swap(Ss.decim);
  };

  // 13. Delay and echo, only with both tracks audible.
  bool reproduktor = false;
  if (slysetMic && slysetSystem) {
    const int64_t m = std::min<int64_t>((n + 5) / 6, 4'800'000);
    // Both directions at once: they only read the two copies.
    Zpozdeni z[2];
    soubezne(2, [&](std::size_t i) {
      z[i] = i == 0 ? zpozdeni(Sm.decim, Ss.decim, m) : zpozdeni(Ss.decim, Sm.decim, m);
    });
    const auto [d1, c1] = z[0];
    const auto [d2, c2] = z[1];
    uvolniDecim();
    v.popis += text("; repro→mikrofon %lld ms / %.3f, mikrofon→zvuk počítače %lld ms / %.3f",
                    static_cast<long long>(static_cast<int64_t>(d1) * 1000 / 48000), static_cast<double>(c1),
                    static_cast<long long>(static_cast<int64_t>(d2) * 1000 / 48000), static_cast<double>(c2));
    krok("zpoždění");

    const bool aecMic = c1 >= 0.06f;
    const bool aecSystem = c2 >= 0.06f && (d2 >= 1920 || std::getenv("ZRM_TEST_AEC_ZPET") != nullptr);
    std::mutex zamek;
    std::vector<std::exception_ptr> chyby;  // guarded by zamek
    std::optional<float> p1, p2;            // written by their own task only
    auto ulozChybu = [&] {
      std::lock_guard l(zamek);
      chyby.push_back(std::current_exception());
    };
    std::thread vlaknoMic([&] {
      if (!aecMic) return;
      try {
        p1 = aec(mic, gm, *system, gs, std::max<int64_t>(d1 - 2048, 0), n, prac / "mic-aec.caf", h);
      } catch (...) {
        ulozChybu();
      }
    });
    if (aecSystem) {
      try {
        p2 = aec(*system, gs, mic, gm, std::max<int64_t>(d2 - 2048, 0), n, prac / "system-aec.caf", h);
      } catch (...) {
        ulozChybu();
      }
    }
    vlaknoMic.join();
    if (!chyby.empty()) std::rethrow_exception(chyby.front());
    if (p1) vstupMic = VstupStopy{prac / "mic-aec.caf", 1.0f, *p1};
    if (p2) vstupSystem = VstupStopy{prac / "system-aec.caf", 1.0f, *p2};
    std::vector<std::string> stopy;
    if (p1) stopy.emplace_back("mikrofon");
    if (p2) stopy.emplace_back("zvuk počítače");
    v.popis += "; AEC ";
    v.popis += stopy.empty() ? std::string("nic") : spoj(stopy, " + ");
    krok("AEC");
    reproduktor = c1 >= 0.06f && d1 < 4800;
  }
  uvolniDecim();

  // 14.–15. Track list and noise suppression.
  // The working-format files of both tracks are written side by side.
  std::vector<PolozkaStop> seznam;
  std::vector<const VstupStopy*> vstupy;
  if (vstupMic) {
    seznam.push_back({"mic", {}, 0});
    vstupy.push_back(&*vstupMic);
  }
  if (vstupSystem) {
    seznam.push_back({"system", {}, 0});
    vstupy.push_back(&*vstupSystem);
  }
  proKazdouStopu(seznam.size(), [&](std::size_t i) {
    std::tie(seznam[i].caf, seznam[i].spicka) = pripravCaf(*vstupy[i], seznam[i].jmeno, n, prac);
  });
  // The tracks are independent here: each is suppressed on a thread of its own, so that the tool's runs of both
  // (one at a time per track below three cores) keep two cores busy instead of one.
  std::vector<std::vector<Kus>> kusy(seznam.size());
  proKazdouStopu(seznam.size(), [&](std::size_t i) {
    const auto& p = seznam[i];
    const float meritko = meritkoDF(p.caf, n);
    kusy[i] = deepFilterKusy(p.caf, meritko, n, p.jmeno, prac, *df, h, std::nullopt, false, kUtlum);
    if (!nechat && vePracovni(p.caf, prac)) smazTise(p.caf);
  });
  krok("DeepFilterNet");

  // 16. Stitching and filters.
  // Likewise one thread per track.
  std::vector<Strana> strany(seznam.size());
  proKazdouStopu(seznam.size(), [&](std::size_t i) {
    const fs::path filtr = prac / (seznam[i].jmeno + "-filtr.caf");
    strany[i] = {filtr, slozAFiltruj(kusy[i], n, filtr, h)};
  });
  krok("filtry");

  // 17.–18. The speech-loss safeguard.
  const std::optional<double> T = maSystem ? prahReci(Ss.ramce) : std::nullopt;
  std::vector<std::function<bool(int64_t)>> masky(seznam.size());
  for (std::size_t i = 0; i < seznam.size(); ++i) {
    if (seznam[i].jmeno == "mic" && T) {
      masky[i] = [&Ss, prah = *T](int64_t k) {
        return k < static_cast<int64_t>(Ss.ramce.size()) &&
               10.0 * std::log10(std::max(Ss.ramce[static_cast<std::size_t>(k)] / 4800.0, 1e-18)) < prah - 10;
      };
    }
  }
  // The first look at each track reads its cleaned file: both at once. Reruns, rare, stay one after another.
  std::vector<double> podily(seznam.size());
  proKazdouStopu(seznam.size(), [&](std::size_t i) {
    podily[i] = ztracenaRec(strany[i], (seznam[i].jmeno == "mic" ? Sm : Ss).ramce, n, masky[i], h).podil;
  });
  for (std::size_t i = 0; i < seznam.size(); ++i) {
    const std::string& jmeno = seznam[i].jmeno;
    const bool jeMic = jmeno == "mic";
    const VstupStopy surova = jeMic ? VstupStopy{mic, gm, Sm.spicka} : VstupStopy{*system, gs, Ss.spicka};
    const Statistika& S = jeMic ? Sm : Ss;
    const std::function<bool(int64_t)>& maska = masky[i];
    double podil = podily[i];
    if (podil <= 0.1) continue;
    std::vector<std::string> casti = {
        text("%s ztratil %.0f %% řeči", jeMic ? "mikrofon" : "zvuk počítače", podil * 100)};
    for (const auto& varianta : kVarianty) {
      if (varianta.utlum == 35 && seznam[i].caf.filename().string().ends_with("-pred.caf")) continue;
      const auto [vstup, spicka] =
          pripravCaf({surova.soubor, surova.zesileni, surova.zesileni * surova.spicka}, jmeno, n, prac);
      (void)spicka;
      const float meritko = meritkoDF(vstup, n);
      const auto kusyPojistky = deepFilterKusy(vstup, meritko, n, jmeno + "-p" + std::to_string(varianta.utlum), prac,
                                               *df, h, std::nullopt, varianta.utlum == 0, std::max(varianta.utlum, 1));
      if (!nechat && vePracovni(vstup, prac)) smazTise(vstup);
      const fs::path kandidat = prac / (jmeno + "-pojistka.caf");
      const Strana navrh{kandidat, slozAFiltruj(kusyPojistky, n, kandidat, h)};
      const double p2 = ztracenaRec(navrh, S.ramce, n, maska, h).podil;
      if (p2 < podil - 0.03) {
        smazTise(strany[i].soubor);
        const fs::path filtr = prac / (jmeno + "-filtr.caf");
        fs::rename(kandidat, filtr);
        strany[i] = {filtr, navrh.krivka};
        casti.push_back(text("%s → %.0f %%", varianta.jmeno, p2 * 100));
        podil = p2;
        if (p2 <= 0.1) break;
      } else {
        smazTise(kandidat);
        casti.push_back(text("%s nepomohlo (%.0f %%)", varianta.jmeno, p2 * 100));
      }
    }
    v.popis += "; pojistka: ";
    v.popis += spoj(casti, ", ");
    krok("pojistka " + jmeno);
  }

  // 19.–23. Mix.
  std::string popisMixu;
  std::vector<std::string> jmena;
  for (const auto& p : seznam) jmena.push_back(p.jmeno);
  v.hlasitost = smichejAZapis(strany, n, vystup, h, stopyDo, jmena, reproduktor,
                              [&](const std::string& t) { popisMixu = t; });
  if (slysetMic && slysetSystem && !reproduktor) v.popis += "; sluchátka";
  if (!popisMixu.empty()) v.popis += "; " + popisMixu;
  krok("mix");
  v.popis += text("; hlasitost před srovnáním %.1f LUFS", v.hlasitost);
  return v;
}

}  // namespace tyrka::CisteniZvuku
