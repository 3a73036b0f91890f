#include "library/KnihovnaData.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <system_error>
#include <utility>

#include "base/BocniSoubory.h"
#include "base/Cas.h"
#include "base/Koren.h"
#include "base/Sluzba.h"
#include "base/TextSouboru.h"
#include "platform/media/InfoMedia.h"
#include "platform/sys/SdilenyJson.h"

namespace tyrka {

namespace {

namespace fs = std::filesystem;
using Cesta = fs::path;
using Datum = Nahravka::Datum;

// A meeting folder without metadata counts as being recorded this long after its start; older ones are left
// out (a recording that never finished).
constexpr std::chrono::seconds kBezMetadat{6 * 3600};
// A movie without its finished marker counts as being written while it changed this recently.
constexpr std::chrono::seconds kPsaniFilmu{60};

struct Polozka {
  std::string jmeno;
  fs::directory_entry zaznam;
};

// The entries of a folder sorted by name, hidden ones included; an unreadable folder is empty.
std::vector<Polozka> vypis(const Cesta& slozka) {
  std::vector<Polozka> v;
  std::error_code ec;
  fs::directory_iterator it(slozka, ec);
  if (ec) return v;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    v.push_back({it->path().filename().string(), *it});
  }
  std::sort(v.begin(), v.end(), [](const Polozka& a, const Polozka& b) { return a.jmeno < b.jmeno; });
  return v;
}

bool existuje(const Cesta& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0;
}

std::optional<Cesta> existujici(const Cesta& p) {
  if (existuje(p)) return p;
  return std::nullopt;
}

// A whole number: an integer, or a floating value without a fractional part that fits 64 bits.
std::optional<std::int64_t> celeCislo(const nlohmann::json& m, const char* klic) {
  const auto it = m.find(klic);
  if (it == m.end()) return std::nullopt;
  if (it->is_number_integer()) {
    if (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
      return std::nullopt;
    return it->get<std::int64_t>();
  }
  if (it->is_number_float()) {
    const double d = it->get<double>();
    if (std::isfinite(d) && d == std::trunc(d) && d >= -9.2e18 && d <= 9.2e18) return static_cast<std::int64_t>(d);
  }
  return std::nullopt;
}

bool jeText(const nlohmann::json& m, const char* klic, std::string_view hodnota) {
  const auto it = m.find(klic);
  return it != m.end() && it->is_string() && it->get_ref<const std::string&>() == hodnota;
}

Datum naSekundy(std::chrono::system_clock::time_point t) { return std::chrono::floor<std::chrono::seconds>(t); }

std::optional<Datum> datumZNazvu(const std::string& nazev) {
  if (auto t = casZNazvu(nazev)) return naSekundy(*t);
  return std::nullopt;
}

// The transcript file a side file names: an absolute path of a regular ".md" file (so a rename rewrites a
// Markdown heading and the web page reads a text, never some other file the side file points at).
std::optional<Cesta> prepisZeSouboru(const Cesta& odkaz) {
  const auto text = prectiOrezanyText(odkaz);
  if (!text) return std::nullopt;
  const Cesta soubor(*text);
  if (!soubor.is_absolute() || soubor.extension() != ".md") return std::nullopt;
  std::error_code ec;
  if (!fs::is_regular_file(soubor, ec)) return std::nullopt;
  return soubor;
}

// The date a cleaning rule compares with; the distant past (which the wall clock type cannot hold) as 1970.
std::chrono::system_clock::time_point proPravidlo(Datum d) {
  if (d < Datum{}) return std::chrono::system_clock::time_point{};
  return std::chrono::system_clock::time_point{d};
}

std::optional<QUrl> adresaFilmu(const std::string& odkaz) {
  QUrl url(QString::fromStdString(odkaz + ".mp4"), QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
  const QString schema = url.scheme().toLower();
  if (schema != "https" && schema != "http") return std::nullopt;
  return url;
}

}  // namespace

KnihovnaData::KnihovnaData(Sousede sousede, QObject* rodic)
    : QObject(rodic), sousede_(std::move(sousede)), prihlaseno_(tokenTyrky().has_value()), slozka_(vychozi()) {
  sys::Sbernice& sbernice = sousede_.sbernice ? *sousede_.sbernice : sys::Sbernice::sdilena();
  // Delivered on the main thread; unsubscribed when the holder goes, so a late notice finds nothing.
  prihlaseni_ = sbernice.prihlas(std::string(zmenaPrihlaseni), [this](const nlohmann::json&) {
    prihlaseno_ = tokenTyrky().has_value();
    nacti();
  });
}

KnihovnaData::KnihovnaData(QObject* rodic) : KnihovnaData(Sousede{}, rodic) {}

KnihovnaData::~KnihovnaData() = default;

const KnihovnaData::Cesta& KnihovnaData::vychozi() {
  static const Cesta k = koren();
  return k;
}

std::chrono::system_clock::time_point KnihovnaData::ted() const {
  return sousede_.hodiny ? sousede_.hodiny() : std::chrono::system_clock::now();
}

void KnihovnaData::nastavVybrat(std::optional<Cesta> vybrat) {
  vybrat_ = std::move(vybrat);
  emit vybratZmeneno();
  emit zmeneno();
}

void KnihovnaData::nacti(const std::optional<Cesta>& jina) {
  if (nahledOdhlaseno_)
    prihlaseno_ = false;
  else if (jina)
    prihlaseno_ = true;
  else if (slozka_ == vychozi())
    prihlaseno_ = tokenTyrky().has_value();
  else
    prihlaseno_ = true;
  nahravky_ = skenuj(jina ? *jina : slozka_);
  emit zmeneno();
}

std::optional<std::int64_t> KnihovnaData::delkaFilmu(const Cesta& film, const Cesta& koren,
                                                      std::map<Cesta, Delka>& pouzite) const {
  struct stat st {};
  if (::stat(film.c_str(), &st) != 0) return std::nullopt;
  const std::int64_t zmena = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  const auto velikost = static_cast<std::uintmax_t>(st.st_size);
  {
    std::lock_guard zamek(delkyZamek_);
    const auto k = delky_.find(koren);
    if (k != delky_.end()) {
      const auto d = k->second.find(film);
      if (d != k->second.end() && d->second.velikost == velikost && d->second.zmena_ns == zmena) {
        pouzite[film] = d->second;
        return d->second.sekund;
      }
    }
  }
  // New or changed: ask the media layer (opens the file; no lock held meanwhile).
  const std::optional<double> s = sousede_.delkaFilmu ? sousede_.delkaFilmu(film) : media::delkaSouboru(film);
  Delka d{velikost, zmena, std::nullopt};
  if (s && std::isfinite(*s) && std::fabs(*s) < 9.2e18) d.sekund = static_cast<std::int64_t>(std::trunc(*s));
  pouzite[film] = d;
  return d.sekund;
}

std::vector<Nahravka> KnihovnaData::skenuj(const Cesta& koren) const {
  const auto tedCas = ted();
  std::vector<Nahravka> v;

  for (const auto& p : vypis(koren / "schuzky")) {
    std::error_code ec;
    if (!p.zaznam.is_directory(ec)) continue;
    const Cesta slozka = p.zaznam.path();
    Nahravka n;
    n.id = slozka;
    n.druh = Nahravka::Druh::schuzka;
    const std::optional<nlohmann::json> meta = sys::SdilenyJson::precti(slozka / "metadata.json");

    std::optional<Datum> datum;
    if (meta) {
      if (const auto it = meta->find("created_at"); it != meta->end() && it->is_string())
        if (auto t = casZIso(it->get_ref<const std::string&>())) datum = naSekundy(*t);
    }
    if (!datum) datum = datumZNazvu(p.jmeno);
    n.datum = datum.value_or(Nahravka::kDalekaMinulost);
    if (!meta && (!datum || naSekundy(tedCas) - *datum > kBezMetadat)) continue;

    std::optional<Cesta> audio;
    for (const char* jmeno : {"smichano.m4a", "mic.m4a", "system.m4a"}) {
      if ((audio = existujici(slozka / jmeno))) break;
    }
    if (audio) n.audio = QUrl::fromLocalFile(QString::fromStdString(audio->string()));
    n.vaultSoubor = prepisZeSouboru(slozka / "hovory-soubor.txt");
    if (meta) n.delka = celeCislo(*meta, "duration_seconds");
    n.bezReci = existuje(slozka / "bez-reci");
    if (meta) {
      const auto s = meta->find("soukroma");
      n.soukroma = s != meta->end() && s->is_boolean() && s->get<bool>() && !jeText(*meta, "server", "odeslano");
    }
    n.rozpracovana = !meta;
    n.uklizeno = !audio && meta && meta->contains("zvuk_uklizen");
    if (meta) n.uklizenoPoDnech = celeCislo(*meta, "zvuk_uklizen_po_dnech");
    if (!n.vaultSoubor) n.zivyPrepis = existujici(slozka / "prepis-zivy.md");
    if (audio && audio->filename() == "smichano.m4a" && sousede_.stavSchuzky)
      n.cisteni = sousede_.stavSchuzky(slozka, meta, proPravidlo(n.datum));
    v.push_back(std::move(n));
  }

  const auto videa = vypis(koren / "videa");
  std::map<Cesta, Delka> pouzite;
  for (const auto& p : videa) {
    const Cesta film = p.zaznam.path();
    if (film.extension() != ".mov" || p.jmeno.starts_with('.') || p.jmeno.find(".cast") != std::string::npos)
      continue;
    Nahravka n;
    n.id = film;
    n.druh = Nahravka::Druh::video;
    n.datum = datumZNazvu(film.stem().string()).value_or(Nahravka::kDalekaMinulost);
    n.delka = delkaFilmu(film, koren, pouzite);
    n.vaultSoubor = prepisZeSouboru(bocniSoubor(film, "hovory"));
    n.rozpracovana = false;
    if (!existuje(bocniSoubor(film, "hotovo"))) {
      struct stat st {};
      if (::stat(film.c_str(), &st) == 0) {
        const auto zmena = std::chrono::system_clock::time_point{std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds{st.st_mtim.tv_sec} + std::chrono::nanoseconds{st.st_mtim.tv_nsec})};
        n.rozpracovana = tedCas - zmena < kPsaniFilmu;
      }
    }
    n.audio = QUrl::fromLocalFile(QString::fromStdString(film.string()));
    n.bezReci = existuje(bocniSoubor(film, "bez-reci"));
    n.zvuk = hotovyZvukVidea(film);
    if (!n.vaultSoubor) n.zivyPrepis = existujici(bocniSoubor(film, "prepis-zivy.md"));
    if (!n.rozpracovana && sousede_.stavVidea) n.cisteni = sousede_.stavVidea(film);
    v.push_back(std::move(n));
  }
  {
    std::lock_guard zamek(delkyZamek_);
    delky_[koren] = std::move(pouzite);
  }

  // Videos whose movie is gone but whose share link remains.
  for (const auto& p : videa) {
    const Cesta odkaz = p.zaznam.path();
    if (odkaz.extension() != ".odkaz") continue;
    Cesta film = odkaz;
    film.replace_extension();
    if (film.extension() != ".mov") continue;
    if (existuje(film)) continue;
    const auto adresa = prectiOrezanyText(odkaz);
    if (!adresa) continue;
    Nahravka n;
    n.id = film;
    n.druh = Nahravka::Druh::video;
    n.datum = datumZNazvu(film.stem().string()).value_or(Nahravka::kDalekaMinulost);
    n.audio = adresaFilmu(*adresa);
    n.vaultSoubor = prepisZeSouboru(bocniSoubor(film, "hovory"));
    n.bezReci = existuje(bocniSoubor(film, "bez-reci"));
    n.uklizeno = true;
    v.push_back(std::move(n));
  }

  std::stable_sort(v.begin(), v.end(), [](const Nahravka& a, const Nahravka& b) { return a.datum > b.datum; });
  return v;
}

}  // namespace tyrka
