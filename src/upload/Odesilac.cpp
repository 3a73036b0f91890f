/*
 * Schedules the catch-up work for recordings on background threads and holds the file helpers that
 * work shares. There are three jobs, a general pass, a movie job and an audio job, each started
 * through spustUlohu and kept to one run at a time by its own atomic flag. Single recordings wait
 * in queues under frontyZamek_; the movie job passes each meeting it has handled to the audio
 * queue and starts the audio job when it ends. A recording must be queued before its job is
 * started, since the job's closing step looks at the queue once more after the flag is cleared.
 */
#include "upload/Odesilac.h"
#include "platform/sys/Vlakna.h"
#include "base/TextChyby.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <span>
#include <thread>

#include "base/OrgNahravky.h"
#include "base/Sluzba.h"
#include "platform/media/CteckaZvuku.h"
#include "platform/media/InfoMedia.h"
#include "platform/media/ZapisZvuku.h"
#include "platform/sys/AtomickyZapis.h"
#include "platform/sys/Log.h"
#include "platform/sys/SdilenyJson.h"

namespace tyrka {
namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// Utility work yields to everything the user is waiting for: the thread's nice value goes up by 10.
bool spustVlakno(sys::Vlakna& vlakna, Odesilac::Priorita priorita, std::function<void()> prace) {
  return vlakna.spust("odesílač", [priorita, prace = std::move(prace)](std::stop_token) {
    if (priorita == Odesilac::Priorita::uzitkova) {
      // On Linux the nice value belongs to a thread, so the thread id limits the change to this
      // worker.
      const auto tid = static_cast<id_t>(::gettid());
      // A nice value of -1 is a valid answer of getpriority as well as its error mark. Only errno
      // tells them apart, so it has to be cleared before the call.
      errno = 0;
      const int ted = ::getpriority(PRIO_PROCESS, tid);
      // The sum is capped at 19, the weakest priority: 0 becomes 10, while 12 becomes 19.
      if (errno == 0) ::setpriority(PRIO_PROCESS, tid, std::min(19, ted + 10));
    }
    prace();
  });
}

// At 32000 bits per second the upload copy takes 4000 bytes for each second, about 14.4 MB for an
// hour of sound.
constexpr int kFrekvenceKopie_hz = 24000;
constexpr int kTokKopie_bps = 32000;
constexpr int kFrekvenceStopy_hz = 48000;
constexpr int kTokStopy_bps = 96000;
// Counted in frames: at 48000 Hz one block is about 1.37 seconds of sound, which bounds the memory
// used however long the recording is.
constexpr std::int64_t kBlokStopy = 65536;

// The first audio track of `zdroj` as mono AAC in an M4A file, streamed in blocks of `blok` frames. The
// media layer writes under a temporary name and renames only a finished file. Throws media errors.
void prekodujNaAac(const fs::path& zdroj, const fs::path& cil, int frekvence_hz, int tok_bps, std::int64_t blok) {
  media::VolbyCteniZvuku cteni;
  cteni.stopa = 0;
  cteni.frekvence_hz = frekvence_hz;
  cteni.kanaly = 1;
  cteni.kus_snimku = blok;
  media::CteckaZvuku ctecka(zdroj, cteni);
  media::VolbyZapisuZvuku zapis;
  zapis.format = media::FormatZvukovehoSouboru::aacM4a;
  zapis.frekvence_hz = frekvence_hz;
  zapis.kanaly = 1;
  zapis.bitovyTok_bps = tok_bps;
  media::ZapisZvuku zapisovac(cil, zapis);
  while (auto kus = ctecka.dalsi()) {
    // With one channel a frame is a single sample, so the frame count can serve as the length of
    // the span. More channels would need it multiplied.
    zapisovac.zapis(std::span<const float>(kus->vzorky.data(), static_cast<std::size_t>(kus->snimku)));
  }
  zapisovac.dokonci();
}

}  // namespace

Odesilac::~Odesilac() = default;

// The returned function keeps a reference, so the thread set must outlive every copy of it.
Odesilac::SpustNaPozadi Odesilac::naPozadiV(sys::Vlakna& vlakna) {
  return [&vlakna](Priorita priorita, std::function<void()> prace) {
    return spustVlakno(vlakna, priorita, std::move(prace));
  };
}

Odesilac::Odesilac(Zavislosti zavislosti) : zavislosti_(std::move(zavislosti)) {
  // Fills in only what the caller left empty. The thread set is created only when no way to run in
  // the background was given, and it lives on the heap, so the reference held by naPozadi stays
  // valid.
  if (!zavislosti_.naPozadi) {
    vlakna_ = std::make_unique<sys::Vlakna>("odesílač");
    zavislosti_.naPozadi = naPozadiV(*vlakna_);
  }
  if (!zavislosti_.vypisSchuzky) zavislosti_.vypisSchuzky = &Odesilac::slozkySchuzek;
  if (!zavislosti_.popisChyby) {
    zavislosti_.popisChyby = [](const std::exception_ptr& chyba) { return textChyby(chyba); };
  }
}

// Runs prace in the background unless the job already runs or no token is at hand; in both cases
// it returns without waiting. Queued recordings are not touched then and stay for a later start.
// The flag is captured by reference, so it must outlive the job.
void Odesilac::spustUlohu(std::atomic<bool>& vlajka, Priorita priorita,
                          std::function<void(const std::string& token)> prace, std::function<void()> potom) {
  if (vlajka.load()) return;
  const auto token = zavislosti_.sluzba.tokenTed();
  if (!token) return;
  bool volna = false;
  // The load above is only a quick way out. This exchange decides: of two threads that both saw
  // the flag clear, one sets it and the other leaves.
  if (!vlajka.compare_exchange_strong(volna, true)) return;
  try {
    const bool spusteno = zavislosti_.naPozadi(priorita, [&vlajka, prace = std::move(prace), potom = std::move(potom), token = *token] {
      try {
        prace(token);
      } catch (const std::exception& e) {
        zapisDoLogu(std::string("odesílač: úloha skončila chybou: ") + e.what());
      } catch (...) {
        zapisDoLogu("odesílač: úloha skončila neznámou chybou");
      }
      // The flag is cleared before potom runs, because potom may start this same job again and
      // would be turned away by a flag still set. The handlers above make sure that a failed job
      // gets here too.
      vlajka.store(false);
      if (potom) potom();
    });
    // The job was not accepted, so nobody else will clear the flag; left set, it would block every
    // later start.
    if (!spusteno) vlajka.store(false);
  } catch (const std::exception& e) {
    vlajka.store(false);
    zapisDoLogu(std::string("odesílač: úlohu nejde spustit: ") + e.what());
  }
}

void Odesilac::dohon(const fs::path& koren) {
  movHned(koren);
  zvukHned(koren);
  spustDohon(koren);
}

// Queued before the start: if the pass is already running, the recording is taken either by its
// loop or by the check it makes at its end.
void Odesilac::dohon(const ZaznamNahravky& nahravka) {
  movHned(nahravka);
  {
    std::lock_guard l(frontyZamek_);
    dohonFronta_.push_back(nahravka);
  }
  spustDohon(std::nullopt);
}

void Odesilac::spustDohon(const std::optional<fs::path>& koren) {
  // The pass reads the token again for each recording it uploads.
  spustUlohu(
      bezi_, Priorita::uzitkova,
      [this, koren](const std::string&) {
        if (koren) dohonPruchod(*koren);
        while (auto n = vezmi(dohonFronta_)) dohonNahravky(*n);
      },
      [this] {
        // Started without a root, the new run only drains the queue and does not repeat the pass
        // over all folders.
        if (ceka(dohonFronta_)) spustDohon(std::nullopt);
      });
}

void Odesilac::dohonNahravky(const ZaznamNahravky& nahravka) {
  if (nahravka.druh == DruhNahravky::video) {
    if (const auto token = zavislosti_.sluzba.tokenTed()) posliZvukVidea(nahravka.cesta, *token);
    return;
  }
  // The steps below partly take lists, so the meeting is wrapped in a list of one. Their order
  // follows dohonPruchod, with the organisation compared before anything is sent.
  const std::vector<fs::path> slozka{nahravka.cesta};
  srovnejOrgZeServeru(slozka);
  odesli(nahravka.cesta);
  prepisZnovuZVycisteneho(nahravka.cesta);
  dohonStavCisteni(slozka);
  posliStopySchuzek(slozka);
}

void Odesilac::movHned(const fs::path& koren) { spustMov(koren); }

void Odesilac::movHned(const ZaznamNahravky& nahravka) {
  if (nahravka.druh != DruhNahravky::schuzka) return;
  {
    std::lock_guard l(frontyZamek_);
    movFronta_.push_back(nahravka);
  }
  spustMov(std::nullopt);
}

void Odesilac::zvukHned(const fs::path& koren) { spustZvukHned(koren); }

// Takes the oldest entry, or nothing from an empty queue. The entry is moved out under the lock
// and worked on after its release, so others can queue recordings during a long upload.
std::optional<ZaznamNahravky> Odesilac::vezmi(std::vector<ZaznamNahravky>& fronta) {
  std::lock_guard l(frontyZamek_);
  if (fronta.empty()) return std::nullopt;
  ZaznamNahravky prvni = std::move(fronta.front());
  fronta.erase(fronta.begin());
  return prvni;
}

bool Odesilac::ceka(const std::vector<ZaznamNahravky>& fronta) {
  std::lock_guard l(frontyZamek_);
  return !fronta.empty();
}

void Odesilac::spustMov(const std::optional<fs::path>& koren) {
  // The movie may have carried the audio, or not: the audio-now loop decides, once the movie loop is
  // idle again. A recording queued after the job took its last one but before its flag cleared finds the
  // flag still set: the job's end starts the job again for it.
  spustUlohu(
      movBezi_, Priorita::uzitkova,
      [this, koren](const std::string& token) {
        if (koren) movSmycka(*koren, token);
        while (auto n = vezmi(movFronta_)) {
          movSchuzky(n->cesta, token);
          // Locked only after movSchuzky has returned. The meeting goes to the audio queue whether
          // or not its movie was sent, and the audio loop decides what is left to do.
          std::lock_guard l(frontyZamek_);
          zvukFronta_.push_back(std::move(*n));
        }
      },
      [this, koren] {
        // The run over a root also drains zvukFronta_ afterwards, so meetings queued by this job
        // are covered in either branch.
        if (koren) {
          zvukHned(*koren);
        } else {
          spustZvukHned(std::nullopt);
        }
        if (ceka(movFronta_)) spustMov(std::nullopt);
      });
}

// Runs at the user's priority, so unlike the other two jobs its thread keeps its nice value.
void Odesilac::spustZvukHned(const std::optional<fs::path>& koren) {
  spustUlohu(
      zvukHnedBezi_, Priorita::uzivatelska,
      [this, koren](const std::string& token) {
        if (koren) zvukHnedSmycka(*koren, token);
        while (auto n = vezmi(zvukFronta_)) zvukHnedSchuzky(n->cesta, token);
      },
      [this] {
        if (ceka(zvukFronta_)) spustZvukHned(std::nullopt);
      });
}

std::vector<fs::path> Odesilac::slozkySchuzek(const fs::path& koren) {
  std::vector<fs::path> slozky;
  std::error_code chyba;
  fs::directory_iterator it(koren / "schuzky", chyba);
  // A root without a "schuzky" folder gives an empty list, not an error. A failure partway through
  // the listing below keeps the folders found so far.
  if (chyba) return slozky;
  for (const fs::directory_iterator konec; it != konec; it.increment(chyba)) {
    if (chyba) break;
    std::error_code c;
    if (it->is_directory(c)) slozky.push_back(it->path());
  }
  // Directory iteration has no defined order. movSmycka reverses this one to get the newest first,
  // which relies on folder names that sort by time.
  std::stable_sort(slozky.begin(), slozky.end(),
                   [](const fs::path& a, const fs::path& b) { return a.string() < b.string(); });
  return slozky;
}

void Odesilac::dohonPruchod(const fs::path& koren) {
  const std::vector<fs::path> slozky = zavislosti_.vypisSchuzky(koren);
  srovnejOrgZeServeru(slozky);
  // Each step goes through all meetings before the next one begins, so every meeting gets its
  // upload attempt before any is transcribed again.
  for (const auto& s : slozky) odesli(s);
  for (const auto& s : slozky) prepisZnovuZVycisteneho(s);
  dohonStavCisteni(slozky);
  doplnVycisteno(slozky);
  shrnVidea(koren);
  posliZvukyVidei(koren);
  posliStopyVidei(koren);
  posliStopySchuzek(slozky);
}

// ---- the loops and steps still to come: each says so and leaves every file as it is ----

// ---- shared helpers ----

bool Odesilac::zmensi(const fs::path& zdroj, const fs::path& cil) {
  std::error_code chyba;
  // An older copy is removed first; otherwise it would survive a failed encoding and pass for a
  // copy of the present source.
  fs::remove(cil, chyba);
  try {
    // Written under a temporary name and renamed at the end: a failed encoding never leaves a target
    // that a later step would take for a complete upload copy.
    prekodujNaAac(zdroj, cil, kFrekvenceKopie_hz, kTokKopie_bps, kFrekvenceKopie_hz);
    return true;
  } catch (const std::exception&) {
    fs::remove(cil, chyba);
    return false;
  }
}

std::optional<json> Odesilac::meta(const fs::path& slozka) { return sys::SdilenyJson::precti(slozka / "metadata.json"); }

// Merges the caller's edit into whatever the file holds now: precteno is what the caller read,
// upraveno is the same after its changes. With {a:1, b:2} read, {a:1, b:3} edited and {a:5, b:2}
// now on disk, the result is {a:5, b:3}.
void Odesilac::ulozMeta(const fs::path& slozka, const json& precteno, const json& upraveno) {
  if (!upraveno.is_object()) return;
  const json puvodni = precteno.is_object() ? precteno : json::object();
  const fs::path cesta = slozka / "metadata.json";
  try {
    // Reading, merging and writing share one lock, so a change made by another holder of it cannot
    // fall between them and be lost.
    sys::SdilenyJson::podZamkem(cesta, [&] {
      json vysledek;
      if (auto ted = sys::SdilenyJson::precti(cesta)) {
        vysledek = std::move(*ted);
        for (const auto& [klic, hodnota] : upraveno.items()) {
          const auto it = puvodni.find(klic);
          // Only keys the caller added or changed are copied. An untouched key keeps the value on
          // disk, even if that is newer than what the caller read.
          if (it == puvodni.end() || *it != hodnota) vysledek[klic] = hodnota;
        }
        for (const auto& [klic, hodnota] : puvodni.items()) {
          // A key the caller removed is removed from the file as well, except those that begin
          // with "cisteni", which stay even when the edit lacks them.
          if (!upraveno.contains(klic) && klic.rfind("cisteni", 0) != 0) vysledek.erase(klic);
        }
      } else {
        std::error_code chyba;
        if (fs::exists(cesta, chyba)) sys::SdilenyJson::prectiPodZamkem(cesta, "metadata");  // sets it aside
        vysledek = upraveno;
      }
      sys::zapisAtomicky(cesta, sys::SdilenyJson::naText(vysledek));
    });
  } catch (const std::exception&) {
    // The next pass repeats whatever depended on it.
  }
}

bool Odesilac::soukroma(const fs::path& slozka) {
  const auto m = meta(slozka);
  if (!m) return false;
  const auto it = m->find("soukroma");
  // Only a boolean true marks a meeting as private; missing metadata, a number or the text "true"
  // does not.
  return it != m->end() && it->is_boolean() && it->get<bool>();
}

std::optional<fs::file_time_type> Odesilac::zmeneno(const fs::path& soubor) {
  std::error_code chyba;
  const auto cas = fs::last_write_time(soubor, chyba);
  if (chyba) return std::nullopt;
  return cas;
}

// Settles which organisation a recording belongs to, where cekana is the one the caller expected.
// With A in the folder, A expected and B from the server, B is stored and returned. With C in the
// folder, it was changed here in the meantime, so C stays and is returned.
std::optional<std::string> Odesilac::srovnejOrg(const fs::path& slozka, const std::optional<std::string>& org,
                                                const std::optional<std::string>& cekana) {
  const auto vTyrce = OrgNahravky::org(slozka);
  if (org && !org->empty() && *org != cekana.value_or("")) {
    // The three cases together mean that the folder differs from the expectation: set where none
    // was expected, set to another value, or missing where one was expected.
    const bool zmenenoNaPocitaci = (vTyrce && !cekana) || (vTyrce && cekana && *vTyrce != *cekana) ||
                                   (!vTyrce && cekana);
    if (zmenenoNaPocitaci) return OrgNahravky::org(slozka);
    OrgNahravky::zapamatuj(slozka, org);
    zapisDoLogu(slozka.filename().string() + ": organizace podle serveru " + *org + " (v týrce byla " +
                (cekana ? *cekana : std::string("aktivní")) + ")");
    return org;
  }
  return vTyrce ? vTyrce : cekana;
}

std::vector<std::pair<std::string, fs::path>> Odesilac::vytahniStopy(const fs::path& film, const fs::path& slozka,
                                                                     const VytahniStopu& vytahniStopu) {
  std::error_code chyba;
  fs::create_directories(slozka, chyba);
  std::size_t stop = 0;
  try {
    stop = media::zjistiInfo(film).zvukoveStopy().size();
  } catch (const std::exception&) {
    return {};
  }
  if (stop == 0 || !vytahniStopu) return {};
  // A single track is named "mic". With two or more, the first is "system" and the second "mic",
  // and further tracks are left out: three tracks still give two files.
  const std::vector<std::string> jmena = stop == 1 ? std::vector<std::string>{"mic"}
                                                   : std::vector<std::string>{"system", "mic"};
  std::vector<std::pair<std::string, fs::path>> vysledek;
  for (std::size_t i = 0; i < jmena.size(); ++i) {
    const fs::path prac = slozka / ("stopa" + std::to_string(i) + ".caf");
    const fs::path cil = slozka / (jmena[i] + ".m4a");
    // The result is all or nothing: one track that fails empties the whole list, so a caller never
    // gets "system" without "mic".
    if (!vytahniStopu(film, static_cast<int>(i), prac)) return {};
    try {
      prekodujNaAac(prac, cil, kFrekvenceStopy_hz, kTokStopy_bps, kBlokStopy);
    } catch (const std::exception&) {
      return {};
    }
    // The working file goes as soon as its track is encoded, so two of them do not take up disk
    // space at once.
    fs::remove(prac, chyba);
    vysledek.emplace_back(jmena[i], cil);
  }
  return vysledek;
}

}  // namespace tyrka
