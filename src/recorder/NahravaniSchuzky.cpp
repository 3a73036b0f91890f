#include "recorder/NahravaniSchuzky.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

#include <nlohmann/json.hpp>

#include "base/AktivniOrg.h"
#include "base/Cas.h"
#include "base/MovSchuzky.h"
#include "base/Nastaveni.h"
#include "base/OrgNahravky.h"
#include "platform/media/PrevodZvuku.h"
#include "platform/sys/Fronta.h"
#include "platform/sys/Log.h"
#include "platform/sys/MistoNaDisku.h"
#include "recorder/CasovaOsa.h"
#include "recorder/ChybaNahravani.h"
#include "recorder/SlozkaSchuzky.h"
#include "recorder/UrovneZvuku.h"
#include "recorder/ZapisSchuzky.h"
#include "recorder/ZapisSystemu.h"

namespace tyrka {

namespace {

namespace fs = std::filesystem;
using std::chrono::nanoseconds;
using std::chrono::seconds;
using std::chrono::system_clock;

constexpr float kMinSpicka = 0.25f;

using slozkaSchuzky::log;
using slozkaSchuzky::zapisMetadata;

}  // namespace

NahravaniSchuzky::NahravaniSchuzky(sys::Fronta& fronta, CasovaOsa& osa, UrovneZvuku& urovne, ZarizeniZvuku& zarizeni,
                                   MicNahravac::Volby volbyMic, Napojeni napojeni)
    : fronta_(fronta),
      osa_(osa),
      urovne_(urovne),
      napojeni_(std::move(napojeni)),
      prevodZivy_(std::make_unique<PrevodZvuku>("zvuk počítače pro živý přepis")) {
  system_ = std::make_unique<ZapisSystemu>([this](const SelhaniStopy& s) { napojeni_.stopaSelhala(s); });
  mic_ = std::make_unique<MicNahravac>(zarizeni, std::move(volbyMic));
}

NahravaniSchuzky::~NahravaniSchuzky() = default;

// ---- the owner's steps ---------------------------------------------------------------------------------------

void NahravaniSchuzky::zastavPrijem() { prijima_.store(false); }

void NahravaniSchuzky::pozadejZastaveni() {
  zastaveni_.request_stop();
  system_->pozadejZastaveni();
  mic_->pozadejZastaveni();
}

bool NahravaniSchuzky::pockej(Hodiny::time_point termin) {
  // A meeting being recorded or saved has no notice of its end: it is looked at every few milliseconds.
  while (bezi_.load()) {
    if (Hodiny::now() >= termin) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Both tracks are closed: their queues end after what they still hold.
  system_->zastavPrijem();
  mic_->zastavPrijem();
  const bool system = system_->pockej(termin);
  return mic_->pockej(termin) && system;
}

// ---- the start ---------------------------------------------------------------------------------------------

fs::path NahravaniSchuzky::vytvorSlozku() {
  const fs::path schuzky = napojeni_.koren() / "schuzky";
  fs::create_directories(schuzky);
  // The folder's name is the meeting's id on the service: two meetings never share one. A name taken
  // already (a meeting started in the same second) waits for the next second.
  for (int pokus = 0;; ++pokus) {
    const auto kdy = napojeni_.ted();
    const fs::path slozka = schuzky / casovaZnacka(kdy);
    if (::mkdir(slozka.c_str(), 0777) == 0) {
      if (pokus > 0) osa_.posunStart(kdy);
      return slozka;
    }
    const int chyba = errno;
    if (chyba != EEXIST || pokus >= 3) {
      throw fs::filesystem_error("schůzka: složku nejde vytvořit", slozka, std::error_code(chyba, std::generic_category()));
    }
    const auto doDalsi = seconds(1) - (kdy.time_since_epoch() % seconds(1));
    napojeni_.spi(std::chrono::duration_cast<nanoseconds>(doDalsi) + std::chrono::milliseconds(5));
  }
}

ZaznamNahravky NahravaniSchuzky::zaloz() {
  if (!prijima_.load()) throw ChybaNahravani("aplikace končí, nahrávání se nespustí");
  bezi_.store(true);
  try {
    const fs::path slozka = vytvorSlozku();
    const int zamekSlozky = slozkaSchuzky::zamkni(slozka);
    {
      std::lock_guard z(zamek_);
      zamekSlozky_ = zamekSlozky;
    }
    // The organisation of this moment goes with the recording: a later switch of the active one does not move it.
    const auto org = AktivniOrg::id();
    OrgNahravky::zapamatuj(slozka, org);
    ZaznamNahravky nahravka{slozka, DruhNahravky::schuzka, slozka.filename().string(), org.value_or("")};
    // Taken before anything is written, so that a disk that fills later still has room for the tracks' ends.
    auto rezerva = std::make_shared<sys::RezervaMista>(slozkaSchuzky::rezerva(slozka), slozkaSchuzky::kRezerva_B);
    if (!rezerva->drzi()) {
      log(slozka, "rezervu místa na disku nejde vyhradit (" + rezerva->chyba() + "), nahrávám bez ní");
      rezerva.reset();
    }
    rezerva_.drz(rezerva);
    const nanoseconds t0 = napojeni_.host();
    std::shared_ptr<ZapisSchuzky> film;
    if (novaCestaSchuzek())
      film = std::make_shared<ZapisSchuzky>(slozka / "schuzka.mov", t0, rezerva_.dosloMisto("schuzka.mov", napojeni_.stopaSelhala));
    std::shared_ptr<CisteniZiveNahravky> cisteni;
    if (napojeni_.cisteniZive) cisteni = napojeni_.cisteniZive(slozka);
    fronta_.sync([&] {
      zapisSchuzky_ = film;
      cisteniZive_ = cisteni;
      t0_ = t0;
      smeruje_ = true;
    });
    system_->zacni(slozka / "system.m4a", t0, rezerva_.dosloMisto("system.m4a", napojeni_.stopaSelhala));
    {
      std::lock_guard z(zamek_);
      movSchuzky_.reset();
      if (film && !film->selhal()) movSchuzky_ = film->url();
    }
    return nahravka;
  } catch (...) {
    bezi_.store(false);
    throw;
  }
}

void NahravaniSchuzky::napojZivyPrepis(const std::shared_ptr<ZivyPrepisNahravky>& zivy) {
  std::shared_ptr<ZapisSchuzky> film;
  std::shared_ptr<CisteniZiveNahravky> cisteni;
  fronta_.sync([&] {
    prevodZivy_ = std::make_unique<PrevodZvuku>("zvuk počítače pro živý přepis");
    film = zapisSchuzky_;
    cisteni = cisteniZive_;
  });
  // The microphone feeds the live transcript and live cleaning (track 0) and the meeting movie while they exist.
  std::weak_ptr<ZivyPrepisNahravky> slabyZivy = zivy;
  std::weak_ptr<ZapisSchuzky> slabyFilm = film;
  std::weak_ptr<CisteniZiveNahravky> slabeCisteni = cisteni;
  mic_->naZvuk = [slabyZivy, slabyFilm, slabeCisteni](double cas, const float* vzorky, int64_t pocet) {
    if (auto z = slabyZivy.lock()) z->pridej(0, cas, vzorky, pocet);
    if (auto c = slabeCisteni.lock()) c->pridej(0, cas, vzorky, pocet);
    if (auto f = slabyFilm.lock()) f->mikrofon(cas, vzorky, pocet);
  };
}

void NahravaniSchuzky::spustMikrofon(const fs::path& slozka, system_clock::time_point od) {
  mic_->naSelhani = napojeni_.stopaSelhala;
  mic_->dosloMisto = rezerva_.dosloMisto("mic.m4a", napojeni_.stopaSelhala);
  mic_->naVypadek = napojeni_.mikrofonVypadl;
  mic_->naRms = napojeni_.rmsMikrofonu;
  mic_->spust(slozka / "mic.m4a", od);
}

void NahravaniSchuzky::zastavPoSelhani() {
  std::shared_ptr<ZapisSchuzky> film;
  std::shared_ptr<CisteniZiveNahravky> cisteni;
  fronta_.sync([&] {
    film = std::move(zapisSchuzky_);
    zapisSchuzky_.reset();
    cisteni = std::move(cisteniZive_);
    cisteniZive_.reset();
    smeruje_ = false;
  });
  if (film) film->zrus();
  if (cisteni) cisteni->zrus();
  (void)system_->dokonci();
  odpojMikrofon();
  std::lock_guard z(zamek_);
  movSchuzky_.reset();
}

void NahravaniSchuzky::smaz(const fs::path& slozka) {
  vratRezervu();
  int zamekSlozky = -1;
  {
    std::lock_guard z(zamek_);
    zamekSlozky = std::exchange(zamekSlozky_, -1);
  }
  std::error_code ec;
  for (const char* soubor : {"org.txt", "system.m4a", "schuzka.mov", "mic.m4a", "prepis-zivy.md"}) {
    fs::remove(slozka / soubor, ec);
  }
  slozkaSchuzky::odemkni(slozka, zamekSlozky);
  // Only an empty folder goes: anything else in it is not ours to delete.
  ::rmdir(slozka.c_str());
  bezi_.store(false);
}

// ---- the stop ----------------------------------------------------------------------------------------------

void NahravaniSchuzky::zastavMikrofon() { mic_->zastav(); }

void NahravaniSchuzky::odpojMikrofon() {
  mic_->naZvuk = nullptr;
  mic_->naRms = nullptr;
}

std::optional<fs::path> NahravaniSchuzky::dokonci(const std::optional<fs::path>& slozka, int delka,
                                                  system_clock::time_point start,
                                                  const std::optional<ZaznamNahravky>& nahravka, float spicka) {
  struct Konec {
    std::atomic<bool>& bezi;
    ~Konec() { bezi.store(false); }
  } konec{bezi_};
  std::shared_ptr<ZapisSchuzky> film;
  std::shared_ptr<CisteniZiveNahravky> cisteni;
  fronta_.sync([&] {
    film = std::move(zapisSchuzky_);
    zapisSchuzky_.reset();
    smeruje_ = false;
    cisteni = std::move(cisteniZive_);
    cisteniZive_.reset();
  });
  // The stop keeps what each track holds and names the one that failed.
  if (const auto selhani = system_->dokonci(napojeni_.host()); selhani && slozka)
    log(*slozka, "stopa " + selhani->stopa + " selhala, zůstává, co se zapsalo (" + selhani->duvod + ")");
  if (const auto selhani = mic_->selhani(); selhani && slozka)
    log(*slozka, "stopa " + selhani->stopa + " selhala, zůstává, co se zapsalo (" + selhani->duvod + ")");
  krok(KrokZastaveni::stopyDokonceny);

  int zamekSlozky = -1;
  {
    std::lock_guard z(zamek_);
    zamekSlozky = std::exchange(zamekSlozky_, -1);
  }
  if (!slozka) {
    vratRezervu();
    if (zamekSlozky >= 0) ::close(zamekSlozky);
    if (cisteni) cisteni->zrus();
    return std::nullopt;
  }

  if (film) {
    {
      std::lock_guard z(zamek_);
      movSchuzky_.reset();
    }
    const bool ok = film->dokonci();
    nlohmann::json klice;
    klice["stav"] = ok ? "ok" : "selhal";
    klice["delka"] = delka;
    klice["zacatek"] = casIso(start);
    MovSchuzky::zapis(*slozka, klice);
    if (ok) {
      if (delka >= slozkaSchuzky::kMinDelka_s && spicka >= kMinSpicka && napojeni_.movHotov)
        napojeni_.movHotov(nahravka ? *nahravka : ZaznamNahravky::schuzky(*slozka));
    } else {
      log(*slozka, "schuzka.mov není celý, půjde starou cestou");
    }
    film.reset();
    krok(KrokZastaveni::movJson);
  }

  // The tracks and the movie are whole: the reserve's room goes to the mix and the records.
  vratRezervu();
  if (!napojeni_.smichej(*slozka, zastaveni_.get_token())) {
    // The program ends: the meeting stays without its record, and the next launch's recovery mixes and
    // queues it. Its tracks and movie are complete.
    if (cisteni) cisteni->zrus();
    slozkaSchuzky::odemkni(*slozka, zamekSlozky);
    return slozka;
  }
  krok(KrokZastaveni::smichano);
  zapisMetadata(*slozka, {{"status", "completed"},
                          {"created_at", casIso(start)},
                          {"duration_seconds", delka},
                          {"zdroj", "zrm-tyrka"}});
  krok(KrokZastaveni::metadata);
  if (cisteni) {
    // Live cleaning finishes what is left and replaces the mix; without a result it queues the meeting.
    cisteni->dokonci(*slozka);
  } else if (napojeni_.zaradCisteni) {
    napojeni_.zaradCisteni(*slozka);
  }
  krok(KrokZastaveni::zarazeno);
  slozkaSchuzky::odemkni(*slozka, zamekSlozky);
  return slozka;
}

void NahravaniSchuzky::vratRezervu() { rezerva_.vrat(); }

// ---- samples (capture queue) -------------------------------------------------------------------------------

void NahravaniSchuzky::naVzorek(const ZachytavaciStream::Vzorek& vzorek, TypVystupu typ) {
  // A meeting: only the computer's sound counts; its microphone is recorded on its own path.
  if (typ == TypVystupu::obraz || !smeruje_) return;
  const auto* blok = std::get_if<media::ZvukovyBlok>(&vzorek);
  if (!blok || blok->snimku <= 0 || blok->roviny.empty() || blok->frekvence_hz <= 0 || blok->kanaly <= 0) return;
  if (osa_.vzorky().zahazovat) {
    urovne_.vynuluj();
    return;
  }
  const auto cas = osa_.naOse(blok->cas);
  if (!cas) return;
  const media::ZvukovyBlok* s = blok;
  media::ZvukovyBlok posunuty;
  if (*cas != blok->cas) {
    posunuty = *blok;
    posunuty.cas = *cas;
    s = &posunuty;
  }

  urovne_.zmerUroven(*s, typ, false);
  if (typ != TypVystupu::zvuk) return;

  const auto zivy = napojeni_.zivy();
  if (zivy || cisteniZive_) {
    prevodZivy_->preved(*s, [this, &zivy](media::ZvukovyBlok c) {
      if (c.roviny.empty() || c.snimku <= 0) return;
      if (zivy) {
        const double od = std::chrono::duration<double>(c.cas - t0_).count();
        zivy->pridej(1, od, c.floaty(), c.snimku);
      }
      if (cisteniZive_) cisteniZive_->pridej(c, 1, t0_);
    });
  }
  if (zapisSchuzky_) zapisSchuzky_->system(*s);
  system_->pridej(*s);
}

// ---- state -------------------------------------------------------------------------------------------------

std::optional<fs::path> NahravaniSchuzky::movSchuzky() const {
  std::lock_guard z(zamek_);
  return movSchuzky_;
}

}  // namespace tyrka
