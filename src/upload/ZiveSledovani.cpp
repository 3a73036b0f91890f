#include "upload/ZiveSledovani.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "base/Cas.h"
#include "base/Koren.h"
#include "base/OrgNahravky.h"
#include "base/Sluzba.h"
#include "platform/net/Http.h"
#include "platform/sys/Log.h"

namespace tyrka {

namespace {

constexpr std::size_t kDavka = 200;

// The title file trimmed at both ends; nothing when missing, unreadable or blank.
std::optional<std::string> prectiNazev(const std::filesystem::path& soubor) {
  std::ifstream f(soubor, std::ios::binary);
  if (!f) return std::nullopt;
  std::ostringstream s;
  s << f.rdbuf();
  std::string text = s.str();
  constexpr const char* bile = " \t\r\n\v\f";
  const auto a = text.find_first_not_of(bile);
  if (a == std::string::npos) return std::nullopt;
  const auto b = text.find_last_not_of(bile);
  return text.substr(a, b - a + 1);
}

std::optional<int> pocetZ(const nlohmann::json& mapa, const char* klic) {
  const auto it = mapa.find(klic);
  if (it == mapa.end() || !it->is_number_integer()) return std::nullopt;
  return static_cast<int>(std::clamp<long long>(it->get<long long>(), 0, 1LL << 30));
}

}  // namespace

ZiveSledovani::ZiveSledovani(std::string typ, std::string recId, std::filesystem::path nazevSoubor, Cas zacatek)
    : ZiveSledovani(std::move(typ), std::move(recId), std::move(nazevSoubor), zacatek, Nastaveni{}) {}

ZiveSledovani::ZiveSledovani(std::string typ, std::string recId, std::filesystem::path nazevSoubor, Cas zacatek,
                             Nastaveni nastaveni)
    : typ_(std::move(typ)),
      recId_(std::move(recId)),
      nazevSoubor_(std::move(nazevSoubor)),
      zacatek_(zacatek),
      nastaveni_(std::move(nastaveni)) {}

ZiveSledovani::~ZiveSledovani() {
  {
    std::lock_guard z(zamek_);
    prijima_ = false;
  }
  if (casovac_.joinable()) {
    casovac_.request_stop();
    casovac_.join();
  }
  std::jthread krok, konec;
  {
    std::lock_guard z(zamek_);
    krok = std::move(krokVlakno_);
    konec = std::move(konecVlakno_);
  }
  krok.request_stop();
  konec.request_stop();
  budik_.notify_all();
}

template <class F>
std::jthread ZiveSledovani::vlakno(F prace) {
  return std::jthread([this, prace = std::move(prace)](std::stop_token st) {
    prace(st);
    std::lock_guard z(zamek_);
    --bezicich_;
    skoncilo_.notify_all();
  });
}

void ZiveSledovani::zastavPrijem() {
  {
    std::lock_guard z(zamek_);
    prijima_ = false;
  }
  // The timer's thread may be inside krok(); it sees `prijima_` and starts nothing.
  casovac_.request_stop();
}

void ZiveSledovani::pozadejZastaveni() {
  zastavPrijem();
  {
    std::lock_guard z(zamek_);
    krokVlakno_.request_stop();
    konecVlakno_.request_stop();
  }
  budik_.notify_all();
}

bool ZiveSledovani::pockej(Hodiny::time_point termin) {
  std::jthread casovac, krok, konec;
  {
    std::unique_lock z(zamek_);
    if (!skoncilo_.wait_until(z, termin, [this] { return bezicich_ == 0; })) return false;
    // A thread counted as ended has at most its last instructions left: the joins below are immediate.
    krok = std::move(krokVlakno_);
    konec = std::move(konecVlakno_);
  }
  if (casovac_.joinable()) casovac_.join();
  if (krok.joinable()) krok.join();
  if (konec.joinable()) konec.join();
  return true;
}

double ZiveSledovani::zaokrouhliCas(double t) { return std::round(t * 10) / 10; }

ZiveSledovani::Cas ZiveSledovani::ted() const {
  return nastaveni_.ted ? nastaveni_.ted() : std::chrono::system_clock::now();
}

void ZiveSledovani::spust() {
  {
    std::lock_guard z(zamek_);
    if (!prijima_) return;
    spusteno_ = true;
    ++bezicich_;
  }
  casovac_ = vlakno([this](std::stop_token st) {
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock l(m);
    auto dalsi = std::chrono::steady_clock::now() + nastaveni_.prvniKrok;
    for (;;) {
      cv.wait_until(l, st, dalsi, [] { return false; });
      if (st.stop_requested()) return;
      krok();
      dalsi += nastaveni_.perioda;
    }
  });
}

void ZiveSledovani::pridej(const std::vector<RadekPrepisu>& radky) {
  if (radky.empty()) return;
  {
    std::lock_guard z(zamek_);
    radky_.insert(radky_.end(), radky.begin(), radky.end());
    ++davek_;
  }
  krok();
}

void ZiveSledovani::krok() {
  std::jthread predchozi;
  {
    std::lock_guard z(zamek_);
    if (!spusteno_ || bezi_ || konec_ || !prijima_) return;
    bezi_ = true;
    ++bezicich_;
    predchozi = std::move(krokVlakno_);
  }
  // The previous step has cleared `bezi_` and is at most reporting its status.
  if (predchozi.joinable()) predchozi.join();
  std::jthread dalsi = vlakno([this](std::stop_token st) {
    const bool uspech = synchronizuj(st);
    bool zmena = false, hodnota = false;
    {
      std::lock_guard z(zamek_);
      bezi_ = false;
      ++kroku_;
      hodnota = uspech || (posledniUspech_ && ted() - *posledniUspech_ < std::chrono::seconds(90));
      zmena = aktivni_ != hodnota;
      aktivni_ = hodnota;
    }
    if (zmena) ohlas(hodnota);
  });
  std::lock_guard z(zamek_);
  krokVlakno_ = std::move(dalsi);
}

void ZiveSledovani::ohlas(bool aktivni) {
  if (nastaveni_.naZmenuStavu) nastaveni_.naZmenuStavu(aktivni);
}

ZiveSledovani::Snimek ZiveSledovani::stav() const {
  Snimek s;
  const auto nazev = prectiNazev(nazevSoubor_);
  std::lock_guard z(zamek_);
  s.id = id_;
  s.od = odeslano_;
  const auto konec = std::min(radky_.size(), static_cast<std::size_t>(odeslano_) + kDavka);
  s.radky.assign(radky_.begin() + odeslano_, radky_.begin() + static_cast<std::ptrdiff_t>(konec));
  s.nazev = nazev;
  s.poslanyNazev = poslanyNazev_;
  return s;
}

bool ZiveSledovani::synchronizuj(std::stop_token st) {
  auto s = stav();
  if (!s.id || (s.nazev && s.nazev != s.poslanyNazev)) {
    if (!zaloz(s.nazev, st)) return false;
    s = stav();
    if (!s.id) return false;
  }
  if (s.radky.empty()) return posli("/api/org/zive/" + net::zakodujSegment(*s.id) + "/tep", nlohmann::json::object(), st);
  for (;;) {
    s = stav();
    if (s.radky.empty()) return true;
    if (!s.id || !posliRadky(s, st)) return false;
  }
}

bool ZiveSledovani::synchronizujPriKonci(std::stop_token st) {
  auto s = stav();
  if (!s.id && !zaloz(s.nazev, st)) return false;
  for (;;) {
    s = stav();
    if (!s.id) return false;
    if (s.radky.empty()) return true;
    if (!posliRadky(s, st)) return false;
  }
}

bool ZiveSledovani::posliRadky(const Snimek& s, std::stop_token st) {
  nlohmann::json radky = nlohmann::json::array();
  for (const auto& r : s.radky) radky.push_back({{"t", zaokrouhliCas(r.t)}, {"text", r.text}});
  if (!posli("/api/org/zive/" + net::zakodujSegment(*s.id) + "/radky", {{"od", s.od}, {"radky", std::move(radky)}}, st)) return false;
  // A reply that does not move the count forward would have the loop send the same batch for ever:
  // that ends the delivery, and the next one tries again.
  std::lock_guard z(zamek_);
  return odeslano_ > s.od;
}

void ZiveSledovani::ukonci() {
  bool dorucit = false;
  {
    std::lock_guard z(zamek_);
    if (konec_) return;
    konec_ = true;
    // Stopped by the shutdown: no final delivery starts, and nothing more is coming.
    dorucit = prijima_;
    if (dorucit) {
      ++bezicich_;
    } else {
      hotovo_ = true;
    }
  }
  // The timer's thread may be inside krok(); it sees `konec_` and starts nothing.
  casovac_.request_stop();
  if (!dorucit) return;
  std::jthread konec = vlakno([this](std::stop_token st) { koncoveDoruceni(st); });
  std::lock_guard z(zamek_);
  konecVlakno_ = std::move(konec);
}

void ZiveSledovani::koncoveDoruceni(std::stop_token st) {
  for (const auto cekani : nastaveni_.cekaniNaKonci) {
    if (cekani.count() > 0) {
      std::unique_lock l(zamek_);
      budik_.wait_for(l, st, cekani, [] { return false; });
    }
    if (st.stop_requested()) return;
    const auto s = stav();
    if (!s.id && s.radky.empty()) break;
    if (!synchronizujPriKonci(st)) continue;
    const auto k = stav();
    if (k.id && posli("/api/org/zive/" + net::zakodujSegment(*k.id) + "/konec", nlohmann::json::object(), st)) break;
  }
  bool zmena = false;
  {
    std::lock_guard z(zamek_);
    zmena = aktivni_;
    aktivni_ = false;
    hotovo_ = true;
  }
  if (zmena) ohlas(false);
}

bool ZiveSledovani::jePlatneIdSezeni(std::string_view id) {
  if (id.empty() || id.size() > 128 || id.find_first_not_of('.') == std::string_view::npos) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == ':';
  });
}

bool ZiveSledovani::zaloz(const std::optional<std::string>& nazev, std::stop_token st) {
  nlohmann::json telo{{"rec_id", recId_}, {"typ", typ_}, {"zacatek", casIso(zacatek_)}};
  if (nazev) telo["nazev"] = *nazev;
  const auto odpoved = volej("/api/org/zive", telo, st);
  if (!odpoved) return false;
  const auto it = odpoved->find("id");
  if (it == odpoved->end() || !it->is_string()) return false;
  const auto id = it->get<std::string>();
  if (!jePlatneIdSezeni(id)) {
    zapisDoLogu("živě: služba vrátila neplatné id sezení (" + std::to_string(id.size()) + " znaků), sezení nezaloženo");
    return false;
  }
  const int pocet = pocetZ(*odpoved, "pocet").value_or(0);
  bool nove = false;
  {
    std::lock_guard z(zamek_);
    nove = !id_;
    id_ = id;
    poslanyNazev_ = nazev;
    odeslano_ = std::min(static_cast<int>(radky_.size()), pocet);
  }
  if (nove) zapisDoLogu("živě: sezení " + id + " (" + typ_ + " " + recId_ + ")");
  return true;
}

bool ZiveSledovani::posli(const std::string& cesta, const nlohmann::json& telo, std::stop_token st) {
  const auto odpoved = volej(cesta, telo, st);
  if (!odpoved) return false;
  if (const auto pocet = pocetZ(*odpoved, "pocet")) {
    const auto kdy = ted();
    std::lock_guard z(zamek_);
    const int stary = odeslano_;
    odeslano_ = std::min(static_cast<int>(radky_.size()), *pocet);
    for (int i = stary; i < odeslano_; ++i) dorucenoKdy_.try_emplace(i, kdy);
  }
  return true;
}

std::optional<nlohmann::json> ZiveSledovani::volej(const std::string& cesta, const nlohmann::json& telo,
                                                   std::stop_token st) {
  const auto token = nastaveni_.sluzba.tokenTed();
  if (!token) {
    zaloguj("bez přihlášení");
    return std::nullopt;
  }
  auto pozadavek = pozadavekTyrky(net::pripojCestu(nastaveni_.sluzba.adresa, cesta.substr(1)),
                                  nastaveni_.casovyLimit_s);
  pozadavek.metoda = net::Metoda::post;
  pozadavek.nastavHlavicku("Authorization", "Bearer " + *token);
  pozadavek.nastavHlavicku("Content-Type", "application/json");
  OrgNahravky::pridej(pozadavek, typ_ == "video" ? OrgNahravky::video(recId_)
                                                 : OrgNahravky::org(koren() / "schuzky" / recId_));
  pozadavek.telo = telo.dump();
  net::Odpoved odpoved;
  try {
    odpoved = nastaveni_.posli ? nastaveni_.posli(pozadavek, st) : net::proved(pozadavek, st);
  } catch (const net::ChybaSite& e) {
    zaloguj(std::string("síť: ") + e.what());
    return std::nullopt;
  }
  auto mapa = nlohmann::json::parse(odpoved.telo, nullptr, false);
  if (!mapa.is_object()) mapa = nlohmann::json::object();
  if (odpoved.stav == 200) {
    bool obnoveno = false;
    {
      std::lock_guard z(zamek_);
      posledniUspech_ = ted();
      obnoveno = hlaseno_.has_value();
      hlaseno_.reset();
    }
    if (obnoveno) zapisDoLogu("živě: zase spojeno");
    return mapa;
  }
  const bool zalozeni = cesta.size() >= 5 && cesta.compare(cesta.size() - 5, 5, "/zive") == 0;
  std::string text = zalozeni ? "start" : cesta.substr(cesta.rfind('/') + 1);
  text += " " + std::to_string(odpoved.stav) + " ";
  if (const auto it = mapa.find("chyba"); it != mapa.end() && it->is_string()) text += it->get<std::string>();
  zaloguj(text);
  if (odpoved.stav == 404) {
    std::lock_guard z(zamek_);
    id_.reset();
  }
  return std::nullopt;
}

void ZiveSledovani::zaloguj(const std::string& text) {
  {
    std::lock_guard z(zamek_);
    if (hlaseno_ == text) return;
    hlaseno_ = text;
  }
  zapisDoLogu("živě: " + text);
}

std::optional<std::string> ZiveSledovani::sezeni() const {
  std::lock_guard z(zamek_);
  return id_;
}

int ZiveSledovani::pocetRadku() const {
  std::lock_guard z(zamek_);
  return static_cast<int>(radky_.size());
}

bool ZiveSledovani::cekaNaKonec() const {
  std::lock_guard z(zamek_);
  return konec_ && !hotovo_;
}

bool ZiveSledovani::hotovo() const {
  std::lock_guard z(zamek_);
  return hotovo_;
}

bool ZiveSledovani::aktivni() const {
  std::lock_guard z(zamek_);
  return aktivni_;
}

int ZiveSledovani::dokoncenychKroku() const {
  std::lock_guard z(zamek_);
  return kroku_;
}

std::vector<double> ZiveSledovani::zpozdeni(Cas start) const {
  std::lock_guard z(zamek_);
  std::vector<double> v;
  for (const auto& [i, kdy] : dorucenoKdy_)
    v.push_back(std::chrono::duration<double>(kdy - start).count() - radky_[static_cast<std::size_t>(i)].t);
  return v;
}

ZiveSledovani::Zaznam ZiveSledovani::zaznam() const {
  std::lock_guard z(zamek_);
  return {spusteno_, konec_, radky_, davek_};
}

}  // namespace tyrka
