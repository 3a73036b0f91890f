#include "recorder/Nahravac.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <system_error>
#include <thread>

#include <nlohmann/json.hpp>

#include "base/AktivniOrg.h"
#include "base/MovSchuzky.h"
#include "base/OrgNahravky.h"
#include "platform/audio/PopisChybyZvuku.h"
#include "platform/media/InfoMedia.h"
#include "platform/media/ZapisZvuku.h"
#include "platform/sys/AtomickyZapis.h"
#include "platform/sys/HlavniVlakno.h"
#include "platform/sys/Log.h"
#include "platform/sys/MistoNaDisku.h"
#include "platform/sys/SdilenyJson.h"
#include "recorder/ChybaStartu.h"
#include "recorder/SlozkaSchuzky.h"
#include "recorder/Smichani.h"
#include "recorder/ZapisSchuzky.h"
#include "recorder/ZarizeniZvuku.h"
#include "recorder/ZesileniMikrofonu.h"
#include "base/Cas.h"
#include "base/Koren.h"
#include "base/Nastaveni.h"

namespace tyrka {

namespace {

namespace fs = std::filesystem;
using std::chrono::nanoseconds;
using std::chrono::seconds;
using std::chrono::system_clock;

// Below this much free space a recording does not start: its first seconds would already fail.
constexpr std::uintmax_t kNejmeneMista_B = 1'000'000;
constexpr float kMinSpicka = 0.25f;

// The end of a recording whose stream could not be reconnected, for the user: the sound layer's English
// ("Connection terminated") and the capture's log prefix stay in the log, which has the original.
std::string duvodKonce(const std::string& popis) {
  std::string pricina;
  if (popis.rfind("zvuk:", 0) == 0) {
    pricina = audio::popisChybyZvuku(popis);
  } else if (popis.rfind("X11: ", 0) == 0) {
    pricina = popis.substr(5);
  } else {
    pricina = popis;
  }
  if (!pricina.empty() && pricina[0] >= 'a' && pricina[0] <= 'z') pricina[0] = static_cast<char>(pricina[0] - 'a' + 'A');
  return pricina + ". Nahrávání se nepodařilo obnovit.";
}

int64_t naNs(system_clock::time_point t) {
  return std::chrono::duration_cast<nanoseconds>(t.time_since_epoch()).count();
}

system_clock::time_point zNs(int64_t ns) {
  return system_clock::time_point(std::chrono::duration_cast<system_clock::duration>(nanoseconds(ns)));
}

using slozkaSchuzky::log;
using slozkaSchuzky::zapisMetadata;

}  // namespace

const std::string Nahravac::kUlozeno = "\n\nCo se stihlo nahrát, je uložené.";

struct Nahravac::Zastaveni {
  std::promise<std::optional<Cesta>> slib;
  std::shared_future<std::optional<Cesta>> vysledek = slib.get_future().share();
};

// ---- construction ------------------------------------------------------------------------------------------

Nahravac::Nahravac() : Nahravac(Zavislosti{}) {}

Nahravac::Nahravac(Zavislosti zavislosti)
    : zavislosti_(std::move(zavislosti)),
      hodiny_(zavislosti_.hodiny),
      prerusene_(DokonceniPrerusenych::Napojeni{
          .necinny = [this] { return necinny(); },
          .ted = [this] { return ted(); },
          .movHotov =
              [this](const Cesta& slozka) {
                if (auto hotovo = zavislosti_.movHotov)
                  naHlavnim([hotovo, n = ZaznamNahravky::schuzky(slozka)] { hotovo(n); });
              },
          .zaradCisteni = [this](const Cesta& slozka) { zaradCisteni(slozka); },
          .smichej = {},
          .videoHotovo =
              [this](const Cesta& film) {
                if (zavislosti_.pripravZvukVidea) zavislosti_.pripravZvukVidea(film);
              }}),
      urovne_(UrovneZvuku::Prijemci{
                  .signal =
                      [this](TypVystupu typ, system_clock::time_point kdy) {
                        (typ == TypVystupu::mikrofon ? signalMikrofonu_ : signalSystemu_).store(naNs(kdy));
                      },
                  .hlidac = [this](float rms, double cas) { zachrana_->system(rms, cas); }},
              nullptr, [this] { return ted(); }) {
  if (!hodiny_.datum) hodiny_.datum = &system_clock::now;
  if (!hodiny_.host) hodiny_.host = &std::chrono::steady_clock::now;
  if (!hodiny_.spi) hodiny_.spi = [](nanoseconds t) { std::this_thread::sleep_for(t); };

  osa_.zacni(ted());
  signalMikrofonu_.store(naNs(osa_.start()));
  signalSystemu_.store(naNs(osa_.start()));

  fronta_ = std::make_unique<sys::Fronta>("cz.zubrovnik.tyrka.audio");
  system_ = std::make_unique<ZapisSystemu>([this](const SelhaniStopy& s) { naSelhaniStopy(s); });
  prevodZivy_ = std::make_unique<PrevodZvuku>("zvuk počítače pro živý přepis");

  zesileni_ = zavislosti_.mic && zavislosti_.mic->zesileni ? zavislosti_.mic->zesileni : &ZesileniMikrofonu::sdilene();
  MicNahravac::Volby volbyMic;
  if (zavislosti_.mic) {
    volbyMic = *zavislosti_.mic;
  } else {
    volbyMic.hodiny.host = hodiny_.host;
    volbyMic.hodiny.datum = hodiny_.datum;
  }
  mic_ = std::make_unique<MicNahravac>(zavislosti_.zarizeni ? *zavislosti_.zarizeni : systemovaZarizeni(),
                                       std::move(volbyMic));
  zachrana_ = std::make_unique<ZachranaMikrofonu>(
      ZachranaMikrofonu::Napojeni{.prepni = [this] { return mic_->prepniKvuliSlabemu(); },
                                  .zesil = [this] { return zesileni_->zesil(); },
                                  .rezim = [this] { return rezim(); },
                                  .slozka = [this] { return slozka(); },
                                  .delka = [this] { return delka(); },
                                  .ted = [this] { return ted(); }},
      sekundOd1970(osa_.start()));

  ZapisVidea::Napojeni napojeni;
  napojeni.urovne = &urovne_;
  napojeni.pauza = [this] {
    const PauzyVzorku& p = osa_.vzorky();
    return ZapisVidea::StavPauzy{p.zahazovat, p.posun, p.pokracovanoOd};
  };
  napojeni.zivy = [this](int stopa, double cas, const float* vzorky, size_t pocet) {
    if (auto z = zivy_.load()) z->pridej(stopa, cas, vzorky, static_cast<int64_t>(pocet));
  };
  napojeni.slaby = [this](bool mikrofon, float rms, double cas) {
    if (mikrofon) {
      zachrana_->mikrofon(rms, cas);
    } else {
      zachrana_->system(rms, cas);
    }
  };
  napojeni.zapisSelhal = [this] {
    if (zavislosti_.zapisSelhal) zavislosti_.zapisSelhal();
  };
  napojeni.plnyDisk = [this](const std::string& popis) {
    naSelhaniStopy(SelhaniStopy{slozka().value_or(Cesta("video")).filename().string(), popis, true});
  };
  napojeni.hodiny = [this] { return host(); };
  napojeni.hodinyZdi = [this] { return sekundOd1970(ted()); };
  video_ = std::make_unique<ZapisVidea>(*fronta_, std::move(napojeni));

  StreamNahravace::Volby volbyStreamu = zavislosti_.stream;
  if (zavislosti_.zdroje) volbyStreamu.zdroje = zavislosti_.zdroje;
  stream_ = std::make_unique<StreamNahravace>(
      *fronta_,
      ZachytavaciStream::Prijemce{
          .naVzorek = [this](const ZachytavaciStream::Vzorek& v, TypVystupu typ) { naVzorek(v, typ); },
          .naChybu = [this](const std::string& popis) { naChybuStreamu(popis); }},
      std::move(volbyStreamu));
  // The component calls it on the main thread already.
  stream_->nastavZdrojZmenen([this] {
    if (zavislosti_.zdrojZmenen) zavislosti_.zdrojZmenen();
  });

  obsluha_ = std::make_unique<sys::Fronta>("cz.zubrovnik.tyrka.obnova");
  ovladani_ = std::make_unique<sys::Fronta>("cz.zubrovnik.tyrka.ovladani");
}

Nahravac::~Nahravac() {
  konec_.store(true);  // error handling that is queued finds it and does nothing
  zastav();
  // Only once no stream runs can no error arrive any more: the error queue goes last.
  stream_->zastavStream();
  ovladani_.reset();
  obsluha_.reset();
}

fs::path Nahravac::koren() const { return zavislosti_.koren.empty() ? tyrka::koren() : zavislosti_.koren; }

void Nahravac::naHlavnim(std::function<void()> prace) {
  if (prace) sys::naHlavnimVlakne(std::move(prace));
}

bool Nahravac::necinny() const { return !spousti_.load() && !rezim() && !uklada_.load(); }

// ---- state -------------------------------------------------------------------------------------------------

std::optional<Nahravac::Rezim> Nahravac::rezim() const {
  std::lock_guard z(zamek_);
  return rezim_;
}

std::optional<fs::path> Nahravac::slozka() const {
  std::lock_guard z(zamek_);
  return slozka_;
}

std::optional<ZaznamNahravky> Nahravac::aktualni() const {
  std::lock_guard z(zamek_);
  return aktualni_;
}

std::optional<fs::path> Nahravac::movSchuzky() const {
  std::lock_guard z(zamek_);
  return movSchuzky_;
}

system_clock::time_point Nahravac::start() const { return osa_.start(); }

std::optional<system_clock::time_point> Nahravac::pauzaOd() const { return osa_.pauzaOd(); }

double Nahravac::pauzaCelkem() const { return osa_.pauzaCelkem(); }

system_clock::time_point Nahravac::signalMikrofonu() const { return zNs(signalMikrofonu_.load()); }
system_clock::time_point Nahravac::signalSystemu() const { return zNs(signalSystemu_.load()); }

void Nahravac::zvysSpicku(float uroven) {
  if (!rezim()) return;
  float stara = spicka_.load();
  while (uroven > stara && !spicka_.compare_exchange_weak(stara, uroven)) {
  }
}

std::vector<fs::path> Nahravac::casti() const {
  std::optional<fs::path> film;
  {
    std::lock_guard z(zamek_);
    if (rezim_ != Rezim::video) return {};
    film = slozka_;
  }
  std::vector<fs::path> vsechny;
  if (film) vsechny.push_back(*film);
  for (auto& c : video_->casti()) vsechny.push_back(c);
  return vsechny;
}

std::vector<fs::path> Nahravac::samostatneCasti() const {
  std::lock_guard z(zamek_);
  return samostatneCasti_;
}

std::shared_ptr<ZivyPrepisNahravky> Nahravac::zivy() const {
  return zivy_.load();
}

PauzyVzorku Nahravac::pauzy() const {
  return fronta_->syncVrat([this] { return osa_.vzorky(); });
}

// ---- start -------------------------------------------------------------------------------------------------

std::optional<std::uintmax_t> Nahravac::volneMisto() const {
  if (zavislosti_.volneMisto) return zavislosti_.volneMisto(koren());
  // The root's nearest existing folder lies on the disk the recording will use.
  const auto volne = sys::volneMisto(koren());
  if (!volne || *volne < 0) return std::nullopt;
  return static_cast<std::uintmax_t>(*volne);
}

void Nahravac::overMisto(Rezim rezim) const {
  const auto volne = volneMisto();
  if (!volne) return;  // unknown: the writes will tell
  if (rezim == Rezim::video && *volne < kMistoNaVideo_B) {
    // A screen video would be stopped by the disk watch within seconds; better not to start it at all.
    zapisDoLogu("video: na disku je volných jen " + std::to_string(*volne / 1'000'000) + " MB, nezačínám");
    throw ChybaNahravani("Na disku zbývá méně než 3 GB, video proto nespouštím. Uvolni místo na disku a zkus to "
                         "znovu (schůzku nahrát jde, zabere málo místa).");
  }
  if (*volne >= kNejmeneMista_B) return;
  zapisDoLogu("nahrávání: na disku je volných jen " + std::to_string(*volne / 1000) + " kB, nezačínám");
  throw ChybaNahravani("Na disku není místo pro nahrávání. Uvolni místo a zkus to znovu.");
}

void Nahravac::zastavPrijem() { prijima_.store(false); }

void Nahravac::pozadejZastaveni() {
  for (auto* f : {fronta_.get(), obsluha_.get(), ovladani_.get()})
    if (f) f->pozadejZastaveni();
}

bool Nahravac::pockej(sys::VlastnikVlaken::Hodiny::time_point termin) {
  // Being idle has no notice of its own: it is looked at every few milliseconds until the deadline.
  while (!necinny()) {
    if (sys::VlastnikVlaken::Hodiny::now() >= termin) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Idle and taking no recording: nothing hands work to the control and error queues any more.
  ovladani_->zastavPrijem();
  obsluha_->zastavPrijem();
  const bool ovladani = ovladani_->pockej(termin);
  return obsluha_->pockej(termin) && ovladani;
}

void Nahravac::spust(Rezim rezim) {
  if (!prijima_.load()) throw ChybaNahravani("aplikace končí, nahrávání se nespustí");
  try {
    spustNyni(rezim);
  } catch (const ChybaNahravani& e) {
    zapisDoLogu(std::string("nahrávání se nespustilo: ") + e.what());
    throw;
  } catch (const std::exception& e) {
    // The user reads what is wrong and where in Czech; the platform's own words stay here.
    zapisDoLogu(std::string("nahrávání se nespustilo: ") + e.what());
    throw ChybaNahravani(textChybyStartu(e, koren()));
  }
}

void Nahravac::spustNyni(Rezim rezim) {
  std::lock_guard spousteni(spousteni_);
  spousti_.store(true);
  struct Konec {
    std::atomic<bool>& spousti;
    ~Konec() { spousti.store(false); }
  } konec{spousti_};
  overMisto(rezim);
  {
    std::lock_guard z(zamek_);
    if (rezim_ || zastaveni_ || uklada_.load()) throw ChybaNahravani("Nahrávání už běží.");
    nahravka_.fetch_add(1);
    spicka_.store(0.0f);
    osa_.zacni(ted());
    signalMikrofonu_.store(naNs(osa_.start()));
    signalSystemu_.store(naNs(osa_.start()));
  }
  stream_->zacni();
  urovne_.vynuluj();
  fronta_->sync([this] { osa_.vynulujVzorky(); });

  if (rezim == Rezim::schuzka) {
    spustSchuzku();
  } else {
    spustVideo();
  }
}

fs::path Nahravac::vytvorSlozkuSchuzky() {
  const fs::path schuzky = koren() / "schuzky";
  fs::create_directories(schuzky);
  // The folder's name is the meeting's id on the service: two meetings never share one. A name taken
  // already (a meeting started in the same second) waits for the next second.
  for (int pokus = 0;; ++pokus) {
    const auto kdy = ted();
    const fs::path slozka = schuzky / casovaZnacka(kdy);
    if (::mkdir(slozka.c_str(), 0777) == 0) {
      if (pokus > 0) {
        osa_.posunStart(kdy);
      }
      return slozka;
    }
    const int chyba = errno;
    if (chyba != EEXIST || pokus >= 3) {
      throw fs::filesystem_error("schůzka: složku nejde vytvořit", slozka, std::error_code(chyba, std::generic_category()));
    }
    const auto doDalsi = seconds(1) - (kdy.time_since_epoch() % seconds(1));
    hodiny_.spi(std::chrono::duration_cast<nanoseconds>(doDalsi) + std::chrono::milliseconds(5));
  }
}

fs::path Nahravac::vyberNazevVidea() {
  const fs::path videa = koren() / "videa";
  fs::create_directories(videa);
  // The movie's name is the video's id: reserved by creating its organisation side file exclusively.
  for (int pokus = 0;; ++pokus) {
    const auto kdy = ted();
    const fs::path film = videa / (casovaZnacka(kdy) + ".mov");
    std::error_code ec;
    if (!fs::exists(film, ec)) {
      const int fd = ::open(OrgNahravky::soubor(film).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0) {
        ::close(fd);
        if (pokus > 0) {
          osa_.posunStart(kdy);
        }
        return film;
      }
      if (errno != EEXIST) {
        throw fs::filesystem_error("video: soubor nejde vytvořit", film, std::error_code(errno, std::generic_category()));
      }
    }
    if (pokus >= 3) {
      throw fs::filesystem_error("video: soubor nejde vytvořit", film, std::make_error_code(std::errc::file_exists));
    }
    const auto doDalsi = seconds(1) - (kdy.time_since_epoch() % seconds(1));
    hodiny_.spi(std::chrono::duration_cast<nanoseconds>(doDalsi) + std::chrono::milliseconds(5));
  }
}

void Nahravac::spustSchuzku() {
  const fs::path slozka = vytvorSlozkuSchuzky();
  const int zamekSlozky = slozkaSchuzky::zamkni(slozka);
  system_clock::time_point start;
  {
    std::lock_guard z(zamek_);
    slozka_ = slozka;
    zamekSlozky_ = zamekSlozky;
    start = osa_.start();
  }
  // The organisation of this moment goes with the recording: a later switch of the active one does not move it.
  const auto org = AktivniOrg::id();
  OrgNahravky::zapamatuj(slozka, org);
  {
    std::lock_guard z(zamek_);
    aktualni_ = ZaznamNahravky{slozka, DruhNahravky::schuzka, slozka.filename().string(), org.value_or("")};
  }
  // Taken before anything is written, so that a disk that fills later still has room for the tracks' ends.
  auto rezerva = std::make_shared<sys::RezervaMista>(slozkaSchuzky::rezerva(slozka), slozkaSchuzky::kRezerva_B);
  if (!rezerva->drzi()) {
    log(slozka, "rezervu místa na disku nejde vyhradit (" + rezerva->chyba() + "), nahrávám bez ní");
    rezerva.reset();
  }
  {
    std::lock_guard z(zamek_);
    rezerva_ = rezerva;
  }
  const nanoseconds t0 = host();
  std::shared_ptr<ZapisSchuzky> film;
  if (novaCestaSchuzek())
    film = std::make_shared<ZapisSchuzky>(slozka / "schuzka.mov", t0, dosloMisto(rezerva, "schuzka.mov"));
  std::shared_ptr<CisteniZiveNahravky> cisteni;
  if (zavislosti_.cisteniZive) cisteni = zavislosti_.cisteniZive(slozka);
  fronta_->sync([&] {
    zapisSchuzky_ = film;
    cisteniZive_ = cisteni;
    t0_ = t0;
    schuzkaFronta_ = true;
    videoFronta_ = false;
  });
  system_->zacni(slozka / "system.m4a", t0, dosloMisto(rezerva, "system.m4a"));
  {
    std::lock_guard z(zamek_);
    movSchuzky_.reset();
    if (film && !film->selhal()) movSchuzky_ = film->url();
  }

  std::unique_ptr<ZachytavaciStream> stream;
  try {
    spustZivyPrepis(Rezim::schuzka, slozka);
    stream = stream_->postavStream(Rezim::schuzka);
    stream->spust();
    vynulujSlaby();
    mic_->naSelhani = [this](const SelhaniStopy& s) { naSelhaniStopy(s); };
    mic_->dosloMisto = dosloMisto(rezerva, "mic.m4a");
    mic_->naVypadek = [this](const std::optional<std::string>& duvod) {
      // The user reads the cause in Czech; the sound server's own words are in the log already.
      std::optional<std::string> pricina;
      if (duvod) pricina = audio::popisChybyZvuku(*duvod);
      if (auto f = zavislosti_.mikrofonVypadl) naHlavnim([f, pricina] { f(pricina); });
    };
    mic_->naRms = [this](float rms) { zachrana_->mikrofon(rms, sekundOd1970(ted())); };
    mic_->spust(slozka / "mic.m4a", start);
  } catch (...) {
    if (stream) stream->zastav();
    stream.reset();
    uklidPoSelhani(Rezim::schuzka, slozka);
    throw;
  }
  stream_->nastavStream(std::move(stream));
  std::lock_guard z(zamek_);
  rezim_ = Rezim::schuzka;
}

void Nahravac::spustVideo() {
  const fs::path film = vyberNazevVidea();
  // Held while the video is recorded: the crash recovery of another instance never finishes it meanwhile.
  const int zamek = slozkaSchuzky::zamkniVideo(film);
  {
    std::lock_guard z(zamek_);
    slozka_ = film;
    movSchuzky_.reset();
    zamekSlozky_ = zamek;
  }
  const auto org = AktivniOrg::id();
  OrgNahravky::zapamatuj(film, org);
  {
    std::lock_guard z(zamek_);
    aktualni_ = ZaznamNahravky{film, DruhNahravky::video, film.stem().string(), org.value_or("")};
  }
  // As a meeting's: room for the movie's end on a disk that fills.
  auto rezerva = std::make_shared<sys::RezervaMista>(slozkaSchuzky::rezervaVidea(film), slozkaSchuzky::kRezervaVidea_B);
  if (!rezerva->drzi()) {
    zapisDoLogu("video " + film.filename().string() + ": rezervu místa na disku nejde vyhradit (" + rezerva->chyba() +
                "), nahrávám bez ní");
    rezerva.reset();
  }
  {
    std::lock_guard z(zamek_);
    rezerva_ = rezerva;
  }
  vynulujSlaby();
  std::unique_ptr<ZachytavaciStream> stream;
  try {
    video_->zacni(film, dosloMisto(rezerva, film.filename().string()));
    fronta_->sync([this] {
      schuzkaFronta_ = false;
      videoFronta_ = true;
    });
    spustZivyPrepis(Rezim::video, film);
    stream = stream_->postavStream(Rezim::video);
    // The encoder opens before the first frame is due, not while the first frames wait for it.
    const auto k = stream->konfigurace();
    video_->pripravZapis(k.sirka, k.vyska);
    stream->spust();
  } catch (...) {
    if (stream) stream->zastav();
    stream.reset();
    uklidPoSelhani(Rezim::video, film);
    throw;
  }
  stream_->nastavStream(std::move(stream));
  std::lock_guard z(zamek_);
  rezim_ = Rezim::video;
}

void Nahravac::spustZivyPrepis(Rezim rezim, const fs::path& kde) {
  std::shared_ptr<ZivyPrepisNahravky> stary;
  system_clock::time_point start;
  stary = zivy_.exchange(nullptr);
  start = osa_.start();
  if (stary) stary->dokonci();

  const bool video = rezim == Rezim::video;
  fs::path cil = kde;
  if (video) {
    cil += ".prepis-zivy.md";
  } else {
    cil /= "prepis-zivy.md";
  }
  fs::path nazev = kde;
  std::string recId;
  if (video) {
    recId = kde.stem().string();
    nazev += ".nazev";
  } else {
    recId = kde.filename().string();
    nazev /= "nazev.txt";
  }
  std::shared_ptr<ZivyPrepisNahravky> zivy;
  if (zavislosti_.zivyPrepis) {
    zivy = zavislosti_.zivyPrepis({rezim, cil, kde, video ? "video" : "schuzka", recId, nazev, start});
  } else {
    zapisDoLogu("nahrávání: živý přepis není zapojený");
  }
  std::shared_ptr<ZapisSchuzky> film;
  std::shared_ptr<CisteniZiveNahravky> cisteni;
  fronta_->sync([&] {
    prevodZivy_ = std::make_unique<PrevodZvuku>("zvuk počítače pro živý přepis");
    film = zapisSchuzky_;
    cisteni = cisteniZive_;
  });
  if (!video) {
    // The microphone feeds the live transcript and live cleaning (track 0) and the meeting movie while they
    // exist.
    std::weak_ptr<ZivyPrepisNahravky> slabyZivy = zivy;
    std::weak_ptr<ZapisSchuzky> slabyFilm = film;
    std::weak_ptr<CisteniZiveNahravky> slabeCisteni = cisteni;
    mic_->naZvuk = [slabyZivy, slabyFilm, slabeCisteni](double cas, const float* vzorky, int64_t pocet) {
      if (auto z = slabyZivy.lock()) z->pridej(0, cas, vzorky, pocet);
      if (auto c = slabeCisteni.lock()) c->pridej(0, cas, vzorky, pocet);
      if (auto f = slabyFilm.lock()) f->mikrofon(cas, vzorky, pocet);
    };
  }
  zivy_.store(std::move(zivy));
}

void Nahravac::zaradCisteni(const fs::path& slozka) {
  if (zavislosti_.zaradCisteni) {
    zavislosti_.zaradCisteni(slozka, true);
  } else {
    log(slozka, "fronta čištění není zapojená");
  }
}

void Nahravac::uklidPoSelhani(Rezim rezim, const fs::path& kde) {
  // Nothing of a start that failed keeps running or stays behind.
  std::shared_ptr<ZapisSchuzky> film;
  std::shared_ptr<CisteniZiveNahravky> cisteni;
  fronta_->sync([&] {
    film = std::move(zapisSchuzky_);
    zapisSchuzky_.reset();
    cisteni = std::move(cisteniZive_);
    cisteniZive_.reset();
    schuzkaFronta_ = false;
    videoFronta_ = false;
  });
  if (film) film->zrus();
  if (cisteni) cisteni->zrus();
  (void)system_->dokonci();
  mic_->naZvuk = nullptr;
  mic_->naRms = nullptr;

  std::shared_ptr<ZivyPrepisNahravky> zivy;
  int zamekSlozky = -1;
  {
    std::lock_guard z(zamek_);
    zivy = zivy_.exchange(nullptr);
    movSchuzky_.reset();
    slozka_.reset();
    aktualni_.reset();
    zamekSlozky = std::exchange(zamekSlozky_, -1);
  }
  if (zivy) zivy->dokonci();  // its end also ends the live delivery
  vratRezervu();

  std::error_code ec;
  if (rezim == Rezim::video) {
    for (const auto& cast : video_->zastav()) fs::remove(cast, ec);
    fs::remove(kde, ec);
    fs::remove(OrgNahravky::soubor(kde), ec);
    auto prepis = kde;
    prepis += ".prepis-zivy.md";
    fs::remove(prepis, ec);
    slozkaSchuzky::odemkniVideo(kde, zamekSlozky);
    return;
  }
  for (const char* soubor : {"org.txt", "system.m4a", "schuzka.mov", "mic.m4a", "prepis-zivy.md"}) {
    fs::remove(kde / soubor, ec);
  }
  slozkaSchuzky::odemkni(kde, zamekSlozky);
  // Only an empty folder goes: anything else in it is not ours to delete.
  ::rmdir(kde.c_str());
}

// ---- stop --------------------------------------------------------------------------------------------------

std::optional<fs::path> Nahravac::zastav() {
  std::shared_ptr<Zastaveni> zastaveni;
  {
    std::unique_lock z(zamek_);
    if (zastaveni_) {
      // A stop runs already: its result is this call's result too.
      auto vysledek = zastaveni_->vysledek;
      ++cekajiNaZastaveni_;
      z.unlock();
      auto hotovo = vysledek.get();
      --cekajiNaZastaveni_;
      return hotovo;
    }
    if (!rezim_ || !stream_->maStream()) return std::nullopt;
    zastaveni = std::make_shared<Zastaveni>();
    zastaveni_ = zastaveni;
  }
  std::optional<fs::path> vysledek;
  try {
    vysledek = zastavNyni();
  } catch (const std::exception& e) {
    zapisDoLogu(std::string("nahrávání: zastavení selhalo (") + e.what() + ")");
    uklada_.store(false);
  }
  vratRezervu();  // never left behind, also when the stop failed
  {
    std::lock_guard z(zamek_);
    zastaveni_.reset();
  }
  zastaveni->slib.set_value(vysledek);
  return vysledek;
}

void Nahravac::krok(KrokZastaveni k) {
  if (poKroku) poKroku(k);
}

std::optional<fs::path> Nahravac::zastavNyni() {
  Rezim rezim;
  int delkaNyni = 0;
  system_clock::time_point start;
  std::optional<fs::path> slozka;
  {
    std::lock_guard z(zamek_);
    rezim = *rezim_;
    start = osa_.start();
    slozka = slozka_;
  }
  delkaNyni = delka();
  uklada_.store(true);
  // A pause, resume or rescue handed to the control queue is done before the microphone stops.
  if (!ovladani_->jsemNaFronte()) ovladani_->pockej();

  // Nothing attaches a recording output to the stream, so there is none to detach before it stops.
  stream_->zastavStream();
  krok(KrokZastaveni::streamZastaven);
  if (rezim == Rezim::schuzka) {
    mic_->zastav();  // also puts back a microphone volume the weak-microphone rescue raised
    krok(KrokZastaveni::mikrofonZastaven);
  } else {
    // A video records its microphone through the capture stream: the volume a rescue raised goes back here.
    zesileni_->vrat();
  }
  std::shared_ptr<ZivyPrepisNahravky> zivy;
  {
    std::lock_guard z(zamek_);
    zivy = zivy_.exchange(nullptr);
  }
  if (zivy) zivy->dokonci();  // the live delivery ends through the transcript's end callback
  zivy.reset();
  krok(KrokZastaveni::zivyDokoncen);
  mic_->naZvuk = nullptr;
  mic_->naRms = nullptr;
  {
    std::lock_guard z(zamek_);
    osa_.ukonci(ted());
  }
  fronta_->sync([this] { osa_.pustVzorky(); });
  {
    std::lock_guard z(zamek_);
    rezim_.reset();
  }
  krok(KrokZastaveni::necinny);

  if (rezim == Rezim::video) return dokonciVideo(slozka);
  return dokonciSchuzku(slozka, delkaNyni, start);
}

std::optional<fs::path> Nahravac::dokonciSchuzku(const std::optional<fs::path>& slozka, int delkaNyni,
                                                  system_clock::time_point start) {
  std::shared_ptr<ZapisSchuzky> film;
  std::shared_ptr<CisteniZiveNahravky> cisteni;
  fronta_->sync([&] {
    film = std::move(zapisSchuzky_);
    zapisSchuzky_.reset();
    schuzkaFronta_ = false;
    cisteni = std::move(cisteniZive_);
    cisteniZive_.reset();
  });
  // The stop keeps what each track holds and names the one that failed.
  if (const auto selhani = system_->dokonci(host()); selhani && slozka)
    log(*slozka, "stopa " + selhani->stopa + " selhala, zůstává, co se zapsalo (" + selhani->duvod + ")");
  if (const auto selhani = mic_->selhani(); selhani && slozka)
    log(*slozka, "stopa " + selhani->stopa + " selhala, zůstává, co se zapsalo (" + selhani->duvod + ")");
  krok(KrokZastaveni::stopyDokonceny);

  int zamekSlozky = -1;
  std::optional<ZaznamNahravky> nahravka;
  {
    std::lock_guard z(zamek_);
    zamekSlozky = std::exchange(zamekSlozky_, -1);
    nahravka = aktualni_;
  }
  if (!slozka) {
    vratRezervu();
    if (zamekSlozky >= 0) ::close(zamekSlozky);
    if (cisteni) cisteni->zrus();
    uklada_.store(false);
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
    klice["delka"] = delkaNyni;
    klice["zacatek"] = iso8601(start);
    MovSchuzky::zapis(*slozka, klice);
    if (ok) {
      if (delkaNyni >= slozkaSchuzky::kMinDelka_s && spicka_.load() >= kMinSpicka && zavislosti_.movHotov) {
        auto hotovo = zavislosti_.movHotov;
        naHlavnim([hotovo, n = nahravka ? *nahravka : ZaznamNahravky::schuzky(*slozka)] { hotovo(n); });
      }
    } else {
      log(*slozka, "schuzka.mov není celý, půjde starou cestou");
    }
    film.reset();
    krok(KrokZastaveni::movJson);
  }

  // The tracks and the movie are whole: the reserve's room goes to the mix and the records.
  vratRezervu();
  smichej(*slozka);
  krok(KrokZastaveni::smichano);
  zapisMetadata(*slozka, {{"status", "completed"},
                          {"created_at", iso8601(start)},
                          {"duration_seconds", delkaNyni},
                          {"zdroj", "zrm-tyrka"}});
  krok(KrokZastaveni::metadata);
  if (cisteni) {
    // Live cleaning finishes what is left and replaces the mix; without a result it queues the meeting.
    cisteni->dokonci(*slozka);
  } else {
    zaradCisteni(*slozka);
  }
  krok(KrokZastaveni::zarazeno);
  slozkaSchuzky::odemkni(*slozka, zamekSlozky);
  uklada_.store(false);
  return slozka;
}

std::optional<fs::path> Nahravac::dokonciVideo(const std::optional<fs::path>& film) {
  const std::vector<fs::path> vsechny = video_->zastav();
  vratRezervu();  // the movie is whole: the room goes to joining the parts and the markers
  fronta_->sync([this] {
    videoFronta_ = false;
  });
  std::vector<fs::path> samostatne;
  if (vsechny.size() >= 2) {
    if (zavislosti_.slepCasti) {
      samostatne = zavislosti_.slepCasti(vsechny, start());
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
    zamek = std::exchange(zamekSlozky_, -1);
  }
  if (film) {
    slozkaSchuzky::odemkniVideo(*film, zamek);
  } else if (zamek >= 0) {
    ::close(zamek);
  }
  uklada_.store(false);
  return film;
}

// Runs to its end whatever thread calls it: a caller that needs to stop it holds a token of its own.
void Nahravac::smichej(const fs::path& slozka) { tyrka::smichej(slozka, std::stop_token{}); }

// ---- pause and resume --------------------------------------------------------------------------------------

void Nahravac::pozastav() {
  {
    std::lock_guard z(zamek_);
    if (!rezim_ || !osa_.pozastav(ted())) return;
  }
  const nanoseconds ted = host();
  fronta_->async([this, ted] { osa_.pozastavVzorky(ted); });
  mic_->nastavUroven(0.0f);
  ovladani_->async([this] {
    mic_->pozastav();
    mic_->nastavUroven(0.0f);
  });
}

void Nahravac::pokracuj() {
  {
    std::lock_guard z(zamek_);
    if (!osa_.pokracuj(ted())) return;
  }
  const nanoseconds hostNyni = host();
  fronta_->async([this, hostNyni] { osa_.pokracujVzorky(hostNyni); });
  const auto ted = this->ted();
  signalMikrofonu_.store(naNs(ted));
  signalSystemu_.store(naNs(ted));
  vynulujSlaby();
  ovladani_->async([this] { mic_->pokracuj(); });
}

bool Nahravac::pozastaveno() const { return pauzaOd().has_value(); }

int Nahravac::delka() const { return osa_.delka(ted()); }

// ---- the weak-microphone watch -----------------------------------------------------------------------------

void Nahravac::vynulujSlaby() { zachrana_->vynuluj(sekundOd1970(ted())); }

bool Nahravac::chybiDruhaStrana() {
  if (!rezim() || pozastaveno()) return false;
  return zachrana_->chybiDruhaStrana(sekundOd1970(ted()));
}

void Nahravac::sSlabym(const std::function<void(HlidacSlabehoMikrofonu&)>& prace) { zachrana_->sHlidacem(prace); }

void Nahravac::zachranMikrofon(std::function<void(std::pair<bool, bool>)> hotovo) {
  ovladani_->async([this, hotovo = std::move(hotovo)] {
    const auto vysledek = zachrana_->zachran();
    if (hotovo) hotovo(vysledek);
  });
}

// ---- the capture stream ------------------------------------------------------------------------------------

bool Nahravac::obnov() { return stream_->obnov(rezim()); }

void Nahravac::prepniZdroj(uint32_t okno) { stream_->prepniZdroj(rezim(), okno); }

void Nahravac::hlidejOkno() { stream_->hlidejOkno(rezim()); }

bool Nahravac::beziBezZastaveni(uint64_t nahravka) const {
  return !konec_.load() && rezim() && !uklada_.load() && nahravka_.load() == nahravka;
}

void Nahravac::naChybuStreamu(const std::string& popis) {
  // Reconnecting waits for the platform and for pauses between attempts: never on the capture queue or
  // the main thread. The outcome reaches the application on the main thread.
  obsluha_->async([this, popis, nahravka = nahravka_.load()] {
    // Idle, a stop runs already (it stopped the stream itself), or the recording this came from has ended and
    // another one began: nothing to reconnect or report.
    if (!beziBezZastaveni(nahravka)) return;
    if (obnov()) {
      auto f = zavislosti_.obnoveno;
      naHlavnim(f ? std::function<void()>([f] { f(); }) : nullptr);
      return;
    }
    ukonciPoSelhani(nahravka, duvodKonce(popis));
  });
}

// ---- sample routing (capture queue) ------------------------------------------------------------------------

void Nahravac::naVzorek(const ZachytavaciStream::Vzorek& vzorek, TypVystupu typ) {
  if (videoFronta_) {
    if (const auto* snimek = std::get_if<media::SnimekVidea>(&vzorek)) {
      if (typ == TypVystupu::obraz) video_->snimek(*snimek);
      return;
    }
    const auto& blok = std::get<media::ZvukovyBlok>(vzorek);
    if (typ == TypVystupu::zvuk) video_->zvukPocitace(blok);
    if (typ == TypVystupu::mikrofon) video_->mikrofon(blok);
    return;
  }

  // A meeting: only the computer's sound counts; its microphone is recorded on its own path.
  if (typ == TypVystupu::obraz || !schuzkaFronta_) return;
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

  const auto zivy = zivy_.load();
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

void Nahravac::naSelhaniStopy(const SelhaniStopy& selhani) {
  if (auto f = zavislosti_.stopaSelhala) naHlavnim([f, selhani] { f(selhani); });
  if (!selhani.plnyDisk) return;
  // A full disk: going on would only record nothing. The recording stops now with what it has. The writer's
  // own words are in the log already.
  obsluha_->async([this, selhani, nahravka = nahravka_.load()] {
    if (!beziBezZastaveni(nahravka)) return;
    ukonciPoSelhani(nahravka, "Na disku došlo místo při zápisu " + selhani.stopa + ", nahrávání se zastavilo.");
  });
}

std::function<bool()> Nahravac::dosloMisto(std::shared_ptr<sys::RezervaMista> rezerva, std::string stopa) {
  if (!rezerva) return {};
  return [this, rezerva = std::move(rezerva), stopa = std::move(stopa)] {
    if (rezerva->uvolni()) {
      zapisDoLogu("nahrávání: na disku došlo místo při zápisu " + stopa + ", rezerva uvolněna, nahrávání končí");
      naSelhaniStopy(SelhaniStopy{stopa, "na disku není místo", true});
    }
    return rezerva->vracena();
  };
}

void Nahravac::vratRezervu() {
  std::shared_ptr<sys::RezervaMista> rezerva;
  {
    std::lock_guard z(zamek_);
    rezerva = std::move(rezerva_);
    rezerva_.reset();
  }
  if (rezerva) rezerva->uvolni();
}

void Nahravac::ukonciPoSelhani(uint64_t nahravka, const std::string& duvod) {
  if (auto zastavit = zavislosti_.zastavit) {
    // The application's control stops it, so everything that follows a stop follows this one too.
    naHlavnim([zastavit, nahravka, duvod] { zastavit(nahravka, duvod); });
    return;
  }
  const auto ulozeno = zastav();
  auto f = zavislosti_.pryc;
  const std::string text = ulozeno ? duvod + kUlozeno : duvod;
  naHlavnim(f ? std::function<void()>([f, text] { f(text); }) : nullptr);
}

// ---- finishing interrupted meetings ------------------------------------------------------------------------

std::string Nahravac::iso8601(system_clock::time_point cas) { return casIso(cas); }

void Nahravac::dokonciPrerusene() {
  if (!necinny()) return;
  prerusene_.dokonci(koren() / "schuzky");
  prerusene_.dokonciVidea(koren() / "videa");
}

}  // namespace tyrka
