/*
 * Gives the self-tests their check lines, report file, temporary folders, process exit and
 * waiting. A report object collects lines under a mutex and prints checks as they come, while the
 * free functions leave counting failures to the caller's variables. The two waiting functions keep
 * Qt's events running when called on the application's thread, and simply block on other threads.
 */
#include "selftest/Samotest.h"

#include "platform/sys/AtomickyZapis.h"
#include "platform/sys/DocasnaSlozka.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <system_error>
#include <thread>

namespace tyrka::samotest {
namespace {

// Flushed line by line, so what was printed survives if the process later ends abruptly.
void tiskni(std::ostream& vystup, std::string_view radek) {
  vystup << radek << '\n';
  vystup.flush();
}

// Newlines go only between lines: "a" and "b" give "a\nb", with none at the end.
std::string spoj(const std::vector<std::string>& radky) {
  std::string text;
  for (std::size_t i = 0; i < radky.size(); ++i) {
    if (i > 0) text += '\n';
    text += radky[i];
  }
  return text;
}

std::filesystem::path docasnyAdresar() { return sys::docasnaSlozka(); }

// True when the calling thread runs the Qt application's events.
bool naVlakneAplikace() {
  auto* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

}  // namespace

std::string radekKontroly(bool prosla, std::string_view text) {
  std::string r(prosla ? kOk : kChyba);
  r += text;
  return r;
}

std::string souhrn(int chyb) { return chyb == 0 ? std::string("VŠE OK") : "CHYB: " + std::to_string(chyb); }

int stavUkonceni(int chyb) { return chyb == 0 ? 0 : 1; }

Zprava::Zprava(std::ostream& vystup) : vystup_(vystup) {}
Zprava::Zprava() : Zprava(std::cout) {}

// Storing and printing share one lock, so checks from several threads appear in the same order in
// the output and in the list.
void Zprava::over(bool prosla, std::string_view text) {
  std::lock_guard l(mutex_);
  radky_.push_back(radekKontroly(prosla, text));
  if (!prosla) ++chyb_;
  tiskni(vystup_, radky_.back());
}

// Only stored: the line reaches the report file but is not printed.
void Zprava::poznamka(std::string_view radek) {
  std::lock_guard l(mutex_);
  radky_.emplace_back(radek);
}

int Zprava::chyb() const {
  std::lock_guard l(mutex_);
  return chyb_;
}

std::vector<std::string> Zprava::radky() const {
  std::lock_guard l(mutex_);
  return radky_;
}

// Adds the summary line on each call, so call it once, after the last check. The file is written
// from a copy, outside the lock, and a failed write does not change the status.
int Zprava::dokonci(bool zapsatSoubor) {
  std::vector<std::string> radky;
  int chyb = 0;
  {
    std::lock_guard l(mutex_);
    radky_.push_back(souhrn(chyb_));
    tiskni(vystup_, radky_.back());
    radky = radky_;
    chyb = chyb_;
  }
  if (zapsatSoubor) zapisZpravu(radky);
  return stavUkonceni(chyb);
}

void overTiskem(bool prosla, std::string_view text, int& chyb) { overTiskem(prosla, text, chyb, std::cout); }

void overTiskem(bool prosla, std::string_view text, int& chyb, std::ostream& vystup) {
  if (!prosla) ++chyb;
  tiskni(vystup, radekKontroly(prosla, text));
}

// The flag is only ever cleared, so the caller sets it to true before the first check and can pass
// it through a whole series.
void overDoSeznamu(bool prosla, std::string_view text, std::vector<std::string>& radky, bool& vseProslo) {
  std::string r(prosla ? kOkSchuzky : kChyba);
  r += text;
  radky.push_back(std::move(r));
  if (!prosla) vseProslo = false;
}

void overOdsazene(bool prosla, std::string_view text, std::vector<std::string>& selhani) {
  overOdsazene(prosla, text, selhani, std::cout);
}

void overOdsazene(bool prosla, std::string_view text, std::vector<std::string>& selhani, std::ostream& vystup) {
  std::string r(prosla ? kOkOdsazene : kChybaOdsazene);
  r += text;
  tiskni(vystup, r);
  // The failure list gets the bare text, without the printed prefix.
  if (!prosla) selhani.emplace_back(text);
}

void vypis(std::string_view radek) { tiskni(std::cout, radek); }

std::filesystem::path souborZpravy() { return docasnyAdresar() / "zrm-tyrka-test.txt"; }

bool zapisZpravu(const std::vector<std::string>& radky) { return zapisZpravu(std::string_view(spoj(radky))); }

bool zapisZpravu(std::string_view text) {
  try {
    // The path is worked out before the inner call begins, so its exception has to be caught here.
    return zapisZpravuDo(souborZpravy(), text);
  } catch (const std::exception&) {
    return false;  // no temporary folder
  }
}

bool zapisZpravuDo(const std::filesystem::path& soubor, std::string_view text) {
  try {
    sys::zapisAtomicky(soubor, text);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::optional<std::filesystem::path> docasnaSlozkaTestu(std::string_view predpona) {
  const std::string uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
  std::filesystem::path slozka;
  try {
    slozka = docasnyAdresar() / (std::string(predpona) + uuid);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  std::error_code ec;
  // create_directory returns false for a folder that already exists, so a caller never receives
  // one with somebody's files in it.
  if (!std::filesystem::create_directory(slozka, ec) || ec) return std::nullopt;
  return slozka;
}

void ukonci(int stav) {
  // _Exit runs no destructors or exit handlers and need not write out buffers, so both C++ streams
  // and the C ones are flushed first.
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  std::_Exit(stav);
}

// Runs the body on its own thread and returns when it has finished, passing its exception on to
// the caller. On the application's thread the wait processes events, so the body may hand work to
// that thread and wait for it without a deadlock.
void spustAPockej(std::function<void()> telo) {
  struct Stav {
    std::mutex mutex;
    std::condition_variable cv;
    bool hotovo = false;
    std::exception_ptr chyba;
  };
  auto stav = std::make_shared<Stav>();
  // Decided here because inside the new thread the question would be about the wrong thread.
  const bool pumpovat = naVlakneAplikace();

  std::thread vlakno([stav, telo = std::move(telo), pumpovat] {
    std::exception_ptr chyba;
    try {
      telo();
    } catch (...) {
      // An exception leaving a thread's function would terminate the process, so it is carried
      // over instead.
      chyba = std::current_exception();
    }
    std::lock_guard l(stav->mutex);
    stav->chyba = chyba;
    stav->hotovo = true;
    // Wake the waiting event loop. Posted under the lock: once the waiter has seen `hotovo`, this
    // thread no longer touches the application object.
    if (pumpovat) {
      if (auto* app = QCoreApplication::instance()) QMetaObject::invokeMethod(app, [] {}, Qt::QueuedConnection);
    }
    stav->cv.notify_all();
  });

  if (pumpovat) {
    for (;;) {
      {
        std::lock_guard l(stav->mutex);
        // Checked before each blocking wait. If the body ends just after the check, its posted
        // event is already queued and ends the wait.
        if (stav->hotovo) break;
      }
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
  } else {
    std::unique_lock l(stav->mutex);
    // The predicate covers a body that finished before the wait began, as well as spurious
    // wake-ups.
    stav->cv.wait(l, [&] { return stav->hotovo; });
  }
  // The body has returned; the thread only leaves its lock.
  vlakno.join();

  std::exception_ptr chyba;
  {
    std::lock_guard l(stav->mutex);
    chyba = stav->chyba;
  }
  // Thrown only after the join, since destroying a joinable thread terminates the process.
  if (chyba) std::rethrow_exception(chyba);
}

bool tocDokud(const std::function<bool()>& podminka, std::chrono::milliseconds limit,
              std::chrono::milliseconds platek) {
  const auto konec = std::chrono::steady_clock::now() + limit;
  const bool pumpovat = naVlakneAplikace();
  // The condition is tested before the clock, so it is tried at least once even with a zero limit,
  // and once more after the last wait.
  while (!podminka()) {
    const auto ted = std::chrono::steady_clock::now();
    if (ted >= konec) return false;
    // The last slice is cut to the time left: a limit of 100 ms with slices of 30 ms waits about
    // 30, 30, 30 and 10.
    const auto dalsi = std::min(platek, std::chrono::duration_cast<std::chrono::milliseconds>(konec - ted));
    if (pumpovat) {
      // A nested loop instead of a sleep, so that timers and queued calls the condition may depend
      // on still run.
      QEventLoop smycka;
      QTimer::singleShot(dalsi, &smycka, &QEventLoop::quit);
      smycka.exec();
    } else {
      std::this_thread::sleep_for(dalsi);
    }
  }
  return true;
}

}  // namespace tyrka::samotest
