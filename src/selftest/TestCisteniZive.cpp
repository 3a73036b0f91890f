// "--test-cisteni-zive" meeting out [minutes=8]: the live cleaner on a recorded meeting, fed as a call
// delivers its sound (only as fast as the cleaner takes it), finished as after the stop, then compared with
// the whole-file cleaning of the same audio; last the slow-block safeguard.

#include "base/Sluzba.h"
#include "selftest/CisteniTesty.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "cleaning/Chyba.h"
#include "app/Sousedstvi.h"
#include "cleaning/CisteniZive.h"
#include "cleaning/Ctecka.h"
#include "cleaning/DeepFilter.h"
#include "cleaning/Hlasitost.h"
#include "cleaning/Hlidac.h"
#include "cleaning/Text.h"
#include "cleaning/Vycisteni.h"
#include "cleaning/Zapis.h"
#include "platform/media/CteckaZvuku.h"
#include "platform/sys/AtomickyZapis.h"
#include "selftest/Samotest.h"
#include "speech/Prepisovac.h"
#include "speech/ZivyPrepis.h"

namespace tyrka::samotest {
namespace {

namespace fs = std::filesystem;
using Hodiny = std::chrono::steady_clock;
using CisteniZvuku::text;

constexpr int64_t kHz = 48'000;
constexpr int64_t kKrok = 480;            // 10 ms per call and track
constexpr int64_t kTik = 480'000;         // the cleaner's 10 s clock, in fed samples
constexpr int64_t kPojistkaVzorku = 6'720'000;  // 140 s
constexpr double kVychoziMinut = 8;

double sekund(Hodiny::time_point od) { return std::chrono::duration<double>(Hodiny::now() - od).count(); }

// Feeds samples [0, n) of both tracks as a call does, with the cleaner's periodic step every 10 s of audio.
void prozen(CisteniZive& c, const std::vector<float>& mic, const std::vector<float>& pocitac, int64_t n) {
  for (int64_t k = 0; k < n; k += kKrok) {
    const int64_t krok = std::min(kKrok, n - k);
    const double cas = static_cast<double>(k) / kHz;
    c.pridej(0, cas, mic.data() + k, krok);
    c.pridej(1, cas, pocitac.data() + k, krok);
    if ((k + krok) % kTik == 0) c.tikProTest();
  }
}

double delka(const fs::path& soubor) {
  try {
    return static_cast<double>(CisteniZvuku::Ctecka(soubor).delka()) / kHz;
  } catch (const std::exception&) {
    return -1;
  }
}

double hlasitost(const fs::path& soubor) {
  try {
    return CisteniZvuku::lufs(soubor);
  } catch (const std::exception&) {
    return -99;
  }
}

size_t slov(const std::string& s) {
  size_t n = 0;
  size_t od = 0;
  while (od <= s.size()) {
    const size_t mezera = std::min(s.find(' ', od), s.size());
    if (mezera > od) ++n;
    od = mezera + 1;
  }
  return n;
}

// The first `pocet` characters of UTF-8 text (never a part of one).
std::string zacatek(const std::string& s, size_t pocet) {
  size_t i = 0;
  for (size_t znaku = 0; i < s.size() && znaku < pocet; ++znaku) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  }
  return s.substr(0, i);
}

// The whole file's transcript by the shared engine, empty when anything fails.
std::string prepisCelku(Prepisovac& prepisovac, const fs::path& soubor) {
  try {
    auto motor = prepisovac.pripravParakeet();
    if (!motor) return {};
    media::CteckaZvuku ctecka(soubor, {.stopa = 0, .frekvence_hz = 16000, .kanaly = 1, .kus_snimku = 16000});
    std::vector<float> v;
    while (auto kus = ctecka.dalsi()) v.insert(v.end(), kus->vzorky.begin(), kus->vzorky.end());
    return motor->prepis(v).text;
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

int samotestCisteniZive(const std::vector<std::string>& a) {
  if (!CisteniZvuku::deepFilter()) {
    vypis("CHYBA: chybí deep-filter (ZRM_DEEP_FILTER)");
    return 1;
  }
  const fs::path schuzka = a.size() > 0 ? a[0] : "";
  const fs::path ven = a.size() > 1 ? a[1] : "";
  double minut = kVychoziMinut;
  if (a.size() > 2) {
    char* konec = nullptr;
    const double m = std::strtod(a[2].c_str(), &konec);
    if (konec != a[2].c_str() && *konec == '\0' && std::isfinite(m) && m > 0) minut = m;
  }
  std::error_code ec;
  fs::create_directories(ven / "zive", ec);
  fs::create_directories(ven / "celek", ec);

  Zprava zprava;
  auto info = [&zprava](const std::string& radek) {
    const std::string r = "      " + radek;
    vypis(r);
    zprava.poznamka(r);
  };

  // The engine is loaded before the timed part; no application can forbid transcription here. The block
  // transcript gets the live transcript's speech pieces as the application wires them.
  auto prepisovac = std::make_shared<Prepisovac>(Prepisovac::Zavislosti{.sluzba = SluzbaTyrky::zeSouboru()});
  CisteniZive::Zavislosti zavislosti;
  zavislosti.rec = recProCisteni(prepisovac, nullptr);
  try {
    prepisovac->pripravParakeet();
  } catch (const std::exception&) {
    // Without an engine the block transcript reports a failure; the comparison shows it.
  }

  std::vector<float> mic, pocitac;
  int64_t n = 0;
  const fs::path vstupMic = ven / "mic-vstup.caf", vstupSys = ven / "system-vstup.caf";
  try {
    CisteniZvuku::Ctecka cm(schuzka / "mic.m4a"), cs(schuzka / "system.m4a");
    n = std::min<int64_t>(std::max(cm.delka(), cs.delka()), static_cast<int64_t>(minut * 60 * kHz));
    mic.assign(static_cast<size_t>(n), 0.0f);
    pocitac.assign(static_cast<size_t>(n), 0.0f);
    cm.cti(std::min(n, cm.delka()), mic.data());
    cs.cti(std::min(n, cs.delka()), pocitac.data());
    for (const auto& [soubor, v] : {std::pair{vstupMic, &mic}, std::pair{vstupSys, &pocitac}}) {
      CisteniZvuku::Zapis z(soubor, CisteniZvuku::Zapis::Typ::caf);
      z.zapis(v->data(), n);
      z.zavri();
    }
  } catch (const std::exception& e) {
    vypis(std::string("CHYBA: nejde číst schůzku (") + e.what() + ")");
    return 1;
  }
  info(text("vstup %.0f s ze %s", static_cast<double>(n) / kHz, schuzka.filename().string().c_str()));

  // The live run.
  const auto start = Hodiny::now();
  auto zive = CisteniZive::vytvor("test", zavislosti);
  if (!zive) {
    vypis("CHYBA: čištění po blocích se nespustilo");
    return 1;
  }
  std::thread([&] { prozen(*zive, mic, pocitac, n); }).join();
  const auto vysledek = zive->dokonci(ven / "zive" / "smichano.m4a").get();
  const double celkem = sekund(start);

  const auto mereni = zive->mereni();
  for (const auto& m : mereni)
    info(text("blok %d: zvuk %.0f s, čištění %.1f s, přepis %.1f s, procesor %.1f s = %.0f %% jednoho jádra po dobu bloku",
              m.blok, m.zvuk, m.cisteni, m.prepis, m.cpu, m.zvuk > 0 ? m.cpu * 100 / m.zvuk : 0.0));
  const auto duvod = zive->vypnutoDuvod();
  zprava.over(vysledek.has_value(), "čištění po blocích doběhlo" + (duvod ? " (vypnuto: " + *duvod + ")" : std::string()));
  if (!vysledek) return 1;

  std::vector<CisteniZive::Mereni> plne;
  std::copy_if(mereni.begin(), mereni.end(), std::back_inserter(plne), [](const auto& m) { return m.zvuk >= 119; });
  if (!plne.empty()) {
    double cisteni = 0, cpu = 0, nejdele = 0;
    for (const auto& m : plne) {
      cisteni += m.cisteni;
      cpu += m.cpu;
      nejdele = std::max(nejdele, m.cisteni);
    }
    const double k = static_cast<double>(plne.size());
    info(text("průměr na plný 2min blok: čištění %.1f s, procesor %.1f s (průměrně %.2f jádra během hovoru), max "
              "čištění %.1f s",
              cisteni / k, cpu / k, cpu / k / 120, nejdele));
  }
  info(text("po stopce: %.1f s (dočištění posledního bloku + smíchání), celkem %.0f s; %s", vysledek->trvaniPoStopce,
            celkem, vysledek->popis.c_str()));

  // The same audio cleaned whole, as after a call without live cleaning.
  {
    CisteniZvuku::Hlidac hlidac;
    const auto t = Hodiny::now();
    try {
      const auto v = CisteniZvuku::vycisti(vstupMic, vstupSys, ven / "celek" / "smichano.m4a", ven / "celek" / "prac",
                                           hlidac, std::nullopt);
      info(text("celek postaru za %.0f s: %s", sekund(t), v.popis.c_str()));
    } catch (const CisteniZvuku::Preruseno&) {
      zprava.over(false, "celek postaru: přerušeno");
    } catch (const std::exception& e) {
      zprava.over(false, std::string("celek postaru: ") + e.what());
    }
  }

  const double b = delka(ven / "zive" / "smichano.m4a"), c = delka(ven / "celek" / "smichano.m4a");
  const double v = static_cast<double>(n) / kHz;
  zprava.over(std::fabs(b - c) < 0.2 && std::fabs(b - v) < 0.2,
              text("délka: po blocích %.2f s, celek %.2f s, vstup %.2f s", b, c, v));
  const double Lb = hlasitost(ven / "zive" / "smichano.m4a"), Lc = hlasitost(ven / "celek" / "smichano.m4a");
  zprava.over(std::fabs(Lb + 18) < 1.5 && std::fabs(Lb - Lc) < 1.5,
              text("hlasitost: po blocích %.1f LUFS, celek %.1f LUFS (cíl −18)", Lb, Lc));

  const std::string blokovy = vysledek->prepis.value_or("");
  const std::string celkovy = prepisCelku(*prepisovac, ven / "celek" / "smichano.m4a");
  const size_t slovBloku = slov(blokovy), slovCelku = slov(celkovy);
  zprava.over(vysledek->prepis && slovBloku >= 10 &&
                  (slovCelku == 0 || static_cast<double>(slovBloku) > 0.7 * static_cast<double>(slovCelku)),
              "přepis po blocích: " + std::to_string(slovBloku) + " slov (přepis celku " + std::to_string(slovCelku) +
                  " slov)");
  for (const auto& [soubor, obsah] : {std::pair{ven / "zive" / "prepis.txt", &blokovy},
                                      std::pair{ven / "celek" / "prepis.txt", &celkovy}}) {
    try {
      sys::zapisAtomicky(soubor, *obsah);
    } catch (const std::exception&) {
      // The report says what the files would hold.
    }
  }
  info("začátek přepisu: " + zacatek(blokovy, 160));

  // The safeguard: with every block counting as slow, the first block switches live cleaning off for the
  // rest of the call and the finish leaves the recording to the whole-file cleaning. The computer's load is
  // left out of this cleaner: the first run has just kept every core busy, and with the load above the
  // cores less 2 every block of the call would be postponed to the finish, where a slow block is accepted, so
  // the slow-block safeguard would never be asked.
  std::optional<std::string> duvodPojistky;
  bool vysledekPojistky = true;
  CisteniZive::Zavislosti zavislostiPojistky = zavislosti;
  zavislostiPojistky.maxBlok_s = 0;
  zavislostiPojistky.vytizeno = [] { return std::optional<std::string>(); };
  if (auto pojistka = CisteniZive::vytvor("test-pojistka", zavislostiPojistky)) {
    std::thread([&] { prozen(*pojistka, mic, pocitac, std::min(n, kPojistkaVzorku)); }).join();
    vysledekPojistky = pojistka->dokonci(ven / "zive" / "pojistka.m4a").get().has_value();
    duvodPojistky = pojistka->vypnutoDuvod();
  }
  zprava.over(!vysledekPojistky && duvodPojistky && duvodPojistky->starts_with("blok 1 se čistil ") &&
                  !fs::exists(ven / "zive" / "pojistka.m4a", ec),
              "pojistka: pomalý blok vypne čištění do konce hovoru (" + duvodPojistky.value_or("-") +
                  "), po hovoru postaru");

  fs::remove(vstupMic, ec);
  fs::remove(vstupSys, ec);
  // The report file holds every line printed but the summary.
  zapisZpravu(zprava.radky());
  vypis(souhrn(zprava.chyb()));
  return stavUkonceni(zprava.chyb());
}

}  // namespace tyrka::samotest
