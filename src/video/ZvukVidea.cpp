#include "video/ZvukVidea.h"
#include "base/BocniSoubory.h"
#include "base/ZapisSouctu.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include "platform/media/CteckaZvuku.h"
#include "platform/media/InfoMedia.h"
#include "platform/media/ZapisZvuku.h"
#include "platform/sys/AtomickyZapis.h"
#include "platform/sys/DocasnaSlozka.h"
#include "platform/sys/Log.h"
#include "platform/sys/Vlakna.h"
#include "platform/sys/Xattr.h"
#include "platform/media/PrevodZvuku.h"
#include "base/VyrovnaniMikrofonu.h"

namespace tyrka {

namespace {

namespace fs = std::filesystem;

constexpr int kRate = PrevodZvuku::cil.frekvence_hz;
constexpr int64_t kBlok = 48000;
constexpr float kBezSignalu = -91.0f;

std::optional<struct timespec> casZmeny(const fs::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return std::nullopt;
  return st.st_mtim;
}

// Where the mark lives when the file system refuses user attributes.
fs::path souborZnacky(const fs::path& vedlejsi) {
  return vedlejsi.parent_path() / ("." + vedlejsi.filename().string() + ".cisteni");
}


ZvukVidea::Atributy& atributy() {
  static auto* a = new ZvukVidea::Atributy;
  return *a;
}

void nastavAtribut(const fs::path& soubor, std::string_view jmeno, std::string_view hodnota) {
  if (const auto& f = atributy().nastav) return f(soubor, jmeno, hodnota);
  sys::Xattr::nastav(soubor, jmeno, hodnota);
}

std::optional<std::string> prectiAtribut(const fs::path& soubor, std::string_view jmeno) {
  if (const auto& f = atributy().precti) return f(soubor, jmeno);
  return sys::Xattr::precti(soubor, jmeno);
}

std::string formatuj(const char* format, double v) {
  char text[64];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

// Reads exactly the next `n` frames of one input (fewer only at its end).
class Vstup final {
 public:
  Vstup(const fs::path& soubor, int frekvence) {
    media::VolbyCteniZvuku v;
    v.stopa = 0;
    v.frekvence_hz = frekvence;
    v.kanaly = 0;
    v.kus_snimku = kBlok;
    ctecka_ = std::make_unique<media::CteckaZvuku>(soubor, v);
  }
  int kanaly() const { return ctecka_->kanaly(); }
  int frekvence() const { return ctecka_->frekvence_hz(); }

  // Adds the first channel of the next frames onto `mix`; returns the frames added. Throws on a read error.
  int64_t pricti(float* mix, int64_t n) {
    const int c = std::max(1, ctecka_->kanaly());
    int64_t hotovo = 0;
    while (hotovo < n) {
      if (pozice_ >= snimku_) {
        if (konec_) break;
        auto kus = ctecka_->dalsi();
        if (!kus) {
          konec_ = true;
          break;
        }
        zasoba_ = std::move(kus->vzorky);
        snimku_ = kus->snimku;
        pozice_ = 0;
        continue;
      }
      const int64_t k = std::min(n - hotovo, snimku_ - pozice_);
      for (int64_t i = 0; i < k; ++i) mix[hotovo + i] += zasoba_[static_cast<size_t>((pozice_ + i) * c)];
      pozice_ += k;
      hotovo += k;
    }
    return hotovo;
  }

 private:
  std::unique_ptr<media::CteckaZvuku> ctecka_;
  std::vector<float> zasoba_;
  int64_t snimku_ = 0;
  int64_t pozice_ = 0;
  bool konec_ = false;
};

}  // namespace

std::string ZvukVidea::Vysledek::popis() const {
  std::string text = "stopy ";
  for (size_t i = 0; i < stopy.size(); ++i) text += (i ? " / " : "") + formatuj("%.1f", stopy[i]);
  text += " dB, výsledek " + formatuj("%.1f", vysledek) + " dB, zesíleno ";
  for (size_t i = 0; i < zesileno.size(); ++i) text += (i ? " / " : "") + formatuj("%+.0f", zesileno[i]);
  return text + " dB";
}

fs::path ZvukVidea::soubor(const fs::path& film) { return zvukVidea(film); }

std::optional<fs::path> ZvukVidea::hotovy(const fs::path& film) { return hotovyZvukVidea(film); }

ZvukVidea::Priprava::Priprava(Cisteni zaradCisteni, sys::Vlakna& ulohy)
    : zarad_(std::move(zaradCisteni)), ulohy_(ulohy) {}

ZvukVidea::Priprava::~Priprava() = default;

bool ZvukVidea::Priprava::rozpracovano(const fs::path& film) const {
  std::lock_guard lock(zamek_);
  return cesty_.count(film.string()) > 0;
}

void ZvukVidea::Priprava::zaradKCisteni(const fs::path& film, bool prednost) const {
  if (zarad_) {
    zarad_(film, prednost);
  } else {
    zapisDoLogu("video " + film.filename().string() + ": fronta čištění není zapojená");
  }
}

void ZvukVidea::Priprava::priprav(const fs::path& film) {
  std::error_code chyba;
  if (film.empty() || !fs::is_regular_file(film, chyba)) return;

  if (hotovy(film)) {
    if (!vycisteny(film)) zaradKCisteni(film, false);
    return;
  }

  // A movie may still be growing: only a finished marker or 120 quiet seconds make it complete.
  const fs::path znacka(film.string() + ".hotovo");
  bool hotovyFilm = fs::exists(znacka, chyba);
  if (!hotovyFilm) {
    const auto cas = casZmeny(film);
    const auto ted = std::chrono::system_clock::now().time_since_epoch();
    const auto zmena = cas ? std::chrono::seconds(cas->tv_sec) : std::chrono::seconds(0);
    hotovyFilm = ted - zmena > std::chrono::seconds(120);
  }
  if (!hotovyFilm) return;

  {
    std::lock_guard lock(zamek_);
    if (!cesty_.insert(film.string()).second) return;  // a making for this movie runs
  }

  const bool spusteno = ulohy_.spust("zvuk videa", [this, film](std::stop_token) {
    // Background work: below the recording and the user interface.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
    const auto zacatek = std::chrono::steady_clock::now();
    const std::optional<Vysledek> vysledek = vytvor(film);
    if (!vysledek && sys::aktualniZastaveni().stop_requested()) {
      // Neither made nor failed: the earlier side file (if any) stays, and the next launch's catch-up, which
      // finds no current side file, makes it again.
      zapisDoLogu("video " + film.filename().string() + ": vyrovnaný zvuk přerušen ukončením aplikace, udělá se po dalším spuštění");
    } else if (vysledek) {
      const auto sekund =
          std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - zacatek).count();
      zapisDoLogu("video " + film.filename().string() + ": vyrovnaný zvuk pro Knihovnu za " + std::to_string(sekund) +
                  " s (" + vysledek->popis() + ")");
      zaradKCisteni(film, true);
    } else {
      zapisDoLogu("video " + film.filename().string() + ": vyrovnaný zvuk se nepovedl, Knihovna hraje původní");
    }
    std::lock_guard lock(zamek_);
    cesty_.erase(film.string());
  });
  if (!spusteno) {
    std::lock_guard lock(zamek_);
    cesty_.erase(film.string());
  }
}

std::optional<ZvukVidea::Vysledek> ZvukVidea::vytvor(const fs::path& film) {
  fs::path prac;
  try {
    prac = sys::novaDocasnaSlozka("zrm-zvuk-videa-");
  } catch (const std::exception&) {
    return std::nullopt;
  }

  std::optional<Vysledek> vysledek;
  try {
    const media::InfoSouboru info = media::zjistiInfo(film);
    const size_t pocet = info.zvukoveStopy().size();
    // The program ends: each step stops within a block and the making with it; the old side file stays
    // and the next launch makes it again.
    const auto stop = sys::aktualniZastaveni();
    const auto konciPriZastaveni = [&] {
      if (stop.stop_requested()) throw std::runtime_error("ukončeno");
    };
    Vysledek v;
    std::vector<fs::path> smes;
    for (size_t n = 0; n < pocet; ++n) {
      konciPriZastaveni();
      const fs::path stopa = prac / ("stopa" + std::to_string(n) + ".caf");
      const bool vytazeno = vytahni(film, static_cast<int>(n), stopa);
      konciPriZastaveni();
      if (!vytazeno) continue;  // left out entirely
      v.stopy.push_back(hlasitost(stopa));
      konciPriZastaveni();
      const fs::path vyrovnana = prac / ("stopa" + std::to_string(n) + "-vyrovnana.caf");
      const auto g = VyrovnaniMikrofonu::zapis(stopa, vyrovnana);
      konciPriZastaveni();
      if (g) {
        smes.push_back(vyrovnana);
        v.zesileno.push_back(*g);
      } else {
        smes.push_back(stopa);
        v.zesileno.push_back(0.0f);
      }
    }
    if (!smes.empty()) {
      const fs::path vedlejsi = soubor(film);
      const fs::path docasny = vedlejsi.parent_path() / ("." + vedlejsi.filename().string() + ".tmp.m4a");
      std::error_code chyba;
      fs::remove(docasny, chyba);
      if (smichej(smes, docasny)) {
        // Measured before it replaces the old side file, so a stop while measuring leaves that one.
        v.vysledek = hlasitost(docasny);
        // rename(2) over the old side file: it is replaced only by a complete new one, never deleted first.
        bool nahrazeno = false;
        if (!stop.stop_requested()) {
          fs::rename(docasny, vedlejsi, chyba);
          nahrazeno = !chyba;
        }
        if (nahrazeno) {
          // A new side file carries no mark, so the video is cleaned again.
          fs::remove(souborZnacky(vedlejsi), chyba);
          vysledek = std::move(v);
        }
      }
      if (!vysledek) fs::remove(docasny, chyba);
    }
  } catch (const std::exception&) {
    vysledek.reset();
  }
  std::error_code chyba;
  fs::remove_all(prac, chyba);
  return vysledek;
}

void ZvukVidea::nahradAtributy(Atributy a) { atributy() = std::move(a); }

void ZvukVidea::oznacCisteni(const fs::path& film, std::string_view hodnota) {
  const fs::path vedlejsi = soubor(film);
  const std::string_view text = hodnota.substr(0, std::min(hodnota.size(), hodnota.find('\0')));
  try {
    nastavAtribut(vedlejsi, kAtributCisteni, text);
  } catch (const sys::XattrNepodporovano&) {
    std::error_code chyba;
    if (!fs::exists(vedlejsi, chyba)) return;
    try {
      sys::zapisAtomicky(souborZnacky(vedlejsi), text);
    } catch (const std::exception& e) {
      zapisDoLogu("video " + film.filename().string() + ": značku čištění nejde uložit (" + e.what() + ")");
    }
  } catch (const std::exception&) {
    // No side file (or it cannot be reached): stays unmarked.
  }
}

namespace {
// The raw mark: the attribute, or the side mark where the file system refuses attributes.
std::optional<std::string> surovaZnacka(const fs::path& vedlejsi) {
  try {
    return prectiAtribut(vedlejsi, ZvukVidea::kAtributCisteni);
  } catch (const sys::XattrNepodporovano&) {
    std::error_code chyba;
    if (!fs::exists(vedlejsi, chyba)) return std::nullopt;
    std::ifstream f(souborZnacky(vedlejsi), std::ios::binary);
    if (!f) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(f), {});
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Invalid UTF-8 sequences become U+FFFD.
std::string platneUtf8(std::string_view s) {
  std::string out;
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t delka = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    bool ok = delka > 0 && i + delka <= s.size();
    for (size_t k = 1; ok && k < delka; ++k) ok = (static_cast<unsigned char>(s[i + k]) >> 6) == 0x2;
    if (ok) {
      out.append(s.substr(i, delka));
      i += delka;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}
}  // namespace

std::optional<std::string> ZvukVidea::hodnotaCisteni(const fs::path& film) {
  const auto surova = surovaZnacka(soubor(film));
  if (!surova || surova->empty() || surova->size() > 15) return std::nullopt;
  const std::string_view text(surova->data(), std::min(surova->size(), surova->find('\0')));
  return platneUtf8(text);
}

bool ZvukVidea::vycisteny(const fs::path& film) {
  const auto surova = surovaZnacka(soubor(film));
  return surova && !surova->empty();
}

bool ZvukVidea::vytahni(const fs::path& film, int stopa, const fs::path& cil) {
  try {
    media::VolbyCteniZvuku v;
    v.stopa = stopa;
    v.frekvence_hz = kRate;
    v.kanaly = 1;
    v.kus_snimku = kBlok;
    media::CteckaZvuku ctecka(film, v);
    media::VolbyZapisuZvuku volby;
    volby.frekvence_hz = kRate;
    volby.kanaly = 1;
    // Written under a temporary name and renamed into place by dokonci(): never half a track at `cil`.
    media::ZapisZvuku zapis(cil, volby);
    int64_t zapsano = 0;
    const auto stop = sys::aktualniZastaveni();
    while (auto kus = ctecka.dalsi()) {
      if (stop.stop_requested()) return false;
      if (kus->snimku <= 0) continue;
      if (std::isfinite(kus->cas_s)) {
        const int64_t pozice = std::llround(kus->cas_s * kRate);
        if (pozice - zapsano > kRate / 100) {  // more than 10 ms missing: silence keeps the timing
          for (int64_t chybi = pozice - zapsano; chybi > 0;) {
            const int64_t k = std::min(chybi, kBlok);
            zapis.zapisTicho(k);
            chybi -= k;
            zapsano += k;
          }
        }
      }
      zapis.zapis(std::span<const float>(kus->vzorky.data(), static_cast<size_t>(kus->snimku)));
      zapsano += kus->snimku;
    }
    if (zapsano <= 0) return false;
    zapis.dokonci();
    return true;
  } catch (const std::exception&) {
    return false;  // a read error is an error, even after samples were written
  }
}

float ZvukVidea::hlasitost(const fs::path& soubor) {
  try {
    media::VolbyCteniZvuku v;
    v.stopa = 0;
    v.frekvence_hz = 0;
    v.kanaly = 0;
    v.kus_snimku = kBlok;
    media::CteckaZvuku ctecka(soubor, v);
    const int c = std::max(1, ctecka.kanaly());
    double soucet = 0.0;
    int64_t pocet = 0;
    const auto stop = sys::aktualniZastaveni();
    while (auto kus = ctecka.dalsi()) {
      if (stop.stop_requested()) return kBezSignalu;
      const float* x = kus->vzorky.data();
      for (int64_t i = 0; i < kus->snimku; ++i) {
        float m = 0.0f;
        for (int k = 0; k < c; ++k) m += x[i * c + k];
        if (c > 1) m *= 1.0f / static_cast<float>(c);
        soucet += static_cast<double>(m * m);
      }
      pocet += kus->snimku;
    }
    if (pocet == 0 || soucet == 0.0) return kBezSignalu;
    return static_cast<float>(10.0 * std::log10(soucet / static_cast<double>(pocet)));
  } catch (const std::exception&) {
    return kBezSignalu;
  }
}

bool ZvukVidea::smichej(const std::vector<fs::path>& vstupy, const fs::path& cil) {
  if (vstupy.empty()) return false;
  try {
    std::vector<std::unique_ptr<Vstup>> otevrene;
    otevrene.push_back(std::make_unique<Vstup>(vstupy.front(), 0));
    if (otevrene.front()->kanaly() != 1) return false;
    const int frekvence = otevrene.front()->frekvence();
    // Later inputs are read at the first one's rate, so a stray rate never shifts the sum.
    for (size_t i = 1; i < vstupy.size(); ++i) otevrene.push_back(std::make_unique<Vstup>(vstupy[i], frekvence));

    zapisSoucet(otevrene, cil, frekvence, 96000, kBlok, sys::aktualniZastaveni());
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace tyrka
