/*
 * Cleans and transcribes a meeting's two tracks while the call still runs, so that little is left
 * at its end. Samples enter osa_ through pridej(); a timer on the object's own queue runs tik(),
 * which sends each complete block through zpracuj() to the cleaned files and the transcript.
 * dokonci() closes the input and, on the same queue, handles the remainder and mixes the output.
 * vypni() gives up for good and deletes the work folder. zamek_ guards what other threads also
 * touch, while the state of the block work is used on the queue without it.
 */
#include "cleaning/CisteniZive.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QUuid>
#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>

#include "base/Koren.h"
#include "base/KrivkaZesileni.h"
#include "cleaning/Chyba.h"
#include "cleaning/DeepFilter.h"
#include "cleaning/Hlidac.h"
#include "cleaning/Mix.h"
#include "cleaning/OzvenaRusic.h"
#include "cleaning/Soubory.h"
#include "cleaning/Statistiky.h"
#include "cleaning/Text.h"
#include "cleaning/Vytizeni.h"
#include "cleaning/Zapis.h"
#include "platform/dsp/Vektory.h"
#include "platform/media/CteckaPcm.h"
#include "platform/media/ZvukovyBlok.h"
#include "platform/sys/DocasnaSlozka.h"
#include "platform/sys/PracovniSlozky.h"
#include "platform/sys/Fronta.h"
#include "platform/sys/HlavniVlakno.h"
#include "platform/sys/Log.h"

namespace tyrka {

namespace fs = std::filesystem;
using CisteniZvuku::text;

namespace {

// Also compared in dokonciTed(), where a cancelled meeting gets no log line, unlike one switched
// off for another reason.
constexpr const char* kZruseno = "zrušeno";
// Index 0 is the microphone and 1 the computer's sound in every per-track array here, so 1 - i is
// the other track.
constexpr const char* kJmena[2] = {"mic", "system"};
constexpr double kSlysetPrah[2] = {1e-5, 1e-4};  // RMS × pre-gain of an audible block
constexpr float kKorelacePrah = 0.06f;
constexpr int64_t kNejmensiZpozdeniSystemu = 1'920;  // 40 ms: less is the microphone's own copy, not an echo
constexpr int64_t kPredstihAec = 2'048;
constexpr int64_t kReproduktorPod = 4'800;  // 100 ms
constexpr int kUtlumZive = 35;


// Writes samples × g as a working-format file.
void zapisCaf(const float* v, int64_t n, const fs::path& soubor, float g = 1.0f) {
  CisteniZvuku::Zapis z(soubor, CisteniZvuku::Zapis::Typ::caf);
  if (g == 1.0f) {
    z.zapis(v, n);
  } else {
    // The scaled copy is made piece by piece, so the buffer never exceeds kKus samples; the last
    // piece takes what remains.
    std::vector<float> buf(static_cast<size_t>(std::min<int64_t>(n, CisteniZvuku::Zapis::kKus)));
    for (int64_t d = 0; d < n; d += CisteniZvuku::Zapis::kKus) {
      const int64_t c = std::min<int64_t>(CisteniZvuku::Zapis::kKus, n - d);
      for (int64_t i = 0; i < c; ++i) buf[static_cast<size_t>(i)] = v[d + i] * g;
      z.zapis(buf.data(), c);
    }
  }
  z.zavri();
}

// The whole file as one channel.
std::vector<float> nactiMono(const fs::path& soubor, int64_t n) {
  media::CteckaPcm c(soubor);
  // Filled with zeros first: a file shorter than n ends in silence, and callers may index up to n
  // without checking.
  std::vector<float> v(static_cast<size_t>(std::max<int64_t>(n, 0)), 0.0f);
  int64_t precteno = 0;
  while (precteno < n) {
    const int64_t r = c.ctiMono(v.data() + precteno, n - precteno);
    if (r <= 0) break;
    precteno += r;
  }
  return v;
}

std::string noveUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString(); }

// Background work of the cleaner's thread gives way to the user's programs (utility priority).
void snizPrioritu() { ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 10); }

}  // namespace

// ---- process-wide settings -------------------------------------------------------------------------------

double CisteniZive::cpu() {
  // Adds user and system time of this process and of the children it has already waited for; a
  // failed query counts as zero. Only the difference between two readings is useful.
  double s = 0;
  for (int kdo : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    rusage r{};
    if (::getrusage(kdo, &r) != 0) continue;
    s += static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
         static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
  }
  return s;
}

// ---- life --------------------------------------------------------------------------------------------------

std::shared_ptr<CisteniZive> CisteniZive::vytvor(const std::string& nazev) { return vytvor(nazev, {}); }

// Fills empty dependencies with the real ones and returns null instead of throwing when the folder
// or the files cannot be made.
std::shared_ptr<CisteniZive> CisteniZive::vytvor(const std::string& nazev, Zavislosti z) {
  if (!z.ted) z.ted = [] { return Hodiny::now(); };
  if (!z.cpu_s) z.cpu_s = &CisteniZive::cpu;
  if (!z.vytizeno) z.vytizeno = [] { return CisteniZvuku::vytizeno(); };
  if (!z.prehraty) z.prehraty = [] { return CisteniZvuku::prehraty(); };
  if (!z.deepFilter) z.deepFilter = [] { return CisteniZvuku::deepFilter(); };
  // Declared outside the try so that the handler can remove a folder made before the failure.
  fs::path prac;
  try {
    // Large work files stay on the recordings' file system, never in a RAM-backed /tmp.
    const fs::path slozka = z.slozka.empty() ? sys::docasnaSlozkaNa(koren()) : z.slozka;
    prac = slozka / ("zrm-cisteni-zive-" + noveUuid());
    std::shared_ptr<CisteniZive> c(new CisteniZive(nazev, std::move(z), prac));
    fs::create_directories(prac);
    sys::oznacVlastnika(prac);  // left by a killed process, it is removed at the next start
    for (const fs::path& soubor : c->soubory_)
      c->zapisy_.push_back(std::make_unique<CisteniZvuku::Zapis>(soubor, CisteniZvuku::Zapis::Typ::caf));
    return c;
  } catch (const std::exception& e) {
    zapisDoLogu("schůzka " + nazev + ": čištění během hovoru se nespustilo (" + e.what() + "), vyčistí se po hovoru");
    std::error_code ec;
    if (!prac.empty()) fs::remove_all(prac, ec);
    return nullptr;
  }
}

// soubory_ is built from prac_ and prepis_ from z_, so those two members must be initialised
// first; the order of declaration in the class decides that, not this list.
CisteniZive::CisteniZive(std::string nazev, Zavislosti z, fs::path prac)
    : nazev_(std::move(nazev)),
      z_(std::move(z)),
      prac_(std::move(prac)),
      soubory_{prac_ / "mic-cisty.caf", prac_ / "system-cisty.caf"},
      filtry_{CisteniZvuku::Filtr::rec(), CisteniZvuku::Filtr::rec()},
      prepis_(z_.rec.value_or(CisteniZvuku::RecProCisteni{})),
      vlakno_(std::make_unique<sys::Fronta>("cisteni-zive")) {
  // The priority applies to the calling thread's id, so it has to be set by work on the queue and
  // not here.
  vlakno_->async(snizPrioritu);
}

CisteniZive::~CisteniZive() {
  {
    std::lock_guard l(zamek_);
    // Cancelled first, so that no new tick is started while the queue is being closed.
    if (casovac_) casovac_->zrus();
  }
  if (vlakno_ && vlakno_->jsemNaFronte()) {
    // The last reference went with work on our own queue (the finish's answer held it): a queue cannot join
    // itself, so it is closed on the main thread once that work has returned.
    sys::naHlavnimVlakne([f = std::shared_ptr<sys::Fronta>(std::move(vlakno_))] {});
  } else {
    vlakno_.reset();
  }
  // The writers go before the folder their files lie in, and after the queue whose work uses them.
  zapisy_.clear();
  std::error_code ec;
  fs::remove_all(prac_, ec);
}

void CisteniZive::spust() {
  std::lock_guard l(zamek_);
  // A second start, or one after the switch-off or the finish, does nothing.
  if (spusteno_ || vypnutoDuvod_ || konecVstupu_) return;
  spusteno_ = true;
  // The timer holds only a weak reference: a strong one would form a circle through casovac_ and
  // the object would never be destroyed.
  std::weak_ptr<CisteniZive> slaby = weak_from_this();
  casovac_ = vlakno_->opakuj(kTik, kTik, [slaby] {
    if (auto c = slaby.lock()) c->tik();
  });
  zapisDoLogu("schůzka " + nazev_ + ": čištění a přepis během hovoru zapnuto");
}

void CisteniZive::pridej(int stopa, double cas, const float* vzorky, int64_t pocet) {
  std::lock_guard l(zamek_);
  // Samples are accepted before spust() too and wait in osa_; after the switch-off or the finish
  // they are dropped.
  if (vypnutoDuvod_ || konecVstupu_) return;
  osa_.pridej(stopa, cas, vzorky, pocet);
}

void CisteniZive::pridej(const media::ZvukovyBlok& blok, int stopa, std::chrono::nanoseconds od) {
  // Only mono 32-bit float blocks at 48,000 Hz are taken; other blocks are dropped without a word.
  if (blok.roviny.empty() || blok.format != media::FormatVzorku::float32 || blok.kanaly != 1 ||
      blok.frekvence_hz != 48'000 || blok.snimku <= 0)
    return;
  // The count is limited by the bytes really present: a plane of 4,096 bytes holds 1,024 samples,
  // even if the block claims more.
  const int64_t pocet = std::min<int64_t>(blok.snimku, static_cast<int64_t>(blok.roviny[0].size() / sizeof(float)));
  pridej(stopa, std::chrono::duration<double>(blok.cas - od).count(), blok.floaty(), pocet);
}

void CisteniZive::zrus() {
  {
    std::lock_guard l(zamek_);
    if (casovac_) casovac_->zrus();
    casovac_.reset();
  }
  // The switch-off runs on the queue because it closes the writers and deletes the folder. A block
  // being cleaned at that moment therefore ends first, and the reference keeps the object alive
  // until then.
  auto c = shared_from_this();
  vlakno_->async([c] { c->vypni(kZruseno, true); });
}

std::optional<std::string> CisteniZive::vypnutoDuvod() const {
  std::lock_guard l(zamek_);
  return vypnutoDuvod_;
}

std::vector<CisteniZive::Mereni> CisteniZive::mereni() const {
  std::lock_guard l(zamek_);
  return mereni_;
}

void CisteniZive::pockej() {
  // An empty job placed behind the others: once it has run, so has everything queued before it.
  vlakno_->sync([] {});
}

void CisteniZive::tikProTest() {
  auto c = shared_from_this();
  vlakno_->sync([c] { c->tik(); });
}

// ---- the clock ---------------------------------------------------------------------------------------------

bool CisteniZive::smi() const { return !z_.rec || !z_.rec->smiTed || z_.rec->smiTed(); }

CisteniZvuku::Hlidac& CisteniZive::hlidac() {
  // Made at first use, because weak_from_this() gives nothing yet in the constructor. The watchdog
  // allows work until there is a switch-off reason or termin_ has passed; during the call termin_
  // is the largest time, so only the finish has a deadline.
  if (!hlidac_) {
    std::weak_ptr<CisteniZive> slaby = weak_from_this();
    hlidac_ = std::make_shared<CisteniZvuku::Hlidac>(
        [slaby] {
          const auto c = slaby.lock();
          if (!c) return false;
          std::lock_guard l(c->zamek_);
          return !c->vypnutoDuvod_ && c->z_.ted() < c->termin_;
        },
        z_.ted);
  }
  return *hlidac_;
}

void CisteniZive::tik() {
  if (vypnutoDuvod()) return;
  // Overheating ends live cleaning for good, whereas a dictation or a busy computer below only
  // leaves the blocks for a later tick.
  if (z_.prehraty()) {
    vypni("Mac je přehřátý", false);
    return;
  }
  std::optional<int64_t> d;
  // Takes as many blocks as are ready, asking every condition again before each, since one block
  // can take long.
  for (;;) {
    {
      std::lock_guard l(zamek_);
      if (vypnutoDuvod_) break;
      d = osa_.dostupne(false);
    }
    if (!d || hotovo_ >= *d) break;
    const Blok blok{hotovo_, hotovo_ + kBlok, hotovo_ + kBlok + kVyhled};
    // The look-ahead must have arrived too: with blocks of B samples and a look-ahead of V, the
    // third block starts at 2B and waits for 3B + V.
    if (*d < blok.s1) break;
    if (!smi()) break;  // a dictation runs
    if (auto v = z_.vytizeno()) {
      posledniVytizeni_ = std::move(v);
      break;
    }
    // No block is retried: a failure ends live cleaning.
    try {
      zpracuj(blok);
    } catch (...) {
      vypni(popis(std::current_exception()), false);
      return;
    }
  }
  {
    std::lock_guard l(zamek_);
    if (vypnutoDuvod_) return;
    // Read again, because samples kept arriving while the blocks were cleaned.
    d = osa_.dostupne(false);
  }
  // The backlog counts whatever caused it, pauses included: with 480,000 samples done and
  // 1,920,000 available it is 30 s, which is compared with the limit.
  if (d && static_cast<double>(*d - hotovo_) / 48'000.0 > kZpozdeni_s) {
    std::string duvod = "nestíhá, nevyčištěno " + std::to_string((*d - hotovo_) / 48'000) + " s";
    if (posledniVytizeni_) duvod += ", " + *posledniVytizeni_;
    vypni(duvod, false);
  }
}

// ---- one block ---------------------------------------------------------------------------------------------

void CisteniZive::zpracuj(const Blok& blok) {
  using namespace CisteniZvuku;
  const auto df = z_.deepFilter();
  if (!df) throw Chyba("chybí deep-filter");
  const auto t0 = z_.ted();
  const double c0 = z_.cpu_s();
  Hlidac& h = hlidac();

  // The window: up to 10 s of history, the block and its look-ahead.
  const int64_t U = std::max<int64_t>(0, blok.a - kHistorie);
  // Positions inside the window, which begins at U. With 480,000 samples of history, a block
  // starting at 960,000 gives U = 480,000 and a = 480,000; the first block has no history, so both
  // are 0.
  const int64_t a = blok.a - U, b = blok.b - U, n = blok.s1 - U;
  std::vector<float> x[2];
  for (int i = 0; i < 2; ++i) {
    // The lock is held only while the samples are fetched, so recording is not held up by the long
    // work that follows.
    std::lock_guard l(zamek_);
    x[i] = osa_.usek(i, U, blok.s1);
  }

  // Level and audibility from the frames of every block so far.
  float g[2];
  bool slysi[2];
  for (int i = 0; i < 2; ++i) {
    double suma = 0;
    // Only the block itself is measured, not its history or look-ahead, so each sample enters
    // ramce_ once. The last frame may be shorter.
    for (int64_t p = a; p < b; p += kRamec) {
      const int64_t k = std::min(kRamec, b - p);
      double e = 0;
      for (int64_t j = 0; j < k; ++j) e += static_cast<double>(x[i][static_cast<size_t>(p + j)]) * x[i][static_cast<size_t>(p + j)];
      ramce_[i].push_back(e);
      suma += e;
    }
    Statistika s;
    s.ramce = ramce_[i];
    g[i] = predzesileni(s, static_cast<int64_t>(ramce_[i].size()) * kRamec);
    const double r = b > a ? std::sqrt(suma / static_cast<double>(b - a)) : 0.0;
    // The limits differ by track: an RMS of 0.00002 with a gain of 2 gives 0.00004, which is heard
    // on the microphone but counts as silence in the computer's sound.
    slysi[i] = r * static_cast<double>(g[i]) > kSlysetPrah[i];
  }

  // Delays, once both tracks are heard together; an accepted one stays for the call.
  if (slysi[0] && slysi[1] && (!zpozdeni_[0] || !zpozdeni_[1])) {
    std::vector<float> dec[2];
    for (int i = 0; i < 2; ++i) {
      dec[i].reserve(x[i].size() / 6 + 1);
      // Every sixth sample is enough for the search and leaves 8,000 per second; the delays are
      // still used below as counts at 48,000 Hz.
      for (size_t k = 0; k < x[i].size(); k += 6) dec[i].push_back(x[i][k]);
    }
    const int64_t m = static_cast<int64_t>(std::min(dec[0].size(), dec[1].size()));
    if (!zpozdeni_[0]) {
      const auto z = CisteniZvuku::zpozdeni(dec[0], dec[1], m);  // the computer's sound in the microphone
      // A weak match leaves the estimate empty, so the next block in which both tracks are heard
      // tries again.
      if (z.c >= kKorelacePrah) zpozdeni_[0] = Odhad{z.d, z.c};
    }
    if (!zpozdeni_[1]) {
      const auto z = CisteniZvuku::zpozdeni(dec[1], dec[0], m);  // the microphone in the computer's sound
      // A delay of 1,000 samples, about 21 ms, is refused here however strong the match.
      if (z.c >= kKorelacePrah && z.d >= kNejmensiZpozdeniSystemu) zpozdeni_[1] = Odhad{z.d, z.c};
    }
  }

  std::vector<std::vector<float>> vycistene(2);
  for (int i = 0; i < 2; ++i) {
    h.over();
    const std::string jmeno = kJmena[i];
    std::vector<float>& blokStopy = vycistene[static_cast<size_t>(i)];
    if (!slysi[i]) {
      // Silence is written at full length, so both cleaned files stay equally long and in step.
      // The old tail is dropped, because the next audible block does not follow on from it.
      blokStopy.assign(static_cast<size_t>(b - a), 0.0f);
      ocasy_[i].clear();
    } else {
      slyset_[i] = true;
      const fs::path f = prac_ / (jmeno + "-blok.caf");
      // Echo removal needs a known delay and a partner that is audible in this block; otherwise
      // the track goes on with just its gain applied.
      if (zpozdeni_[i] && slysi[1 - i]) {
        const fs::path surovy = prac_ / (jmeno + "-surovy.caf"), ref = prac_ / (jmeno + "-ref.caf");
        zapisCaf(x[i].data(), n, surovy);
        zapisCaf(x[1 - i].data(), n, ref);
        // The files hold raw samples and the gains are passed separately. The delay is handed over
        // 2,048 samples short but never below zero: 4,800 becomes 2,752 and 1,000 becomes 0.
        aec(surovy, g[i], ref, g[1 - i], std::max<int64_t>(0, zpozdeni_[i]->d - kPredstihAec), n, f, h);
        smazTise(surovy);
        smazTise(ref);
      } else {
        zapisCaf(x[i].data(), n, f, g[i]);
      }
      const float meritko = meritkoDF(f, n);
      const std::string jmenoKusu = jmeno + "-" + std::to_string(blok_);
      const auto kusy = deepFilterKusy(f, meritko, n, jmenoKusu, prac_, *df, h, n, false, kUtlumZive);
      smazTise(f);
      if (kusy.empty()) throw Chyba("buffer");
      std::vector<float> y = nactiMono(kusy[0].vystup, n);
      smazTise(kusy[0].vystup);
      std::error_code ec;
      // fs::remove() deletes a folder only when it is empty, which is why the piece's output is
      // removed first.
      fs::remove(prac_ / ("df-" + jmenoKusu), ec);
      // History and look-ahead only gave the noise suppression its context; just the block's own
      // samples are kept.
      blokStopy.assign(y.begin() + a, y.begin() + b);
      if (!ocasy_[i].empty()) {
        const int64_t L = std::min({static_cast<int64_t>(ocasy_[i].size()), b - a, kPrelinani});
        for (int64_t k = 0; k < L; ++k) {
          // The previous block's tail covers the same moment as this block's start, so the two are
          // blended to hide the seam. For L = 4 the new samples weigh 0.125, 0.375, 0.625 and
          // 0.875.
          const float w = (static_cast<float>(k) + 0.5f) / static_cast<float>(L);
          blokStopy[static_cast<size_t>(k)] = (1 - w) * ocasy_[i][static_cast<size_t>(k)] + w * blokStopy[static_cast<size_t>(k)];
        }
      }
      // The tail comes from the look-ahead, before the filter, to match the unfiltered start of
      // the next block. Without a look-ahead it is empty.
      ocasy_[i].assign(y.begin() + b, y.begin() + std::min(b + kPrelinani, n));
    }
    // The filter runs over silent blocks as well, so its state and level measurements have no
    // gaps.
    filtry_[i].proved(blokStopy.data(), static_cast<int64_t>(blokStopy.size()));
    zapisy_[static_cast<size_t>(i)]->zapis(blokStopy.data(), static_cast<int64_t>(blokStopy.size()));
  }
  // Frees both windows before the transcription starts.
  x[0] = {};
  x[1] = {};

  // Moved on only after both tracks are written, so hotovo_ is also the length of each cleaned
  // file.
  hotovo_ = blok.b;
  ++blok_;
  {
    std::lock_guard l(zamek_);
    osa_.uvolni(blok.b - kHistorie);  // the next block's history stays
  }
  const double tc = std::chrono::duration<double>(z_.ted() - t0).count();

  const auto t1 = z_.ted();
  prepis_.pridej(vycistene, false);
  // Timed apart from the cleaning: a slow transcription does not count towards the limit for one
  // block.
  const double tp = std::chrono::duration<double>(z_.ted() - t1).count();
  bool hovorBezi;
  {
    std::lock_guard l(zamek_);
    mereni_.push_back({blok_, static_cast<double>(blok.b - blok.a) / 48'000.0, tc, tp, z_.cpu_s() - c0});
    hovorBezi = termin_ == Hodiny::time_point::max();
  }
  // One slow block means the computer cannot keep up during a call: live cleaning stops for good. During the
  // finish a slow block is accepted.
  if (tc > z_.maxBlok_s && hovorBezi)
    throw Chyba("blok " + std::to_string(blok_) + " se čistil " + std::to_string(static_cast<int64_t>(tc)) + " s");
}

// ---- switching off -----------------------------------------------------------------------------------------

void CisteniZive::vypni(const std::string& duvod, bool tise) {
  {
    std::lock_guard l(zamek_);
    if (vypnutoDuvod_) return;  // the first reason wins
    vypnutoDuvod_ = duvod;
    osa_.vyprazdni();
    if (casovac_) casovac_->zrus();
    casovac_.reset();
  }
  // The writers are closed before the folder with their files is deleted.
  for (auto& z : zapisy_) {
    try {
      z->zavri();
    } catch (const std::exception&) {
      // The cleaned files go with the folder anyway.
    }
  }
  std::error_code ec;
  fs::remove_all(prac_, ec);
  if (!tise) zapisDoLogu("schůzka " + nazev_ + ": čištění během hovoru vypnuto (" + duvod + "), vyčistí se po hovoru celé");
}

std::string CisteniZive::popis(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const CisteniZvuku::Preruseno&) {
    // The watchdog refuses both after a switch-off and after the deadline, so the text has to name
    // both.
    return "přerušeno (vypnuto nebo vypršel čas)";
  } catch (const std::exception& chyba) {
    return chyba.what();
  } catch (...) {
    return "neznámá chyba";
  }
}

// ---- the finish --------------------------------------------------------------------------------------------

void CisteniZive::dokonci(const fs::path& vystup, std::function<void(std::optional<Vysledek>)> hotovo) {
  bool podruhe = false;
  {
    std::lock_guard l(zamek_);
    if (casovac_) casovac_->zrus();
    casovac_.reset();
    // A repeated call still gets its answer, with no result, after the first finish has left the
    // queue.
    podruhe = konecVstupu_;
    if (!podruhe) {
      konecVstupu_ = true;  // later samples are ignored
      // Takes effect at once, also for a block being cleaned right now, because the watchdog reads
      // termin_ at each question.
      termin_ = z_.ted() + kLhutaDokonceni;
    }
  }
  auto c = shared_from_this();
  vlakno_->async([c, vystup, podruhe, hotovo = std::move(hotovo)] {
    std::optional<Vysledek> v;
    if (!podruhe) v = c->dokonciTed(vystup);
    if (hotovo) hotovo(std::move(v));
  });
}

std::future<std::optional<CisteniZive::Vysledek>> CisteniZive::dokonci(const fs::path& vystup) {
  // std::function needs a callable that can be copied and a promise cannot be, hence the shared
  // pointer. Waiting for the future on the object's own queue would never end, since that queue
  // sets the value.
  auto slib = std::make_shared<std::promise<std::optional<Vysledek>>>();
  auto f = slib->get_future();
  dokonci(vystup, [slib](std::optional<Vysledek> v) { slib->set_value(std::move(v)); });
  return f;
}

std::optional<CisteniZive::Vysledek> CisteniZive::dokonciTed(const fs::path& vystup) {
  using namespace CisteniZvuku;
  const auto t0 = z_.ted();
  // Removes the work folder on every way out, so the output must lie outside it.
  struct Uklid {
    const fs::path& prac;
    ~Uklid() {
      std::error_code ec;
      fs::remove_all(prac, ec);
    }
  } uklid{prac_};

  if (const auto duvod = vypnutoDuvod()) {
    if (*duvod != kZruseno) zapisDoLogu("schůzka " + nazev_ + ": po hovoru se čistí celá (" + *duvod + ")");
    return std::nullopt;
  }
  // Unlike tik(), the finish does not ask about dictation, load or heat; only the watchdog can
  // stop it.
  try {
    // What is left: the last block may be shorter and has only the look-ahead the recording gives.
    for (;;) {
      std::optional<int64_t> d;
      {
        std::lock_guard l(zamek_);
        d = osa_.dostupne(true);
      }
      if (!d || hotovo_ >= *d) break;
      // When less than a full block remains, b and the end of the look-ahead both fall on the last
      // available sample.
      const int64_t b = std::min(hotovo_ + kBlok, *d);
      zpracuj({hotovo_, b, std::min(b + kVyhled, *d)});
    }
    prepis_.pridej({{}, {}}, true, &hlidac());  // within the finish's deadline like every other step
    // The files must be complete before the mix reads them.
    for (auto& z : zapisy_) z->zavri();
    if (hotovo_ < kNejkratsi) throw Chyba("moc krátká nahrávka");

    std::vector<Strana> strany;
    for (int i = 0; i < 2; ++i) {
      // A track that was silent in every block is left out of the mix.
      if (!slyset_[i]) continue;
      Filtr& f = filtry_[i];
      // The last level measurement is usually unfinished; its peak and RMS over the rN samples it
      // has are added, so the gain curve reaches the end of the recording.
      if (f.rN > 0) {
        f.spicky.push_back(f.rPk);
        f.rms.push_back(std::sqrt(f.rSum / static_cast<float>(f.rN)));
        f.rPk = 0;
        f.rSum = 0;
        f.rN = 0;
      }
      auto krivka = zesileniBloku(f.spicky, f.rms, 0.5f, 0.1f, 10.0f);
      if (!krivka.empty()) krivka = vyhladZesileni(krivka);
      strany.push_back({soubory_[static_cast<size_t>(i)], std::move(krivka)});
    }
    if (strany.empty()) throw Chyba("ticho v obou stopách");
    // A short delay of the computer's sound in the microphone counts as a loudspeaker: 3,000
    // samples (62.5 ms) do, 6,000 (125 ms) do not.
    const bool reproduktor = zpozdeni_[0] && zpozdeni_[0]->c >= kKorelacePrah && zpozdeni_[0]->d < kReproduktorPod;
    std::string T;
    const double L = smichejAZapis(strany, hotovo_, vystup, hlidac(), std::nullopt, {}, reproduktor,
                                   [&T](const std::string& t) { T = t; });

    std::string popisText = text("živě po %d s, %d bloků", static_cast<int>(kBlok / 48'000), blok_);
    if (zpozdeni_[0])
      popisText += text("; repro→mikrofon %lld ms / %.3f", static_cast<long long>(zpozdeni_[0]->d * 1000 / 48'000),
                        static_cast<double>(zpozdeni_[0]->c));
    if (zpozdeni_[1])
      popisText += text("; mikrofon→zvuk počítače %lld ms / %.3f",
                        static_cast<long long>(zpozdeni_[1]->d * 1000 / 48'000), static_cast<double>(zpozdeni_[1]->c));
    if (!zpozdeni_[0] && !zpozdeni_[1]) popisText += "; AEC nic";
    if (!T.empty()) popisText += "; " + T;
    popisText += text("; hlasitost před srovnáním %.1f LUFS", L);

    std::optional<std::string> prepis;
    // No text at all means that some piece failed; an empty text means that everything was
    // transcribed and nothing was said.
    if (!prepis_.selhal()) {
      prepis.emplace();
      for (const auto& r : prepis_.radky()) {
        if (!prepis->empty()) *prepis += " ";
        *prepis += r.text;
      }
    }
    const double trvani = std::chrono::duration<double>(z_.ted() - t0).count();
    zapisDoLogu("schůzka " + nazev_ + ": vyčištěno a přepsáno během hovoru, po stopce " +
                std::to_string(static_cast<int64_t>(trvani)) + " s (" + popisText + ")" +
                (prepis_.selhal() ? "; některý kus se nepřepsal, přepíše se celé" : ""));
    return Vysledek{popisText, std::move(prepis), trvani, blok_};
  } catch (...) {
    // Every failure of the finish ends like a switch-off during the call: the reason is logged and
    // the caller gets no result.
    vypni(popis(std::current_exception()), false);
    return std::nullopt;
  }
}

}  // namespace tyrka
