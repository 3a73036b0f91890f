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

}  // namespace

using Polozka = CisteniFronta::Polozka;

struct CisteniFronta::Vnitrek {
  // A wait that the queue's end cuts short.
  struct Konec {
    std::mutex m;
    std::condition_variable cv;
    bool konec = false;
  };
  std::mutex zamek;
  std::deque<Polozka> fronta;                 // waiting items, front first, never two equal
  std::optional<Polozka> aktualni;            // the item the worker handles now
  bool cekaNaKlid = false;                    // the worker holds an item and waits for the gate
  bool chybiBinarkaHlaseno = false;           // the missing-tool notice was logged by this queue
  bool bezi = false;                          // a worker loop runs
  bool uloha = false;                         // a job runs now (not a wait for quiet or a pause)
  bool prijima = true;                        // items may be queued (false once the application ends)
  bool konci = false;                         // the application ends: nothing starts, a running job stops
  std::condition_variable ulohaSkoncila;      // notified when `uloha` turns false
  std::map<fs::path, int64_t> pokusyVPameti;  // failed attempts of meetings, also those that could not be stored
  Zavislosti z;                               // every member set (defaults filled in); never changed
  Konec konec;                                // wakes a sleeping worker at the end
  std::unique_ptr<sys::Fronta> vlakno;        // last: destroyed first
  CisteniFronta* ja = nullptr;

  bool skoncila() {
    std::lock_guard l(zamek);
    return konci;
  }

  bool smi() {
    {
      std::lock_guard l(zamek);
      if (konci) return false;
    }
    return !z.smiTed || z.smiTed();
  }

  void nastavUlohu(bool b) {
    std::lock_guard l(zamek);
    uloha = b;
    if (!b) ulohaSkoncila.notify_all();
  }

  // Failed attempts known to this queue; the stored count can lag when "metadata.json" could not be written.
  int64_t pokusy(const fs::path& slozka) {
    std::lock_guard l(zamek);
    const auto it = pokusyVPameti.find(slozka);
    return it == pokusyVPameti.end() ? 0 : it->second;
  }

  // Steps 1–2 of queueing: false when nothing may be queued (setting off, tool missing with its one notice).
  bool smiZaradit() {
    if (!z.zapnuto()) return false;
    if (!z.maNastroj()) {
      bool zapsat = false;
      {
        std::lock_guard l(zamek);
        zapsat = !std::exchange(chybiBinarkaHlaseno, true);
      }
      if (zapsat) zapisDoLogu("čištění zvuku: chybí deep-filter, zůstává rychlá verze");
      return false;
    }
    return true;
  }

  void zaradDoFronty(const Polozka& polozka, bool prednost) {
    std::lock_guard l(zamek);
    if (konci || !prijima) return;
    std::erase(fronta, polozka);
    if (prednost) {
      fronta.push_front(polozka);
    } else {
      fronta.push_back(polozka);
    }
    if (!bezi) {
      bezi = true;
      vlakno->async([this] { pracuj(); });
    }
  }

  std::optional<Polozka> vezmi() {
    const bool zapnuto = z.zapnuto();
    std::lock_guard l(zamek);
    if (!zapnuto) fronta.clear();
    if (fronta.empty() || konci || !prijima) {
      bezi = false;
      return std::nullopt;
    }
    Polozka polozka = fronta.front();
    fronta.pop_front();
    aktualni = polozka;
    return polozka;
  }

  void nastavCekani(bool ceka) {
    std::lock_guard l(zamek);
    cekaNaKlid = ceka;
  }

  void dokonceno(const Polozka& polozka) {
    if (!z.poDokonceni || skoncila()) return;
    z.naHlavnim([po = z.poDokonceni, polozka] { po(polozka); });
  }

  void selhalaSchuzka(const fs::path& slozka, const std::string& text) {
    const int64_t n = std::max(ulozenePokusy(slozka), pokusy(slozka));
    {
      std::lock_guard l(zamek);
      pokusyVPameti[slozka] = n + 1;
    }
    CisteniFronta::doplnMeta(slozka, {{"cisteni_chyba", n + 1}, {"cisteni_chyba_popis", text}});
    zapisDoLogu("schůzka " + slozka.filename().string() + ": čištění zvuku selhalo (" + std::to_string(n + 1) +
                ". pokus): " + text + "; zůstává rychlá verze");
  }

  void zpracuj(const Polozka& polozka) {
    // A meeting whose attempts ran out in this process is not tried again even when its count was not stored.
    if (polozka.druh == Polozka::Druh::schuzka && pokusy(polozka.soubor) >= kMaxPokusu) return;

    while (!smi()) {
      if (skoncila()) return;
      nastavCekani(true);
      z.spi(kCekaniNaKlid);
    }
    nastavCekani(false);

    CisteniZvuku::Hlidac hlidac([this] { return z.zapnuto() && smi(); });
    nastavUlohu(true);
    struct KonecUlohy {
      Vnitrek& v;
      ~KonecUlohy() { v.nastavUlohu(false); }
    } konecUlohy{*this};
    // What stops when the application ends is neither done nor failed: the next launch's catch-up takes it.
    const auto ukonceno = [this] {
      if (!skoncila()) return false;
      zapisDoLogu("čištění zvuku: přerušeno ukončením aplikace, dokončí se po dalším spuštění");
      return true;
    };
    try {
      z.uloha(polozka, hlidac);
      dokonceno(polozka);
    } catch (const CisteniZvuku::Preruseno&) {
      if (ukonceno()) return;
      if (z.zapnuto()) {
        zapisDoLogu("čištění zvuku: přerušeno nahráváním nebo diktováním, zkusím znovu");
        {
          std::lock_guard l(zamek);
          if (std::find(fronta.begin(), fronta.end(), polozka) == fronta.end()) fronta.push_front(polozka);
        }
        z.spi(kPoPreruseni);
      } else {
        zapisDoLogu("čištění zvuku: vypnuto v Nastavení, přerušeno");
        dokonceno(polozka);
      }
    } catch (const std::exception& e) {
      // A job that fails while the application ends failed because of it (a tool killed, a folder gone).
      if (ukonceno()) return;
      const std::string text = textChyby(e);
      if (polozka.druh == Polozka::Druh::video) {
        if (z.zvukFilmu.oznacCisteni) z.zvukFilmu.oznacCisteni(polozka.soubor, "chyba");
        zapisDoLogu("video " + polozka.soubor.filename().string() + ": čištění zvuku selhalo: " + text +
                    "; zůstává vyrovnaný zvuk");
      } else {
        selhalaSchuzka(polozka.soubor, text);
        dokonceno(polozka);
      }
    }
  }

  void pracuj() {
    while (const auto polozka = vezmi()) {
      zpracuj(*polozka);
      std::lock_guard l(zamek);
      aktualni.reset();
      cekaNaKlid = false;
    }
  }

  void dohonNaVlakne() {
    if (!z.zapnuto()) return;
    std::error_code ec;
    const auto hranice = std::chrono::system_clock::now() - kStariDohonu;
    std::vector<std::pair<std::chrono::system_clock::time_point, fs::path>> vybrane;
    for (fs::directory_iterator it(z.koren() / "schuzky", ec), konecIt; !ec && it != konecIt; it.increment(ec)) {
      std::error_code ec2;
      if (!it->is_directory(ec2)) continue;
      const fs::path slozka = it->path();
      const auto m = CisteniFronta::meta(slozka);
      if (!m || !CisteniFronta::maBytCisteno(slozka, *m)) continue;
      if (pokusy(slozka) >= kMaxPokusu) continue;
      const auto datum = datumSchuzky(slozka, *m);
      if (datum && *datum > hranice) vybrane.emplace_back(*datum, slozka);
    }
    std::stable_sort(vybrane.begin(), vybrane.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [datum, slozka] : vybrane) {
      if (!smiZaradit()) return;
      // Found by the scan: its value as its files tell it (the organisation from its side file).
      zaradDoFronty(Polozka::z(ZaznamNahravky::schuzky(slozka)), false);
    }
  }
};

CisteniFronta::CisteniFronta() : CisteniFronta(Zavislosti{}) {}

CisteniFronta::CisteniFronta(Zavislosti z) : v_(std::make_shared<Vnitrek>()) {
  Vnitrek& v = *v_;
  v.ja = this;
  if (!z.uloha) {
    z.uloha = [this](const Polozka& polozka, CisteniZvuku::Hlidac& hlidac) {
      if (polozka.druh == Polozka::Druh::video) {
        vycistiVideo(polozka.soubor, hlidac);
      } else {
        vycistiSchuzku(polozka.soubor, hlidac);
      }
    };
  }
  if (!z.spi) {
    // A wait for quiet or after an interruption ends at once when the queue ends.
    Vnitrek::Konec* k = &v.konec;
    z.spi = [k](std::chrono::seconds s) {
      std::unique_lock l(k->m);
      k->cv.wait_for(l, s, [k] { return k->konec; });
    };
  }
  if (!z.zapnuto) z.zapnuto = [] { return cisteniZvuku(); };
  if (!z.maNastroj) z.maNastroj = [] { return CisteniZvuku::deepFilter().has_value(); };
  if (!z.naHlavnim) z.naHlavnim = [](std::function<void()> f) { sys::naHlavnimVlakne(std::move(f)); };
  if (!z.koren) z.koren = [] { return koren(); };
  v.z = std::move(z);
  v.vlakno = std::make_unique<sys::Fronta>("cz.zubrovnik.tyrka.cisteni");
}

CisteniFronta::~CisteniFronta() {
  ukonci(std::chrono::milliseconds(0));
  // The worker stops at its next watchdog question; joining waits for it.
  v_->vlakno.reset();
}

void CisteniFronta::zarad(const Polozka& polozka, bool prednost) {
  if (!v_->smiZaradit()) return;
  v_->zaradDoFronty(polozka, prednost);
}

void CisteniFronta::dohon() {
  if (!v_->z.zapnuto()) return;
  Vnitrek* v = v_.get();
  v_->vlakno->async([v] { v->dohonNaVlakne(); });
}

bool CisteniFronta::ukonci(std::chrono::milliseconds cekat) {
  zastavPrijem();
  pozadejZastaveni();
  return pockej(Hodiny::now() + cekat);
}

void CisteniFronta::zastavPrijem() {
  auto& v = *v_;
  {
    std::lock_guard l(v.zamek);
    v.prijima = false;
    v.fronta.clear();
  }
  // The worker loop already queued finishes; a catch-up not yet started is dropped.
  v.vlakno->zastavPrijem();
}

void CisteniFronta::pozadejZastaveni() {
  auto& v = *v_;
  {
    std::lock_guard k(v.konec.m);
    v.konec.konec = true;
  }
  v.konec.cv.notify_all();
  {
    std::lock_guard l(v.zamek);
    v.konci = true;
    v.fronta.clear();
  }
  v.vlakno->pozadejZastaveni();
}

bool CisteniFronta::pockej(Hodiny::time_point termin) {
  auto& v = *v_;
  {
    std::unique_lock l(v.zamek);
    if (!v.ulohaSkoncila.wait_until(l, termin, [&v] { return !v.uloha; })) return false;
  }
  return v.vlakno->pockej(termin);
}

std::string CisteniFronta::mistoVeFronte(const fs::path& slozka) const {
  const auto polozka = Polozka::schuzka(slozka);
  auto& v = *v_;
  std::lock_guard l(v.zamek);
  if (v.aktualni == polozka) return v.cekaNaKlid ? "čeká, až skončí nahrávání nebo diktování" : "právě se čistí";
  if (std::find(v.fronta.begin(), v.fronta.end(), polozka) != v.fronta.end()) return "čeká ve frontě";
  return "není ve frontě (zkusí se při hodinovém dohonu)";
}

bool CisteniFronta::jeVeFronte(const Polozka& polozka) const {
  auto& v = *v_;
  std::lock_guard l(v.zamek);
  return v.aktualni == polozka || std::find(v.fronta.begin(), v.fronta.end(), polozka) != v.fronta.end();
}

std::pair<int, bool> CisteniFronta::stavProTest() {
  try {
    v_->vlakno->pockej();
    v_->vlakno->pockej();  // a worker that a catch-up started runs after the catch-up
  } catch (const sys::FrontaZavrena&) {
    // A queue that takes nothing more: what its thread still runs is reported as it stands.
  }
  auto& v = *v_;
  std::lock_guard l(v.zamek);
  return {static_cast<int>(v.fronta.size()), v.bezi};
}

const CisteniFronta::ZvukFilmu& CisteniFronta::zvukFilmu() const { return v_->z.zvukFilmu; }

}  // namespace tyrka
