/*
 * Runs one screen video from the choice of its name to its finished files. A start reserves a
 * name, takes the lock and the disk reserve, hands the movie to the writer and then lets samples
 * through; a stop finishes the writer, joins the parts, marks the results and releases the lock.
 * Two kinds of state are kept apart: the routing flag is changed and read on the capture queue,
 * while the movie, its lock descriptor and the separate parts sit behind a mutex. An atomic flag
 * covers the whole span from start to stop, and the shutdown wait polls it.
 */
#include "recorder/NahravaniVidea.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

#include "base/AktivniOrg.h"
#include "base/Cas.h"
#include "base/OrgNahravky.h"
#include "platform/sys/AtomickyZapis.h"
#include "platform/sys/Fronta.h"
#include "platform/sys/Log.h"
#include "platform/sys/MistoNaDisku.h"
#include "recorder/CasovaOsa.h"
#include "recorder/ChybaNahravani.h"
#include "recorder/SlozkaSchuzky.h"
#include "recorder/UrovneZvuku.h"
#include "recorder/ZapisVidea.h"

namespace tyrka {

namespace {

namespace fs = std::filesystem;
using std::chrono::nanoseconds;
using std::chrono::seconds;
using std::chrono::system_clock;

}  // namespace

NahravaniVidea::NahravaniVidea(sys::Fronta& fronta, CasovaOsa& osa, UrovneZvuku& urovne, Napojeni napojeni)
    : fronta_(fronta), osa_(osa), napojeni_(std::move(napojeni)) {
  ZapisVidea::Napojeni n;
  n.urovne = &urovne;
  // The recording's timeline, as the capture queue sees it.
  n.pauza = [this] {
    // Read at each call instead of copied once, so the writer sees the pauses as they stand for
    // the sample in hand.
    const PauzyVzorku& p = osa_.vzorky();
    return ZapisVidea::StavPauzy{p.zahazovat, p.posun, p.pokracovanoOd};
  };
  n.zivy = [this](int stopa, double cas, const float* vzorky, size_t pocet) {
    // There may be no live transcript; the sound is then left out of it and the movie is
    // unaffected.
    if (auto z = napojeni_.zivy()) z->pridej(stopa, cas, vzorky, static_cast<int64_t>(pocet));
  };
  n.slaby = [this](bool mikrofon, float rms, double cas) { napojeni_.slaby(mikrofon, rms, cas); };
  n.zapisSelhal = [this] {
    if (napojeni_.zapisSelhal) napojeni_.zapisSelhal();
  };
  n.plnyDisk = [this](const std::string& popis) {
    std::optional<Cesta> film;
    {
      // The path is copied under the lock and the callback runs after its release, so a front that
      // answers by calling back into this class cannot deadlock on zamek_. Before a movie is set,
      // the report carries the plain name "video".
      std::lock_guard z(zamek_);
      film = film_;
    }
    napojeni_.stopaSelhala(SelhaniStopy{film.value_or(Cesta("video")).filename().string(), popis, true});
  };
  n.hodiny = [this] { return napojeni_.host(); };
  n.hodinyZdi = [this] { return sekundOd1970(napojeni_.ted()); };
  video_ = std::make_unique<ZapisVidea>(fronta_, std::move(n));
}

// Defaulted here and not in the header, because unique_ptr needs the complete ZapisVidea to delete
// it and the header only declares that class.
NahravaniVidea::~NahravaniVidea() = default;

// ---- the owner's steps ---------------------------------------------------------------------------------------

void NahravaniVidea::zastavPrijem() { prijima_.store(false); }

// The flag is tested before the deadline, so an idle pipeline gives true even when `termin` has
// already passed. With a video running, the answer can come about 10 ms after the deadline, the
// length of one sleep.
bool NahravaniVidea::pockej(Hodiny::time_point termin) {
  // The stop joins the writer's finishing threads; a video recorded or saved is looked at every few ms.
  while (bezi_.load()) {
    if (Hodiny::now() >= termin) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// ---- the start ---------------------------------------------------------------------------------------------

fs::path NahravaniVidea::vyberNazev() {
  const fs::path videa = napojeni_.koren() / "videa";
  fs::create_directories(videa);
  // The movie's name is the video's id: reserved by creating its organisation side file exclusively.
  for (int pokus = 0;; ++pokus) {
    // The clock is read again in each round, as the name has to follow the wait. Four names are
    // tried at most (pokus 0 to 3) before the file_exists error.
    const auto kdy = napojeni_.ted();
    const fs::path film = videa / (casovaZnacka(kdy) + ".mov");
    std::error_code ec;
    if (!fs::exists(film, ec)) {
      // O_EXCL makes the check and the creation one step: of two processes choosing the same
      // second, one gets the descriptor and the other EEXIST. The exists() test above covers a
      // movie whose side file is gone.
      const int fd = ::open(OrgNahravky::soubor(film).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0) {
        ::close(fd);
        // A first name leaves the timeline's start alone; a later one moves it, so the start
        // agrees with the second in the name.
        if (pokus > 0) osa_.posunStart(kdy);
        return film;
      }
      // Only a taken name is worth another round. A missing permission or a full disk would fail
      // the same way a second later, so it is thrown at once.
      if (errno != EEXIST) {
        throw fs::filesystem_error("video: soubor nejde vytvořit", film, std::error_code(errno, std::generic_category()));
      }
    }
    if (pokus >= 3) {
      throw fs::filesystem_error("video: soubor nejde vytvořit", film, std::make_error_code(std::errc::file_exists));
    }
    // The rest of the current second plus 5 ms, to land surely past the boundary: at 12:00:07.300
    // the wait is 700 + 5 ms and the next name is made at 12:00:08.005.
    const auto doDalsi = seconds(1) - (kdy.time_since_epoch() % seconds(1));
    napojeni_.spi(std::chrono::duration_cast<nanoseconds>(doDalsi) + std::chrono::milliseconds(5));
  }
}

ZaznamNahravky NahravaniVidea::zaloz() {
  if (!prijima_.load()) throw ChybaNahravani("aplikace končí, nahrávání se nespustí");
  bezi_.store(true);
  try {
    const fs::path film = vyberNazev();
    // Held while the video is recorded: the crash recovery of another instance never finishes it meanwhile.
    const int zamek = slozkaSchuzky::zamkniVideo(film);
    {
      std::lock_guard z(zamek_);
      film_ = film;
      zamekFilmu_ = zamek;
    }
    const auto org = AktivniOrg::id();
    OrgNahravky::zapamatuj(film, org);
    ZaznamNahravky nahravka{film, DruhNahravky::video, film.stem().string(), org.value_or("")};
    // As a meeting's: room for the movie's end on a disk that fills.
    auto rezerva =
        std::make_shared<sys::RezervaMista>(slozkaSchuzky::rezervaVidea(film), slozkaSchuzky::kRezervaVidea_B);
    // The reserve is a help, not a condition: without it the recording goes on and rezerva_ is
    // given a null pointer.
    if (!rezerva->drzi()) {
      zapisDoLogu("video " + film.filename().string() + ": rezervu místa na disku nejde vyhradit (" +
                  rezerva->chyba() + "), nahrávám bez ní");
      rezerva.reset();
    }
    rezerva_.drz(std::move(rezerva));
    return nahravka;
  } catch (...) {
    // Without this a failed start would leave pockej() waiting until its deadline, as no stop
    // follows to clear the flag.
    bezi_.store(false);
    throw;
  }
}

// The writer gets the movie before the samples are let through, so none reaches it without a file.
// sync() waits for the capture queue, hence a call from that queue itself would block forever.
void NahravaniVidea::zacni(const fs::path& film) {
  video_->zacni(film, rezerva_.dosloMisto(film.filename().string(), napojeni_.stopaSelhala));
  fronta_.sync([this] { smeruje_ = true; });
}

void NahravaniVidea::pripravZapis(int sirka, int vyska) { video_->pripravZapis(sirka, vyska); }

// Once sync() returns, no sample is on its way to the writer and later ones are turned away;
// smaz() can then stop the writer and delete its files.
void NahravaniVidea::zastavPoSelhani() {
  fronta_.sync([this] { smeruje_ = false; });
}

void NahravaniVidea::smaz(const fs::path& film) {
  vratRezervu();
  int zamek = -1;
  {
    std::lock_guard z(zamek_);
    // Taking the descriptor out and leaving -1 gives it a single owner, so it is released once.
    zamek = std::exchange(zamekFilmu_, -1);
    film_.reset();
  }
  std::error_code ec;
  // The writer is stopped first, which also yields the list of files to delete. Errors go to `ec`
  // and are ignored, since a start that failed early has not created all of them.
  for (const auto& cast : video_->zastav()) fs::remove(cast, ec);
  fs::remove(film, ec);
  fs::remove(OrgNahravky::soubor(film), ec);
  auto prepis = film;
  prepis += ".prepis-zivy.md";
  fs::remove(prepis, ec);
  // The lock goes after the files, so another instance cannot take up a half-deleted video; the
  // running flag goes last, so pockej() returns only when the cleanup is over.
  slozkaSchuzky::odemkniVideo(film, zamek);
  bezi_.store(false);
}

// ---- the stop ----------------------------------------------------------------------------------------------

std::optional<fs::path> NahravaniVidea::dokonci(const std::optional<fs::path>& film, system_clock::time_point start) {
  // Clears the running flag on every way out, an exception from the joining included. Being
  // declared first, it is destroyed after the other locals, when the movie is already unlocked.
  struct Konec {
    std::atomic<bool>& bezi;
    ~Konec() { bezi.store(false); }
  } konec{bezi_};
  const std::vector<fs::path> vsechny = video_->zastav();
  vratRezervu();  // the movie is whole: the room goes to joining the parts and the markers
  fronta_.sync([this] { smeruje_ = false; });
  std::vector<fs::path> samostatne;
  // One file needs no joining: `samostatne` then stays empty and the movie alone is marked below.
  if (vsechny.size() >= 2) {
    if (napojeni_.slepCasti) {
      samostatne = napojeni_.slepCasti(vsechny, start);
    } else {
      zapisDoLogu("video: slepování částí není zapojené, " + std::to_string(vsechny.size()) + " částí zůstává");
    }
  }
  {
    std::lock_guard z(zamek_);
    samostatneCasti_ = samostatne;
  }
  std::vector<fs::path> hotove;
  if (film) hotove.push_back(*film);
  hotove.insert(hotove.end(), samostatne.begin(), samostatne.end());
  for (const auto& soubor : hotove) {
    std::error_code ec;
    // A marker is written only beside a file that exists, "a.mov" getting "a.mov.hotovo". One that
    // cannot be written is logged and the remaining files still get theirs.
    if (!fs::exists(soubor, ec)) continue;
    auto znacka = soubor;
    znacka += ".hotovo";
    try {
      sys::zapisAtomicky(znacka, "");
    } catch (const std::exception& e) {
      zapisDoLogu(std::string("video: značku hotovo nejde zapsat (") + e.what() + ")");
    }
  }
  int zamek = -1;
  {
    std::lock_guard z(zamek_);
    zamek = std::exchange(zamekFilmu_, -1);
  }
  // Unlocking by name needs the movie's path; without one the descriptor is just closed, so that
  // it does not leak.
  if (film) {
    slozkaSchuzky::odemkniVideo(*film, zamek);
  } else if (zamek >= 0) {
    ::close(zamek);
  }
  return film;
}

void NahravaniVidea::vratRezervu() { rezerva_.vrat(); }

// ---- samples (capture queue) -------------------------------------------------------------------------------

bool NahravaniVidea::naVzorek(const ZachytavaciStream::Vzorek& vzorek, TypVystupu typ) {
  // False offers the sample to the other pipeline. Once routed here the answer is true even for a
  // sample whose kind and `typ` do not match, which is dropped.
  if (!smeruje_) return false;
  if (const auto* snimek = std::get_if<media::SnimekVidea>(&vzorek)) {
    if (typ == TypVystupu::obraz) video_->snimek(*snimek);
    return true;
  }
  const auto& blok = std::get<media::ZvukovyBlok>(vzorek);
  if (typ == TypVystupu::zvuk) video_->zvukPocitace(blok);
  if (typ == TypVystupu::mikrofon) video_->mikrofon(blok);
  return true;
}

// ---- state -------------------------------------------------------------------------------------------------

std::vector<fs::path> NahravaniVidea::casti() const { return video_->casti(); }

// Returns a copy made under the lock, because a stop on another thread may replace the list
// meanwhile.
std::vector<fs::path> NahravaniVidea::samostatneCasti() const {
  std::lock_guard z(zamek_);
  return samostatneCasti_;
}

int64_t NahravaniVidea::velikostVidea() const { return video_->velikostVidea(); }

void NahravaniVidea::testSelhani() { video_->vynutSelhani(); }

}  // namespace tyrka
