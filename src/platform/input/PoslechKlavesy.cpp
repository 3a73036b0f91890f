/*
 * Turns raw key events into press, release and other-key callbacks on a listener thread. `spust()`
 * opens the display connection, selects the events, creates the wake-up pipe and starts the thread
 * in `bez()`, which drains the connection and gives each key event to `zpracuj()` to filter.
 * Stopping takes separate steps: `zastavPrijem()` closes the gate, `pozadejZastaveni()` writes to
 * the pipe, and `pockej()` waits for `skoncilo` before joining. The destructor goes through the
 * same sequence but joins without a deadline.
 */
#include "platform/input/PoslechKlavesy.h"

#include "platform/capture/X11Spojeni.h"
#include "platform/sys/Log.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tyrka::input {

struct PoslechKlavesy::Stav {
  Volba volba;
  NaUdalost naUdalost;
  std::unique_ptr<capture::X11Spojeni> spojeni;  // a lost server does not end the process
  Display* displej = nullptr;
  int xiOpcode = 0;
  int probuzeni[2] = {-1, -1};  // a pipe that wakes the thread to stop
  std::thread vlakno;
  std::mutex joinZamek;         // starts and joins of `vlakno`
  std::atomic<bool> prijima{true};
  std::mutex konecZamek;
  std::condition_variable konecCv;
  bool skoncilo = false;        // the thread left bez(); guarded by konecZamek
  bool drzeno = false;  // the chosen key is down (listener thread only)

  void bez();
  void zpracuj(XIRawEvent* u, bool stisk);
};

namespace {

double ted_s() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

KeySym symbol(Modifikator m) {
  switch (m) {
    case Modifikator::levyAlt: return XK_Alt_L;
  }
  return NoSymbol;
}

}  // namespace

PoslechKlavesy::PoslechKlavesy(Volba volba, NaUdalost naUdalost) : s_(std::make_unique<Stav>()) {
  s_->volba = std::move(volba);
  s_->naUdalost = std::move(naUdalost);
}

PoslechKlavesy::~PoslechKlavesy() {
  zastavPrijem();
  pozadejZastaveni();
  {
    // `pozadejZastaveni()` has already released this non-recursive mutex, so it can be taken again
    // here. The pipe is closed only after the join, because `bez()` polls it until it returns.
    std::lock_guard j(s_->joinZamek);
    if (s_->vlakno.joinable()) s_->vlakno.join();
  }
  for (int fd : s_->probuzeni)
    if (fd >= 0) close(fd);
}

void PoslechKlavesy::zastavPrijem() { s_->prijima.store(false); }

void PoslechKlavesy::pozadejZastaveni() {
  std::lock_guard j(s_->joinZamek);
  // Without a running thread there is nobody to wake, and the pipe may not have been created.
  if (!s_->vlakno.joinable()) return;
  const char c = 0;
  [[maybe_unused]] auto n = write(s_->probuzeni[1], &c, 1);
}

bool PoslechKlavesy::pockej(Hodiny::time_point termin) {
  {
    std::lock_guard j(s_->joinZamek);
    if (!s_->vlakno.joinable()) return true;
  }
  {
    // The wait holds only `konecZamek`, so another thread can still take `joinZamek` to request
    // the stop. On timeout the thread stays joinable and the call can be repeated.
    std::unique_lock l(s_->konecZamek);
    if (!s_->konecCv.wait_until(l, termin, [this] { return s_->skoncilo; })) return false;
  }
  std::lock_guard j(s_->joinZamek);
  if (s_->vlakno.joinable()) s_->vlakno.join();  // it has left its loop: the join is short
  return true;
}

bool PoslechKlavesy::spust() {
  if (!s_->prijima.load()) return false;
  // The connection is kept even when a later step fails, so a repeated call makes no second
  // attempt; it only reports whether the thread is joinable.
  if (s_->spojeni) return s_->vlakno.joinable();
  try {
    s_->spojeni = std::make_unique<capture::X11Spojeni>();
  } catch (const std::exception&) {
    return false;
  }
  s_->displej = s_->spojeni->dpy();
  int udalost = 0, chyba = 0;
  int hlavni = 2, vedlejsi = 0;
  if (!XQueryExtension(s_->displej, "XInputExtension", &s_->xiOpcode, &udalost, &chyba) ||
      XIQueryVersion(s_->displej, &hlavni, &vedlejsi) != Success) {
    return false;
  }
  unsigned char maska[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(maska, XI_RawKeyPress);
  XISetMask(maska, XI_RawKeyRelease);
  XIEventMask em{XIAllMasterDevices, static_cast<int>(sizeof maska), maska};
  XISelectEvents(s_->displej, DefaultRootWindow(s_->displej), &em, 1);
  XSync(s_->displej, False);
  if (pipe2(s_->probuzeni, O_CLOEXEC) != 0) return false;
  std::lock_guard j(s_->joinZamek);
  // The thread uses the raw `Stav` pointer, which stays valid because the destructor joins before
  // `s_` is freed.
  s_->vlakno = std::thread([s = s_.get()] {
    pthread_setname_np(pthread_self(), "fn klávesa");
    s->bez();
    std::lock_guard l(s->konecZamek);
    s->skoncilo = true;
    s->konecCv.notify_all();
  });
  return true;
}

void PoslechKlavesy::Stav::bez() {
  pollfd fds[2] = {{ConnectionNumber(displej), POLLIN, 0}, {probuzeni[0], POLLIN, 0}};
  while (true) {
    // Xlib may already have read events into its own queue, where `poll()` cannot see them, so the
    // queue must be empty before the thread sleeps.
    while (XPending(displej) > 0) {
      XEvent u;
      XNextEvent(displej, &u);
      XGenericEventCookie* c = &u.xcookie;
      if (c->type != GenericEvent || c->extension != xiOpcode || !XGetEventData(displej, c)) continue;
      if (c->evtype == XI_RawKeyPress || c->evtype == XI_RawKeyRelease)
        zpracuj(static_cast<XIRawEvent*>(c->data), c->evtype == XI_RawKeyPress);
      XFreeEventData(displej, c);
    }
    if (spojeni->ztraceno() || (fds[0].revents & (POLLERR | POLLHUP))) {
      zapisDoLogu("klávesa: spojení s displejem se ztratilo, diktovací klávesa už neslyší");
      return;
    }
    if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
    // The byte is never read: one wake-up ends the loop for good, and further stop requests do no
    // harm.
    if (fds[1].revents) return;
  }
}

void PoslechKlavesy::Stav::zpracuj(XIRawEvent* u, bool stisk) {
  if (u->flags & XIKeyRepeat) return;
  // Once the gate is closed the chooser is not called at all. Clearing `drzeno` means that a
  // release arriving after the choice returns is not reported without its press.
  const auto zvolena = prijima.load() ? volba() : std::nullopt;
  if (!zvolena) {
    drzeno = false;
    return;
  }
  // Looked up for each event, so a changed choice or key code takes effect without a restart; 0
  // means the keyboard has no such key.
  const KeyCode kod = XKeysymToKeycode(displej, symbol(*zvolena));
  if (kod != 0 && u->detail == kod) {
    // For example, press, press, release, release yields one press and one release: the second of
    // each pair matches `drzeno` already.
    if (stisk == drzeno) return;  // a second device repeating the same state
    drzeno = stisk;
    naUdalost({stisk ? UdalostKlavesy::Druh::stisk : UdalostKlavesy::Druh::pusteni, ted_s()});
  } else if (stisk && drzeno) {
    naUdalost({UdalostKlavesy::Druh::jina, ted_s()});
  }
}

}  // namespace tyrka::input
