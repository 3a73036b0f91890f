// The queue around the cleaning jobs: one worker on its own serial thread, yielding to recording and
// dictation through the gate, putting an interrupted item back at the front and counting failed attempts.
#include "base/Cas.h"
#include "base/Koren.h"
#include "base/Nastaveni.h"
#include "cleaning/Chyba.h"
#include "cleaning/CisteniFronta.h"
#include "cleaning/DeepFilter.h"
#include "cleaning/Hlidac.h"
#include "platform/sys/Fronta.h"
#include "platform/sys/HlavniVlakno.h"
#include "platform/sys/Log.h"

#include <QDateTime>
#include <QString>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace tyrka {

namespace {

namespace fs = std::filesystem;
using Polozka = CisteniFronta::Polozka;
using namespace std::chrono_literals;

constexpr auto kCekaniNaKlid = 20s;
constexpr auto kPoPreruseni = 30s;
constexpr auto kStariDohonu = std::chrono::hours(24 * 30);
constexpr int64_t kMaxPokusu = 3;

struct Stav {
  std::mutex zamek;
  std::deque<Polozka> fronta;                 // waiting items, front first, never two equal
  std::optional<Polozka> aktualni;            // the item the worker handles now
  bool cekaNaKlid = false;                    // the worker holds an item and waits for the gate
  bool chybiBinarkaHlaseno = false;           // the missing-tool notice was logged in this process
  bool bezi = false;                          // a worker loop runs
  bool uloha = false;                         // a job runs now (not a wait for quiet or a pause)
  bool konci = false;                         // the application ends: nothing starts, a running job stops
  std::condition_variable ulohaSkoncila;      // notified when `uloha` turns false
  std::map<fs::path, int64_t> pokusyVPameti;  // failed attempts of meetings, also those that could not be stored
  std::function<bool()> smiTed;
  std::function<void(const Polozka&)> poDokonceni;
  CisteniFronta::Prostredi prostredi;
};

// Never destroyed: the worker may still run while the process exits.
Stav& sdileny() {
  static auto* s = new Stav;
  return *s;
}

sys::Fronta& vlakno() {
  static auto* f = new sys::Fronta("cz.zubrovnik.tyrka.cisteni");
  return *f;
}

// A copy of the world's functions, taken under the lock, with the real ones filling the gaps.
CisteniFronta::Prostredi prostredi() {
  CisteniFronta::Prostredi p;
  {
    auto& s = sdileny();
    std::lock_guard l(s.zamek);
    p = s.prostredi;
  }
  if (!p.uloha) {
    p.uloha = [](const Polozka& polozka, CisteniZvuku::Hlidac& hlidac) {
      if (polozka.druh == Polozka::Druh::video) {
        CisteniFronta::vycistiVideo(polozka.soubor, hlidac);
      } else {
        CisteniFronta::vycistiSchuzku(polozka.soubor, hlidac);
      }
    };
  }
  if (!p.spi) p.spi = [](std::chrono::seconds s) { std::this_thread::sleep_for(s); };
  if (!p.zapnuto) p.zapnuto = [] { return cisteniZvuku(); };
  if (!p.maNastroj) p.maNastroj = [] { return CisteniZvuku::deepFilter().has_value(); };
  if (!p.naHlavnim) p.naHlavnim = [](std::function<void()> f) { sys::naHlavnimVlakne(std::move(f)); };
  if (!p.koren) p.koren = [] { return koren(); };
  return p;
}

bool konci() {
  auto& s = sdileny();
  std::lock_guard l(s.zamek);
  return s.konci;
}

bool smi() {
  std::function<bool()> brana;
  {
    auto& s = sdileny();
    std::lock_guard l(s.zamek);
    if (s.konci) return false;
    brana = s.smiTed;
  }
  return !brana || brana();
}

void nastavUlohu(bool bezi) {
  auto& s = sdileny();
  std::lock_guard l(s.zamek);
  s.uloha = bezi;
  if (!bezi) s.ulohaSkoncila.notify_all();
}

std::string textChyby(const std::exception& e) {
  const std::string t = e.what();
  return t.empty() ? "neznámá chyba" : t;
}

int64_t ulozenePokusy(const fs::path& slozka) {
  const auto m = CisteniFronta::meta(slozka);
  if (!m) return 0;
  const auto it = m->find("cisteni_chyba");
  return it != m->end() && it->is_number_integer() ? it->get<int64_t>() : 0;
}

// Failed attempts known in this process; the stored count can lag when "metadata.json" could not be written.
int64_t pokusyVPameti(const fs::path& slozka) {
  auto& s = sdileny();
  std::lock_guard l(s.zamek);
  const auto it = s.pokusyVPameti.find(slozka);
  return it == s.pokusyVPameti.end() ? 0 : it->second;
}

void pracuj();

// Steps 1–2 of queueing: false when nothing may be queued (setting off, tool missing with its one notice).
bool smiZaradit(const CisteniFronta::Prostredi& p) {
  if (!p.zapnuto()) return false;
  if (!p.maNastroj()) {
    auto& s = sdileny();
    bool zapsat = false;
    {
      std::lock_guard l(s.zamek);
      zapsat = !std::exchange(s.chybiBinarkaHlaseno, true);
    }
    if (zapsat) zapisDoLogu("čištění zvuku: chybí deep-filter, zůstává rychlá verze");
    return false;
  }
  return true;
}

void zaradDoFronty(const Polozka& polozka, bool prednost) {
  auto& s = sdileny();
  std::lock_guard l(s.zamek);
  std::erase(s.fronta, polozka);
  if (prednost) {
    s.fronta.push_front(polozka);
  } else {
    s.fronta.push_back(polozka);
  }
  if (!s.bezi) {
    s.bezi = true;
    vlakno().async(pracuj);
  }
}

std::optional<Polozka> vezmi(const CisteniFronta::Prostredi& p) {
  const bool zapnuto = p.zapnuto();
  auto& s = sdileny();
  std::lock_guard l(s.zamek);
  if (!zapnuto) s.fronta.clear();
  if (s.fronta.empty() || s.konci) {
    s.bezi = false;
    return std::nullopt;
  }
  Polozka polozka = s.fronta.front();
  s.fronta.pop_front();
  s.aktualni = polozka;
  return polozka;
}

void nastavCekani(bool ceka) {
  auto& s = sdileny();
  std::lock_guard l(s.zamek);
  s.cekaNaKlid = ceka;
}

void dokonceno(const CisteniFronta::Prostredi& p, const Polozka& polozka) {
  std::function<void(const Polozka&)> po;
  {
    auto& s = sdileny();
    std::lock_guard l(s.zamek);
    po = s.poDokonceni;
  }
  if (po) p.naHlavnim([po, polozka] { po(polozka); });
}

void selhalaSchuzka(const fs::path& slozka, const std::string& text) {
  const int64_t n = std::max(ulozenePokusy(slozka), pokusyVPameti(slozka));
  {
    auto& s = sdileny();
    std::lock_guard l(s.zamek);
    s.pokusyVPameti[slozka] = n + 1;
  }
  CisteniFronta::doplnMeta(slozka, {{"cisteni_chyba", n + 1}, {"cisteni_chyba_popis", text}});
  zapisDoLogu("schůzka " + slozka.filename().string() + ": čištění zvuku selhalo (" + std::to_string(n + 1) +
              ". pokus): " + text + "; zůstává rychlá verze");
}

void zpracuj(const CisteniFronta::Prostredi& p, const Polozka& polozka) {
  // A meeting whose attempts ran out in this process is not tried again even when its count was not stored.
  if (polozka.druh == Polozka::Druh::schuzka && pokusyVPameti(polozka.soubor) >= kMaxPokusu) return;

  while (!smi()) {
    if (konci()) return;
    nastavCekani(true);
    p.spi(kCekaniNaKlid);
  }
  nastavCekani(false);

  const auto zapnuto = p.zapnuto;
  CisteniZvuku::Hlidac hlidac([zapnuto] { return zapnuto() && smi(); });
  nastavUlohu(true);
  struct Konec {
    ~Konec() { nastavUlohu(false); }
  } konec;
  // What stops when the application ends is neither done nor failed: the next launch's catch-up takes it.
  const auto ukonceno = [] {
    if (!konci()) return false;
    zapisDoLogu("čištění zvuku: přerušeno ukončením aplikace, dokončí se po dalším spuštění");
    return true;
  };
  try {
    p.uloha(polozka, hlidac);
    dokonceno(p, polozka);
  } catch (const CisteniZvuku::Preruseno&) {
    if (ukonceno()) return;
    if (p.zapnuto()) {
      zapisDoLogu("čištění zvuku: přerušeno nahráváním nebo diktováním, zkusím znovu");
      {
        auto& s = sdileny();
        std::lock_guard l(s.zamek);
        if (std::find(s.fronta.begin(), s.fronta.end(), polozka) == s.fronta.end()) s.fronta.push_front(polozka);
      }
      p.spi(kPoPreruseni);
    } else {
      zapisDoLogu("čištění zvuku: vypnuto v Nastavení, přerušeno");
      dokonceno(p, polozka);
    }
  } catch (const std::exception& e) {
    // A job that fails while the application ends failed because of it (a tool killed, a folder gone).
    if (ukonceno()) return;
    const std::string text = textChyby(e);
    if (polozka.druh == Polozka::Druh::video) {
      const auto zvuk = CisteniFronta::pripojenyZvukFilmu();
      if (zvuk.oznacCisteni) zvuk.oznacCisteni(polozka.soubor, "chyba");
      zapisDoLogu("video " + polozka.soubor.filename().string() + ": čištění zvuku selhalo: " + text +
                  "; zůstává vyrovnaný zvuk");
    } else {
      selhalaSchuzka(polozka.soubor, text);
      dokonceno(p, polozka);
    }
  }
}

void pracuj() {
  const auto p = prostredi();
  while (const auto polozka = vezmi(p)) {
    zpracuj(p, *polozka);
    auto& s = sdileny();
    std::lock_guard l(s.zamek);
    s.aktualni.reset();
    s.cekaNaKlid = false;
  }
}

// The meeting's date: "created_at" (ISO 8601 with its zone), else the folder name in local time.
std::optional<std::chrono::system_clock::time_point> datumSchuzky(const fs::path& slozka, const nlohmann::json& m) {
  const auto it = m.find("created_at");
  if (it != m.end() && it->is_string()) {
    const auto d = QDateTime::fromString(QString::fromStdString(it->get<std::string>()), Qt::ISODate);
    if (d.isValid() && d.timeSpec() != Qt::LocalTime) {
      return std::chrono::system_clock::time_point(std::chrono::milliseconds(d.toMSecsSinceEpoch()));
    }
  }
  return casZNazvu(slozka.filename().string());
}

void dohonNaVlakne() {
  const auto p = prostredi();
  if (!p.zapnuto()) return;
  std::error_code ec;
  const auto hranice = std::chrono::system_clock::now() - kStariDohonu;
  std::vector<std::pair<std::chrono::system_clock::time_point, fs::path>> vybrane;
  for (fs::directory_iterator it(p.koren() / "schuzky", ec), konec; !ec && it != konec; it.increment(ec)) {
    std::error_code ec2;
    if (!it->is_directory(ec2)) continue;
    const fs::path slozka = it->path();
    const auto m = CisteniFronta::meta(slozka);
    if (!m || !CisteniFronta::maBytCisteno(slozka, *m)) continue;
    if (pokusyVPameti(slozka) >= kMaxPokusu) continue;
    const auto datum = datumSchuzky(slozka, *m);
    if (datum && *datum > hranice) vybrane.emplace_back(*datum, slozka);
  }
  std::stable_sort(vybrane.begin(), vybrane.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& [datum, slozka] : vybrane) {
    if (!smiZaradit(p)) return;
    zaradDoFronty(Polozka::schuzka(slozka), false);
  }
}

}  // namespace

void CisteniFronta::zarad(const Polozka& polozka, bool prednost) {
  if (!smiZaradit(prostredi())) return;
  zaradDoFronty(polozka, prednost);
}

void CisteniFronta::dohon() {
  if (!prostredi().zapnuto()) return;
  vlakno().async(dohonNaVlakne);
}

void CisteniFronta::nastavBranu(std::function<bool()> smiTed) {
  auto& s = sdileny();
  std::lock_guard l(s.zamek);
  s.smiTed = std::move(smiTed);
  s.konci = false;
}

bool CisteniFronta::ukonci(std::chrono::milliseconds cekat) {
  auto& s = sdileny();
  std::unique_lock l(s.zamek);
  s.konci = true;
  s.smiTed = nullptr;
  s.poDokonceni = nullptr;
  return s.ulohaSkoncila.wait_for(l, cekat, [&s] { return !s.uloha; });
}

void CisteniFronta::nastavPoDokonceni(std::function<void(const Polozka&)> poDokonceni) {
  auto& s = sdileny();
  std::lock_guard l(s.zamek);
  s.poDokonceni = std::move(poDokonceni);
}

std::string CisteniFronta::mistoVeFronte(const fs::path& slozka) {
  const auto polozka = Polozka::schuzka(slozka);
  auto& s = sdileny();
  std::lock_guard l(s.zamek);
  if (s.aktualni == polozka) return s.cekaNaKlid ? "čeká, až skončí nahrávání nebo diktování" : "právě se čistí";
  if (std::find(s.fronta.begin(), s.fronta.end(), polozka) != s.fronta.end()) return "čeká ve frontě";
  return "není ve frontě (zkusí se při hodinovém dohonu)";
}

bool CisteniFronta::jeVeFronte(const Polozka& polozka) {
  auto& s = sdileny();
  std::lock_guard l(s.zamek);
  return s.aktualni == polozka || std::find(s.fronta.begin(), s.fronta.end(), polozka) != s.fronta.end();
}

std::pair<int, bool> CisteniFronta::stavProTest() {
  vlakno().pockej();
  vlakno().pockej();  // a worker that a catch-up started runs after the catch-up
  auto& s = sdileny();
  std::lock_guard l(s.zamek);
  return {static_cast<int>(s.fronta.size()), s.bezi};
}

void CisteniFronta::nastavProstredi(Prostredi p) {
  auto& s = sdileny();
  std::lock_guard l(s.zamek);
  s.prostredi = std::move(p);
}

void CisteniFronta::obnovProTest() {
  vlakno().pockej();
  auto& s = sdileny();
  std::lock_guard l(s.zamek);
  s.fronta.clear();
  s.aktualni.reset();
  s.cekaNaKlid = false;
  s.chybiBinarkaHlaseno = false;
  s.pokusyVPameti.clear();
  s.konci = false;
  s.smiTed = nullptr;
  s.poDokonceni = nullptr;
  s.prostredi = {};
}

}  // namespace tyrka
