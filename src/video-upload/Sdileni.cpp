/*
 * Runs the share action: a video is uploaded on a worker thread, its link stored beside it and
 * then copied to the clipboard. sdilej records the share in Vnitrek and starts a job, which takes
 * the video's key, obtains and stores the link, gives the key back and posts the outcome to the
 * main thread. The maps in Vnitrek have no lock, so the worker changes them only through steps
 * posted there. The job holds that state by a shared pointer; timers hold it weakly and give up
 * when it is gone.
 */
#include "video-upload/Sdileni.h"
#include "platform/sys/Vlakna.h"

#include "base/BocniSoubory.h"
#include "base/Sluzba.h"
#include "base/TextChyby.h"
#include "platform/net/Http.h"
#include "platform/sys/HlavniVlakno.h"
#include "platform/sys/Log.h"
#include "video-upload/DohanecVidei.h"
#include "video-upload/KusyVidea.h"
#include "video-upload/Rozpracovane.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <thread>
#include <vector>

namespace tyrka {

namespace {

// A server message is added to the status when there is one: 503 with "busy" gives "(503: busy)",
// without a message "(503)". Statuses 413 and 401 are tested first, so their own texts win over
// the message.
std::string popisChyby(Sdileni::Chyba::Druh druh, int stav, const std::string& zprava) {
  using Druh = Sdileni::Chyba::Druh;
  switch (druh) {
    case Druh::prevod:
      return "Video se nepodařilo převést (" + zprava + ").";
    case Druh::server:
      if (stav == 413) return "Video je moc velké (max. 3 GB).";
      if (stav == 401) return "Server tě nezná. Přihlas se znovu (menu týrky).";
      if (!zprava.empty()) return "Server odmítl video (" + std::to_string(stav) + ": " + zprava + ").";
      return "Server odmítl video (" + std::to_string(stav) + ").";
    case Druh::odpoved:
      return "Server nevrátil odkaz. Zkus to znovu.";
    case Druh::ulozeni:
      return "Odkaz se nepodařilo uložit v počítači (" + zprava + "). Zkus to znovu.";
  }
  return {};
}

}  // namespace

// The base class is built before the members, so popisChyby still reads zprava before it is moved
// into zprava_.
Sdileni::Chyba::Chyba(Druh druh, int stav, std::string zprava)
    : std::runtime_error(popisChyby(druh, stav, zprava)), druh_(druh), stav_(stav), zprava_(std::move(zprava)) {}

Sdileni::Chyba Sdileni::Chyba::prevod(std::string duvod) { return Chyba(Druh::prevod, 0, std::move(duvod)); }
Sdileni::Chyba Sdileni::Chyba::server(int stav, std::string zprava) {
  return Chyba(Druh::server, stav, std::move(zprava));
}
Sdileni::Chyba Sdileni::Chyba::odpoved() { return Chyba(Druh::odpoved, 0, {}); }
Sdileni::Chyba Sdileni::Chyba::ulozeni(std::string duvod) { return Chyba(Druh::ulozeni, 0, std::move(duvod)); }

std::string Sdileni::lidsky(const std::exception& chyba) {
  if (const auto* sit = dynamic_cast<const net::ChybaSite*>(&chyba)) {
    using net::ChybaPrenosu;
    switch (sit->druh()) {
      case ChybaPrenosu::spojeniPreruseno:
        // A connection the service (or the way to it) closed before its answer: the internet itself works.
        return "Spojení se serverem Uxo se přerušilo dřív, než odpověděl. Zkus to za chvíli.";
      case ChybaPrenosu::casovyLimit:
        return "Server Uxo neodpověděl včas (pomalý server nebo internet). Zkus to znovu.";
      case ChybaPrenosu::nenalezenServer:
      case ChybaPrenosu::spojeniOdmitnuto:
        return "Server Uxo teď nejde zastihnout. Zkus to za chvíli.";
      case ChybaPrenosu::tls:
        return "Zabezpečené spojení se serverem Uxo se nepodařilo navázat. Zkus to za chvíli.";
      case ChybaPrenosu::zruseno:
        return "Nahrávání bylo přerušeno.";
      default:
        // libcurl's own words stay in the program log.
        return "Nahrávání se nepovedlo (chyba spojení se serverem Uxo).";
    }
  }
  return chyba.what();
}

// pricina completes the sentence "Server Uxo …": a server error 503 reads "hlásí chybu 503", while
// 429 has its own wording. Null means that no failure was seen, just no progress, and keeps the
// initial "odpovídá pomalu". A Chyba of a kind other than server ends in the general "má potíže".
std::string Sdileni::textPotize(const std::exception* chyba) {
  std::string pricina = "odpovídá pomalu";
  if (const auto* c = dynamic_cast<const Sdileni::Chyba*>(chyba); c && c->druh() == Chyba::Druh::server) {
    pricina = c->stav() == 429 ? "je přetížený (429)" : "hlásí chybu " + std::to_string(c->stav());
  } else if (const auto* sit = dynamic_cast<const net::ChybaSite*>(chyba)) {
    using net::ChybaPrenosu;
    switch (sit->druh()) {
      case ChybaPrenosu::spojeniPreruseno:
        pricina = "přerušil spojení dřív, než odpověděl";
        break;
      case ChybaPrenosu::casovyLimit:
        pricina = "neodpověděl včas";
        break;
      case ChybaPrenosu::spojeniOdmitnuto:
        pricina = "nejde zastihnout";
        break;
      case ChybaPrenosu::nenalezenServer:
        pricina = "nejde najít (není internet?)";
        break;
      case ChybaPrenosu::tls:
        pricina = "nenavázal zabezpečené spojení";
        break;
      default:
        pricina = "má potíže se spojením";
        break;
    }
  } else if (chyba) {
    pricina = "má potíže";
  }
  return "Server Uxo " + pricina + ". Video nahrávám dál na pozadí, odkaz zkopíruji, až projde.";
}

std::string Sdileni::lidsky(const std::exception_ptr& chyba) {
  try {
    if (chyba) std::rethrow_exception(chyba);
  } catch (const std::exception& e) {
    return lidsky(e);
  } catch (...) {
  }
  return "Nahrávání se nepovedlo.";
}

std::filesystem::path Sdileni::souborOdkazu(const std::filesystem::path& video) {
  auto cesta = video;
  cesta += ".odkaz";
  return cesta;
}

std::optional<std::string> Sdileni::odkaz(const std::filesystem::path& video) { return odkazVidea(video); }

bool Sdileni::odkazPrijatelny(std::string_view odkaz) {
  // Read as unsigned, UTF-8 bytes from 0x80 up pass this test; where char is signed they would be
  // negative and count as below 0x20.
  for (const unsigned char c : odkaz)
    if (c < 0x20 || c == 0x7F) return false;  // line breaks or control characters: not one plain address
  const bool https = odkaz.rfind("https://", 0) == 0;
  if (!https) {
    // Plain http only from a service on this computer, which serverTyrky accepts over http only then.
    if (odkaz.rfind("http://", 0) != 0 || serverTyrky().rfind("http://", 0) != 0) return false;
  }
  try {
    net::overAdresu(odkaz);  // has a host; http only to this computer
  } catch (const net::ChybaSite&) {
    return false;
  }
  return true;
}

// ---- The share action ---------------------------------------------------------------------------------------

struct Sdileni::Vnitrek {
  // The trouble watch of one running share (main thread).
  struct Hlidani {
    Potiz potiz;
    std::chrono::steady_clock::time_point posledniPokrok;
    std::exception_ptr chyba;  // a failure since the last progress
    bool ohlaseno = false;
  };

  Okoli okoli;
  std::map<Cesta, Hlidani> hlidani;
  std::map<Cesta, std::string> stav;
  std::map<Cesta, std::string> chyba;
  // Callers who asked again while the video's share ran; told its outcome with the first caller.
  std::map<Cesta, std::vector<Hotovo>> dalsi;
  std::optional<Cesta> zkopirovano;
  std::map<int, std::function<void()>> pozorovatele;
  int dalsiPozorovatel = 1;

  std::chrono::steady_clock::time_point ted() const {
    return okoli.ted ? okoli.ted() : std::chrono::steady_clock::now();
  }

  // Without okoli.pozdeji the step becomes a Qt timer tied to the application object; with no
  // application object either, it is dropped and never runs.
  void pozdeji(std::chrono::milliseconds za, std::function<void()> krok) {
    if (okoli.pozdeji) {
      okoli.pozdeji(za, std::move(krok));
    } else if (auto* app = QCoreApplication::instance()) {
      QTimer::singleShot(za, app, std::move(krok));
    }
  }

  // Every kKontrolaPotizi while the share runs: a failure since the last progress, or no progress for that
  // long, is told once.
  static void hlidej(const std::shared_ptr<Vnitrek>& v, const Cesta& video) {
    std::weak_ptr<Vnitrek> slaby = v;
    v->pozdeji(kKontrolaPotizi, [slaby, video] {
      auto v = slaby.lock();
      if (!v) return;
      auto it = v->hlidani.find(video);
      if (it == v->hlidani.end() || it->second.ohlaseno) return;
      auto& h = it->second;
      // With a check every T, progress at 0.5 T makes the check at T see 0.5 T and wait on; if
      // nothing follows, the one at 2 T sees 1.5 T and tells. A stall is thus told between one and
      // two intervals after the last progress.
      const bool stoji = v->ted() - h.posledniPokrok >= kKontrolaPotizi;
      if (h.chyba || stoji) {
        h.ohlaseno = true;
        std::string text = textPotize(nullptr);
        try {
          if (h.chyba) std::rethrow_exception(h.chyba);
        } catch (const std::exception& e) {
          text = textPotize(&e);
        } catch (...) {
        }
        zapisDoLogu("video " + KusyVidea::idVidea(video) + ": sdílení vázne, nahrávám dál na pozadí");
        if (h.potiz) h.potiz(text);
        return;
      }
      hlidej(v, video);
    });
  }

  void oznam() {
    // A copy: an observer may stop observing from inside the call.
    std::vector<std::function<void()>> kopie;
    for (const auto& [id, f] : pozorovatele) kopie.push_back(f);
    for (const auto& f : kopie)
      if (f) f();
  }
};

Sdileni::Sdileni() : Sdileni(Okoli{}) {}

Sdileni::Sdileni(Okoli okoli) : v_(std::make_shared<Vnitrek>()) { nastavOkoli(std::move(okoli)); }

Sdileni::~Sdileni() = default;

// The own job pool is created the first time none is supplied and is kept afterwards. A running
// share has copied the address, token and upload timing, so new surroundings reach it only in what
// is read later, such as the clipboard function.
void Sdileni::nastavOkoli(Okoli okoli) {
  if (!okoli.ulohy && !vlastni_) vlastni_ = std::make_unique<sys::Vlakna>("sdílení");
  v_->okoli = std::move(okoli);
}

const std::map<Sdileni::Cesta, std::string>& Sdileni::stav() const { return v_->stav; }
const std::map<Sdileni::Cesta, std::string>& Sdileni::chyba() const { return v_->chyba; }
const std::optional<Sdileni::Cesta>& Sdileni::zkopirovano() const { return v_->zkopirovano; }

std::set<std::string> Sdileni::sdilenaVidea() const {
  std::set<std::string> klice;
  for (const auto& [video, text] : v_->stav) klice.insert(DohanecVidei::klicVidea(video));
  return klice;
}

// Ids count up from 1 and are not reused after a removal, so an old id cannot remove a later
// observer.
int Sdileni::pozoruj(std::function<void()> pozorovatel) {
  const int id = v_->dalsiPozorovatel++;
  v_->pozorovatele[id] = std::move(pozorovatel);
  return id;
}

void Sdileni::prestanPozorovat(int id) { v_->pozorovatele.erase(id); }

std::string Sdileni::prevedANahraj(const Cesta& video, const std::string& nazev, std::optional<std::int64_t> delka,
                                   const std::string& adresa, const std::string& token, const Prubeh& prubeh,
                                   std::stop_token stop,
                                   const std::function<void(const std::exception&)>& naChybu,
                                   const std::function<bool()>& shrnutiPripraveno, const ZavislostiKusu& kusy) {
  if (prubeh) prubeh("Nahrávám 0 %");
  return KusyVidea::dokonci(
      video, nazev, delka, adresa, token,
      [&prubeh](double p) {
        if (!prubeh || !std::isfinite(p)) return;
        // Truncated, not rounded: 0.459 shows 45 % and 0.999 shows 99 %. Values that are not
        // finite are dropped above, because the clamp lets NaN through and converting it to int is
        // undefined.
        const int procent = static_cast<int>(std::clamp(p, 0.0, 1.0) * 100.0);
        prubeh("Nahrávám " + std::to_string(procent) + " %");
      },
      stop, naChybu, shrnutiPripraveno, kusy);
}

void Sdileni::sdilej(const Cesta& video, const std::string& nazev, std::optional<std::int64_t> delka,
                     Hotovo hotovo, Potiz potiz) {
  auto v = v_;
  // An entry in stav means that a share of this video runs. A second request starts no job: its
  // hotovo waits for the running share's outcome, and its title, length and potiz are not used.
  if (v->stav.count(video)) {
    if (hotovo) v->dalsi[video].push_back(std::move(hotovo));
    return;
  }
  const auto token = v->okoli.sluzba.tokenTed();
  if (!token) {
    const std::string text = "Přihlas se (menu týrky).";
    v->chyba[video] = text;
    v->oznam();
    if (hotovo) hotovo(text);
    return;
  }
  v->chyba.erase(video);
  v->stav[video] = "Nahrávám…";
  v->oznam();
  // Marked before the job starts, so that a program that ends during the upload leaves the video
  // to the catch-up.
  DohanecVidei::oznac(video);
  if (potiz) {
    v->hlidani[video] = Vnitrek::Hlidani{std::move(potiz), v->ted(), nullptr, false};
    Vnitrek::hlidej(v, video);
  }

  sys::Vlakna& ulohy = v->okoli.ulohy ? *v->okoli.ulohy : *vlastni_;
  // The job works on its own copies of the address and token, so a change of login during the
  // upload does not affect it.
  const bool spusteno = ulohy.spust("sdílení", [v, video, nazev, delka, adresa = v->okoli.sluzba.adresa, token = *token,
                                                hotovo, pripraveno = v->okoli.shrnutiPripraveno,
                                                kusy = v->okoli.kusy](std::stop_token stop) {
    const std::string klic = DohanecVidei::klicVidea(video);
    std::optional<std::string> odkaz;
    std::exception_ptr chyba;
    // Tells whether the key is this job's to give back; freeing a key held by another upload would
    // let a further one start beside it.
    bool zabrano = false;
    try {
      // The catch-up may be finishing this very video: wait for it and take its link rather than upload twice.
      const bool cekal = rozpracovane::zaberPoCekani(klic, {}, zabrano);
      const auto ulozeny = Sdileni::odkaz(video);
      // ulozOdkaz deletes the marker only once the link is stored. After a wait, a link without a
      // marker therefore comes from a completed upload and is taken over; with the marker still
      // there the link may be an older one, and the video is uploaded again. Without a wait it is
      // uploaded whatever is stored.
      if (cekal && ulozeny && !std::filesystem::exists(KusyVidea::souborZnacky(video))) {
        odkaz = *ulozeny;
      } else {
        odkaz = prevedANahraj(
            video, nazev, delka, adresa, token,
            [v, video](const std::string& text) {
              sys::naHlavnimVlakne([v, video, text] {
                auto it = v->stav.find(video);
                if (it == v->stav.end()) return;  // the share already ended
                // Only a changed text counts as progress: 0.451 and 0.459 both read 45 % and leave
                // the time and the noted failure as they are. In a 3 GiB file, which has 768
                // pieces, one percent is about 7.7 pieces.
                if (it->second != text) {
                  if (auto h = v->hlidani.find(video); h != v->hlidani.end()) {
                    h->second.posledniPokrok = v->ted();
                    h->second.chyba = nullptr;
                  }
                }
                it->second = text;
                v->oznam();
              });
            },
            stop,
            [v, video](const std::exception&) {
              // This yields the failure only while a catch block is handling it; called outside
              // one it would be null, and the watch would see no failure.
              auto chyba = std::current_exception();
              sys::naHlavnimVlakne([v, video, chyba] {
                if (auto h = v->hlidani.find(video); h != v->hlidani.end()) h->second.chyba = chyba;
              });
            },
            pripraveno, kusy);
      }
      if (!odkazPrijatelny(*odkaz)) throw Sdileni::Chyba::odpoved();
      std::string duvod;
      if (!KusyVidea::ulozOdkaz(video, *odkaz, &duvod)) throw Sdileni::Chyba::ulozeni(duvod);
    } catch (...) {
      chyba = std::current_exception();
    }
    // Given back only after ulozOdkaz, so that an upload waiting for the key finds the link stored
    // and the marker gone. This runs after a failure too, since the waiting upload would otherwise
    // never get the key.
    if (zabrano) rozpracovane::uvolni(klic);
    if (chyba) zapisDoLogu("video " + KusyVidea::idVidea(video) + ": odkaz se nepovedl (" + KusyVidea::popis(chyba) +
                           ", " + textChyby(chyba) + ")");
    sys::naHlavnimVlakne([v, video, chyba, hotovo] {
      v->hlidani.erase(video);
      // The joined callers are taken out, and the stav entry erased, before a callback runs: a
      // callback that shares the same video again then starts a new share with its own list.
      std::vector<Hotovo> dalsi;
      if (auto it = v->dalsi.find(video); it != v->dalsi.end()) {
        dalsi = std::move(it->second);
        v->dalsi.erase(it);
      }
      // Stays empty on success and holds the user's text on failure; the first caller and those
      // who joined get the same value, after the observers were told.
      std::optional<std::string> vysledek;
      v->stav.erase(video);
      if (!chyba) {
        v->oznam();
        Sdileni::kopirujVnitrek(v, video);
      } else {
        vysledek = Sdileni::lidsky(chyba);
        v->chyba[video] = *vysledek;
        v->oznam();
      }
      if (hotovo) hotovo(vysledek);
      for (const auto& h : dalsi) h(vysledek);
    });
  });
  if (!spusteno) {
    // The program ends: nothing was sent; the upload-pending marker leaves the video to the next catch-up.
    v->stav.erase(video);
    v->oznam();
  }
}

void Sdileni::kopiruj(const Cesta& video) { kopirujVnitrek(v_, video); }

void Sdileni::kopirujVnitrek(const std::shared_ptr<Vnitrek>& v, const Cesta& video) {
  const auto odkaz = Sdileni::odkaz(video);
  if (!odkaz || !odkazPrijatelny(*odkaz)) return;
  if (v->okoli.doSchranky) v->okoli.doSchranky(*odkaz);
  v->zkopirovano = video;
  v->oznam();
  std::weak_ptr<Vnitrek> slaby = v;
  auto krok = [slaby, video] {
    auto v = slaby.lock();
    // Another video copied in the meantime keeps its mark: if the step for A runs after B was
    // copied, zkopirovano is B and stays.
    if (!v || v->zkopirovano != video) return;
    v->zkopirovano.reset();
    v->oznam();
  };
  if (v->okoli.pozdeji) {
    v->okoli.pozdeji(kDobaZkopirovano, std::move(krok));
  } else if (auto* app = QCoreApplication::instance()) {
    QTimer::singleShot(kDobaZkopirovano, app, std::move(krok));
  }
}

}  // namespace tyrka
