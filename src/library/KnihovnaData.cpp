#include "library/KnihovnaData.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <string>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/BocniSoubory.h"
#include "base/Cas.h"
#include "base/Koren.h"
#include "base/Sluzba.h"
#include "base/TextSouboru.h"
#include "platform/media/InfoMedia.h"
#include "platform/sys/AtomickyZapis.h"
#include "platform/sys/HlavniVlakno.h"

namespace tyrka {

namespace {

namespace fs = std::filesystem;
using Cesta = fs::path;
using Datum = Nahravka::Datum;
using Hodiny = std::chrono::system_clock;

// A meeting folder without metadata counts as being recorded this long after its start; older ones are left
// out (a recording that never finished).
constexpr std::chrono::seconds kBezMetadat{6 * 3600};
// A movie without its finished marker counts as being written while it changed this recently.
constexpr std::chrono::seconds kPsaniFilmu{60};

// A folder opened once: its entries are listed from it and its files looked up by name in it, so a scan of a
// thousand recordings does not walk the whole path again for every side file.
class Slozka {
 public:
  explicit Slozka(const Cesta& cesta) : fd_(::open(cesta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
  ~Slozka() {
    if (fd_ >= 0) ::close(fd_);
  }
  Slozka(const Slozka&) = delete;
  Slozka& operator=(const Slozka&) = delete;

  // The names of its entries, hidden ones included, sorted; with each whether it is (or leads to) a folder.
  // An unreadable folder is empty.
  std::vector<std::pair<std::string, bool>> vypis() const {
    std::vector<std::pair<std::string, bool>> v;
    if (fd_ < 0) return v;
    const int kopie = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (kopie < 0) return v;
    DIR* d = ::fdopendir(kopie);
    if (!d) {
      ::close(kopie);
      return v;
    }
    while (const dirent* e = ::readdir(d)) {
      const std::string_view jmeno = e->d_name;
      if (jmeno == "." || jmeno == "..") continue;
      bool slozka = e->d_type == DT_DIR;
      if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
        struct stat st {};
        slozka = ::fstatat(fd_, e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
      }
      v.emplace_back(std::string(jmeno), slozka);
    }
    ::closedir(d);
    std::sort(v.begin(), v.end());
    return v;
  }

  // The attributes of an entry (links followed); false when there is none.
  bool atributy(const std::string& jmeno, struct stat& st) const {
    return fd_ >= 0 && ::fstatat(fd_, jmeno.c_str(), &st, 0) == 0;
  }

  // Something of that name is there (links followed).
  bool existuje(const std::string& jmeno) const {
    return fd_ >= 0 && ::faccessat(fd_, jmeno.c_str(), F_OK, 0) == 0;
  }

  // A JSON object file ("metadata.json"), read once whole; nothing unless the text is a JSON object. Only its top
  // level is kept: a nested object or array stays, empty (what the list reads lies at the top).
  std::optional<nlohmann::json> objekt(const std::string& jmeno) const {
    const auto cely = text(jmeno);
    if (!cely) return std::nullopt;
    const nlohmann::json::parser_callback_t jenVrchni = [](int hloubka, nlohmann::json::parse_event_t,
                                                           nlohmann::json&) { return hloubka < 2; };
    auto j = nlohmann::json::parse(*cely, jenVrchni, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    return j;
  }

  std::optional<std::string> text(const std::string& jmeno) const {
    if (fd_ < 0) return std::nullopt;
    return prectiText(fd_, jmeno);
  }

 private:
  int fd_;
};

// The names of a listing, for lookups (views into the listing, which must outlive it).
std::unordered_set<std::string_view> jmenaVypisu(const std::vector<std::pair<std::string, bool>>& vypis) {
  std::unordered_set<std::string_view> jmena;
  jmena.reserve(vypis.size());
  for (const auto& [jmeno, slozka] : vypis) jmena.insert(jmeno);
  return jmena;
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

bool stejnyCas(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

Datum naSekundy(std::chrono::system_clock::time_point t) { return std::chrono::floor<std::chrono::seconds>(t); }

std::optional<Datum> datumZNazvu(const std::string& nazev) {
  if (auto t = casZNazvu(nazev)) return naSekundy(*t);
  return std::nullopt;
}

// The transcript file a side file's text names: an absolute path of a regular ".md" file (so a rename rewrites
// a Markdown heading and the web page reads a text, never some other file the side file points at).
std::optional<Cesta> prepisZTextu(const std::optional<std::string>& obsah) {
  if (!obsah) return std::nullopt;
  const std::string text = orizni(*obsah);
  if (text.empty()) return std::nullopt;
  const Cesta soubor(text);
  if (!soubor.is_absolute() || soubor.extension() != ".md") return std::nullopt;
  std::error_code ec;
  if (!fs::is_regular_file(soubor, ec)) return std::nullopt;
  return soubor;
}

std::optional<Cesta> prepisZeSouboru(const Slozka& slozka, const std::string& odkaz) {
  return prepisZTextu(slozka.text(odkaz));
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

KnihovnaData::Cesta KnihovnaData::vychozi() { return koren(); }

std::chrono::system_clock::time_point KnihovnaData::ted() const {
  return sousede_.hodiny ? sousede_.hodiny() : std::chrono::system_clock::now();
}

void KnihovnaData::nastavVybrat(std::optional<Cesta> vybrat) {
  vybrat_ = std::move(vybrat);
  emit vybratZmeneno();
  emit zmeneno();
}

void KnihovnaData::nastavPrihlaseno(bool jina) {
  if (nahledOdhlaseno_)
    prihlaseno_ = false;
  else if (jina)
    prihlaseno_ = true;
  else if (slozka_ == vychozi())
    prihlaseno_ = tokenTyrky().has_value();
  else
    prihlaseno_ = true;
}

void KnihovnaData::nacti(const std::optional<Cesta>& jina) {
  ++generace_;
  nastavPrihlaseno(jina.has_value());
  nahravky_ = skenuj(jina ? *jina : slozka_);
  emit zmeneno();
}

void KnihovnaData::nactiNaPozadi() {
  const std::uint64_t generace = ++generace_;
  nastavPrihlaseno(false);
  {
    std::lock_guard zamek(pozadiZamek_);
    pozadiZadano_ = std::make_pair(slozka_, generace);
  }
  if (!pozadi_.joinable())
    pozadi_ = std::jthread([this](std::stop_token stop) { pracujNaPozadi(stop); });
  else
    pozadiPodminka_.notify_one();
}

void KnihovnaData::pracujNaPozadi(std::stop_token stop) {
  for (;;) {
    std::pair<Cesta, std::uint64_t> zadani;
    {
      std::unique_lock zamek(pozadiZamek_);
      if (!pozadiPodminka_.wait(zamek, stop, [this] { return pozadiZadano_.has_value(); })) return;
      zadani = std::move(*pozadiZadano_);
      pozadiZadano_.reset();
    }
    auto v = skenuj(zadani.first);
    if (stop.stop_requested()) return;
    // Published on the main thread; a holder gone meanwhile (its destructor runs there) is not called.
    sys::naHlavnimVlakneDokud(zije_, [this, v = std::move(v), generace = zadani.second]() mutable {
      if (generace != generace_) return;  // a later request publishes its own
      nahravky_ = std::move(v);
      emit zmeneno();
    });
  }
}

std::unordered_map<std::string, KnihovnaData::Delka> KnihovnaData::vezmiDelky(const Cesta& koren) const {
  std::unordered_map<std::string, Delka> zname;
  bool zDisku = false;
  {
    std::lock_guard zamek(pametZamek_);
    if (const auto k = delky_.find(koren); k != delky_.end()) {
      zname = std::move(k->second);
      delky_.erase(k);
    }
    zDisku = zname.empty() && !delkyZDisku_[koren];
    delkyZDisku_[koren] = true;
  }
  if (!zDisku || !sousede_.souborDelek) return zname;
  // {"koren": "<root>", "filmy": {"<name>": [size, modification ns, seconds or null], …}}: another root's or a
  // damaged file is as none.
  const auto soubor = sousede_.souborDelek();
  if (!soubor) return zname;
  const auto text = prectiText(*soubor);
  if (!text) return zname;
  const auto j = nlohmann::json::parse(*text, nullptr, false);
  if (j.is_discarded() || !j.is_object() || j.value("koren", std::string()) != koren.string()) return zname;
  const auto filmy = j.find("filmy");
  if (filmy == j.end() || !filmy->is_object()) return zname;
  for (const auto& [jmeno, d] : filmy->items()) {
    if (!d.is_array() || d.size() != 3 || !d[0].is_number_unsigned() || !d[1].is_number_integer()) continue;
    Delka delka{d[0].get<std::uintmax_t>(), d[1].get<std::int64_t>(), std::nullopt};
    if (d[2].is_number_integer()) delka.sekund = d[2].get<std::int64_t>();
    zname.emplace(jmeno, delka);
  }
  return zname;
}

void KnihovnaData::ulozDelky(const Cesta& koren, const std::unordered_map<std::string, Delka>& delky) const {
  if (!sousede_.souborDelek) return;
  try {
    const auto soubor = sousede_.souborDelek();
    if (!soubor) return;
    nlohmann::json filmy = nlohmann::json::object();
    for (const auto& [jmeno, d] : delky)
      filmy[jmeno] = {d.velikost, d.zmena_ns, d.sekund ? nlohmann::json(*d.sekund) : nlohmann::json()};
    sys::zapisAtomicky(*soubor, nlohmann::json{{"koren", koren.string()}, {"filmy", std::move(filmy)}}.dump());
  } catch (const std::exception&) {
    // Not kept: the next start reads the movies again.
  }
}

std::optional<std::int64_t> KnihovnaData::delkaFilmu(const Cesta& film, const struct stat& st,
                                                      const std::unordered_map<std::string, Delka>& zname,
                                                      std::unordered_map<std::string, Delka>& pouzite) const {
  const std::int64_t zmena = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  const auto velikost = static_cast<std::uintmax_t>(st.st_size);
  std::string klic = film.filename().string();
  const auto d = zname.find(klic);
  if (d != zname.end() && d->second.velikost == velikost && d->second.zmena_ns == zmena) {
    pouzite.emplace(std::move(klic), d->second);
    return d->second.sekund;
  }
  // New or changed: ask the media layer (opens the file).
  const std::optional<double> s = sousede_.delkaFilmu ? sousede_.delkaFilmu(film) : media::delkaSouboru(film);
  Delka nova{velikost, zmena, std::nullopt};
  if (s && std::isfinite(*s) && std::fabs(*s) < 9.2e18) nova.sekund = static_cast<std::int64_t>(std::trunc(*s));
  pouzite.emplace(std::move(klic), nova);
  return nova.sekund;
}

std::vector<Nahravka> KnihovnaData::skenuj(const Cesta& koren) const {
  const auto tedCas = ted();
  std::vector<Nahravka> v;
  v.reserve(1024);

  const Slozka schuzky(koren / "schuzky");
  const std::string cestaSchuzek = (koren / "schuzky").string() + "/";
  // What the last scan found in each meeting folder, taken out for this one.
  std::unordered_map<std::string, ObsahSchuzky> znameSlozky, pouziteSlozky;
  {
    std::lock_guard zamek(pametZamek_);
    if (const auto k = slozky_.find(koren); k != slozky_.end()) {
      znameSlozky = std::move(k->second);
      slozky_.erase(k);
    }
  }
  // A folder changed within this margin may change again without its time moving (file systems keep time in
  // ticks): what it holds is read afresh.
  const auto jisteStarsi = Hodiny::now() - std::chrono::seconds(2);
  std::string soubor;  // "<name>/<file>", looked up from the open "schuzky"
  std::unordered_map<std::string, Metadata> znamaMeta, pouzitaMeta;
  {
    std::lock_guard zamek(pametZamek_);
    if (const auto k = metadata_.find(koren); k != metadata_.end()) {
      znamaMeta = std::move(k->second);
      metadata_.erase(k);
    }
  }
  const std::optional<nlohmann::json> bezMetadat;
  for (const auto& [jmeno, jeSlozka] : schuzky.vypis()) {
    struct stat st {};
    if (!jeSlozka || !schuzky.atributy(jmeno, st) || !S_ISDIR(st.st_mode)) continue;
    const auto vSlozce = [&](const char* s) -> const std::string& {
      soubor.assign(jmeno).append("/").append(s);
      return soubor;
    };
    const std::string cesta = cestaSchuzek + jmeno;

    // Which files the folder holds can change only with the folder's own time: an unchanged folder is not
    // asked again. (Files are added, removed and replaced by rename, never rewritten in place.)
    const ObsahSchuzky* obsah = nullptr;
    bool obsahZnamy = false;
    if (const auto z = znameSlozky.find(jmeno); z != znameSlozky.end() && z->second.ino == st.st_ino &&
                                                 z->second.zmena.tv_sec == st.st_mtim.tv_sec &&
                                                 z->second.zmena.tv_nsec == st.st_mtim.tv_nsec) {
      obsah = &(pouziteSlozky[jmeno] = std::move(z->second));
      obsahZnamy = true;
    } else {
      ObsahSchuzky o;
      o.ino = st.st_ino;
      o.zmena = st.st_mtim;
      for (const char* s : {"smichano.m4a", "mic.m4a", "system.m4a"}) {
        if (schuzky.existuje(vSlozce(s))) {
          o.audio = s;
          break;
        }
      }
      o.bezReci = schuzky.existuje(vSlozce("bez-reci"));
      o.zivyPrepis = schuzky.existuje(vSlozce("prepis-zivy.md"));
      o.hovory = schuzky.text(vSlozce("hovory-soubor.txt"));
      const auto zmena = Hodiny::time_point{std::chrono::duration_cast<Hodiny::duration>(
          std::chrono::seconds{st.st_mtim.tv_sec} + std::chrono::nanoseconds{st.st_mtim.tv_nsec})};
      if (zmena < jisteStarsi)
        obsah = &(pouziteSlozky[jmeno] = std::move(o));
      else
        obsah = &(pouziteSlozky[jmeno + "/"] = std::move(o));  // kept for this scan only (no name ends in "/")
    }

    // "metadata.json" is read again only when it is another file or changed (it is replaced by rename).
    const std::optional<nlohmann::json>* metaUkazatel = &bezMetadat;
    Metadata* metaPolozka = nullptr;
    bool metaZnama = false;
    if (struct stat sm {}; schuzky.atributy(vSlozce("metadata.json"), sm) && S_ISREG(sm.st_mode)) {
      const auto z = znamaMeta.find(jmeno);
      if (z != znamaMeta.end() && z->second.ino == sm.st_ino && z->second.velikost == sm.st_size &&
          stejnyCas(z->second.zmena, sm.st_mtim) && stejnyCas(z->second.zmenaUzlu, sm.st_ctim)) {
        metaPolozka = &(pouzitaMeta[jmeno] = std::move(z->second));
        metaZnama = true;
      } else {
        Metadata m{sm.st_ino, sm.st_size, sm.st_mtim, sm.st_ctim, schuzky.objekt(soubor)};
        const auto zmena = Hodiny::time_point{std::chrono::duration_cast<Hodiny::duration>(
            std::chrono::seconds{sm.st_mtim.tv_sec} + std::chrono::nanoseconds{sm.st_mtim.tv_nsec})};
        // Changed just now: it may change again within the same tick, so it is kept for this scan only.
        metaPolozka = &(pouzitaMeta[zmena < jisteStarsi ? jmeno : jmeno + "/"] = std::move(m));
      }
      metaUkazatel = &metaPolozka->meta;
    }
    const std::optional<nlohmann::json>& meta = *metaUkazatel;

    // The folder and its metadata both as the last scan saw them: its record stands, but for what lies
    // elsewhere or changes with time (the transcript the side file names, the cleaning state).
    if (obsahZnamy && metaZnama && metaPolozka->zaznam) {
      Nahravka n = *metaPolozka->zaznam;
      n.vaultSoubor = prepisZTextu(obsah->hovory);
      n.zivyPrepis.reset();
      if (!n.vaultSoubor && obsah->zivyPrepis) n.zivyPrepis = cesta + "/prepis-zivy.md";
      if (obsah->audio == "smichano.m4a" && sousede_.stavSchuzky)
        n.cisteni = sousede_.stavSchuzky(n.id, meta, proPravidlo(n.datum));
      v.push_back(std::move(n));
      continue;
    }
    Nahravka n;
    n.id = cesta;
    n.druh = Nahravka::Druh::schuzka;

    std::optional<Datum> datum;
    if (meta) {
      if (const auto it = meta->find("created_at"); it != meta->end() && it->is_string())
        if (auto t = casZIso(it->get_ref<const std::string&>())) datum = naSekundy(*t);
    }
    if (!datum) datum = datumZNazvu(jmeno);
    n.datum = datum.value_or(Nahravka::kDalekaMinulost);
    if (!meta && (!datum || naSekundy(tedCas) - *datum > kBezMetadat)) continue;

    const std::optional<std::string>& audio = obsah->audio;
    if (audio) n.audio = QUrl::fromLocalFile(QString::fromStdString(cesta + "/" + *audio));
    n.vaultSoubor = prepisZTextu(obsah->hovory);
    if (meta) n.delka = celeCislo(*meta, "duration_seconds");
    n.bezReci = obsah->bezReci;
    if (meta) {
      const auto s = meta->find("soukroma");
      n.soukroma = s != meta->end() && s->is_boolean() && s->get<bool>() && !jeText(*meta, "server", "odeslano");
    }
    n.rozpracovana = !meta;
    n.uklizeno = !audio && meta && meta->contains("zvuk_uklizen");
    if (meta) n.uklizenoPoDnech = celeCislo(*meta, "zvuk_uklizen_po_dnech");
    if (!n.vaultSoubor && obsah->zivyPrepis) n.zivyPrepis = cesta + "/prepis-zivy.md";
    if (audio == "smichano.m4a" && sousede_.stavSchuzky)
      n.cisteni = sousede_.stavSchuzky(n.id, meta, proPravidlo(n.datum));
    // With metadata nothing above depends on the clock: the record serves the next scan while both stay.
    if (meta && metaPolozka) metaPolozka->zaznam = n;
    v.push_back(std::move(n));
  }
  for (auto it = pouziteSlozky.begin(); it != pouziteSlozky.end();)
    it = it->first.ends_with('/') ? pouziteSlozky.erase(it) : std::next(it);
  for (auto it = pouzitaMeta.begin(); it != pouzitaMeta.end();)
    it = it->first.ends_with('/') ? pouzitaMeta.erase(it) : std::next(it);
  {
    std::lock_guard zamek(pametZamek_);
    slozky_[koren] = std::move(pouziteSlozky);
    metadata_[koren] = std::move(pouzitaMeta);
  }

  const Slozka videa(koren / "videa");
  const std::string cestaVidei = (koren / "videa").string() + "/";
  const auto vypisVidei = videa.vypis();
  const auto jmenaVidei = jmenaVypisu(vypisVidei);
  const auto ma = [&jmenaVidei](const std::string& jmeno) { return jmenaVidei.count(jmeno) > 0; };
  // The durations the last scan of this root learnt, taken out for this scan (a scan of the same root running
  // meanwhile on another thread finds none and reads the movies itself).
  std::unordered_map<std::string, Delka> zname = vezmiDelky(koren), pouzite;
  std::string bocniJmeno;
  for (const auto& [jmeno, jeSlozka] : vypisVidei) {
    if (!jmeno.ends_with(".mov") || jmeno.starts_with('.') || jmeno.find(".cast") != std::string::npos) continue;
    const std::string film = cestaVidei + jmeno;
    const auto bocni = [&](const char* pripona) -> const std::string& {
      bocniJmeno.assign(jmeno).append(".").append(pripona);
      return bocniJmeno;
    };
    struct stat st {};
    const bool maAtributy = videa.atributy(jmeno, st);
    Nahravka n;
    n.id = film;
    n.druh = Nahravka::Druh::video;
    n.datum = datumZNazvu(jmeno.substr(0, jmeno.size() - 4)).value_or(Nahravka::kDalekaMinulost);
    if (maAtributy) n.delka = delkaFilmu(n.id, st, zname, pouzite);
    if (ma(bocni("hovory"))) n.vaultSoubor = prepisZeSouboru(videa, bocni("hovory"));
    if (!ma(bocni("hotovo")) && maAtributy) {
      const auto zmena = Hodiny::time_point{std::chrono::duration_cast<Hodiny::duration>(
          std::chrono::seconds{st.st_mtim.tv_sec} + std::chrono::nanoseconds{st.st_mtim.tv_nsec})};
      n.rozpracovana = tedCas - zmena < kPsaniFilmu;
    }
    n.audio = QUrl::fromLocalFile(QString::fromStdString(film));
    n.bezReci = ma(bocni("bez-reci"));
    struct stat zvuk {};
    if (maAtributy && ma(bocni("zvuk.m4a")) && videa.atributy(bocni("zvuk.m4a"), zvuk) &&
        zvukVideaAktualni(zvuk.st_mtim, st.st_mtim))
      n.zvuk = film + ".zvuk.m4a";
    if (!n.vaultSoubor && ma(bocni("prepis-zivy.md"))) n.zivyPrepis = film + ".prepis-zivy.md";
    if (!n.rozpracovana && sousede_.stavVidea) n.cisteni = sousede_.stavVidea(n.id);
    v.push_back(std::move(n));
  }
  // Kept on disk when anything changed (a movie came, changed or went).
  bool jinak = pouzite.size() != zname.size();
  for (auto i = pouzite.begin(); !jinak && i != pouzite.end(); ++i) {
    const auto z = zname.find(i->first);
    jinak = z == zname.end() || z->second.velikost != i->second.velikost || z->second.zmena_ns != i->second.zmena_ns;
  }
  if (jinak) ulozDelky(koren, pouzite);
  {
    std::lock_guard zamek(pametZamek_);
    delky_[koren] = std::move(pouzite);
  }

  // Videos whose movie is gone but whose share link remains.
  for (const auto& [jmeno, jeSlozka] : vypisVidei) {
    if (!jmeno.ends_with(".mov.odkaz")) continue;
    const std::string nazevFilmu = jmeno.substr(0, jmeno.size() - 6);
    if (ma(nazevFilmu)) continue;
    const auto obsah = videa.text(jmeno);
    if (!obsah) continue;
    const std::string adresa = orizni(*obsah);
    if (adresa.empty()) continue;
    const auto bocni = [&](const char* pripona) -> const std::string& {
      bocniJmeno.assign(nazevFilmu).append(".").append(pripona);
      return bocniJmeno;
    };
    const std::string film = cestaVidei + nazevFilmu;
    Nahravka n;
    n.id = film;
    n.druh = Nahravka::Druh::video;
    n.datum = datumZNazvu(nazevFilmu.substr(0, nazevFilmu.size() - 4)).value_or(Nahravka::kDalekaMinulost);
    n.audio = adresaFilmu(adresa);
    if (ma(bocni("hovory"))) n.vaultSoubor = prepisZeSouboru(videa, bocni("hovory"));
    n.bezReci = ma(bocni("bez-reci"));
    n.uklizeno = true;
    v.push_back(std::move(n));
  }

  std::stable_sort(v.begin(), v.end(), [](const Nahravka& a, const Nahravka& b) { return a.datum > b.datum; });
  return v;
}

}  // namespace tyrka
