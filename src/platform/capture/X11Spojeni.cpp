#include "platform/capture/X11Spojeni.h"

#include "platform/sys/Log.h"

#include <X11/Xlib.h>

#include <mutex>
#include <stdexcept>
#include <unordered_map>

namespace tyrka::capture {
namespace {

// What the error handler knows about one of our connections.
struct Sledovani {
  bool aktivni = false;
  unsigned long odPozadavku = 0;  // first request serial that belongs to the running call
  std::optional<ChybaX> chyba;
};

std::mutex& mutexSpojeni() {
  static std::mutex m;
  return m;
}
std::unordered_map<Display*, Sledovani>& spojeni() {
  static std::unordered_map<Display*, Sledovani> s;
  return s;
}
// Opening and closing one at a time: a closed connection's address may come back with the next one,
// and its registration must not be removed by the closing of the old.
std::mutex& mutexOtevirani() {
  static std::mutex m;
  return m;
}
XErrorHandler& predchoziObsluha() {
  static XErrorHandler h = nullptr;
  return h;
}
XIOErrorHandler& predchoziObsluhaIO() {
  static XIOErrorHandler h = nullptr;
  return h;
}

// A broken connection: Xlib first calls the process-wide I/O handler, then the connection's exit handler,
// whose default ends the process. Ours only note it; Xlib then fails the connection's calls from now on.
int obsluhaIO(Display* dpy) {
  XIOErrorHandler predchozi = nullptr;
  {
    std::lock_guard l(mutexSpojeni());
    if (spojeni().count(dpy)) return 0;
    predchozi = predchoziObsluhaIO();
  }
  return predchozi ? predchozi(dpy) : 0;
}

void konecSpojeni(Display*, void* ztraceno) { static_cast<std::atomic<bool>*>(ztraceno)->store(true); }

int obsluhaChyb(Display* dpy, XErrorEvent* e) {
  XErrorHandler predchozi = nullptr;
  {
    std::lock_guard l(mutexSpojeni());
    auto it = spojeni().find(dpy);
    if (it != spojeni().end()) {
      Sledovani& s = it->second;
      if (s.aktivni && e->serial >= s.odPozadavku) {
        if (!s.chyba) {
          ChybaX c;
          c.kod = e->error_code;
          c.pozadavek = e->request_code;
          c.podpozadavek = e->minor_code;
          c.zdroj = e->resourceid;
          s.chyba = std::move(c);
        }
      } else {
        // An error that no running call waits for: a request sent without a check. Keep a trace of it.
        zapisDoLogu("X11: nečekaná chyba " + std::to_string(e->error_code) + " požadavku " +
                    std::to_string(e->request_code) + "." + std::to_string(e->minor_code));
      }
      return 0;
    }
    predchozi = predchoziObsluha();
  }
  // Somebody else's connection (the toolkit's): behave as it did before we came.
  return predchozi ? predchozi(dpy, e) : 0;
}

void nainstalujObsluhu() {
  static std::once_flag vlakna;
  std::call_once(vlakna, [] { XInitThreads(); });
  // Installed again with every connection, so a toolkit that replaced it in between cannot make our
  // errors fatal; the handler it had set is kept for its own connections.
  static std::mutex instalace;
  std::lock_guard l(instalace);
  XErrorHandler p = XSetErrorHandler(obsluhaChyb);
  XIOErrorHandler pio = XSetIOErrorHandler(obsluhaIO);
  std::lock_guard m(mutexSpojeni());
  if (p != obsluhaChyb) predchoziObsluha() = p;
  if (pio != obsluhaIO) predchoziObsluhaIO() = pio;
}

}  // namespace

X11Spojeni::X11Spojeni(const std::string& displej) {
  nainstalujObsluhu();
  std::lock_guard o(mutexOtevirani());
  dpy_ = XOpenDisplay(displej.empty() ? nullptr : displej.c_str());
  if (!dpy_) {
    const char* jmeno = XDisplayName(displej.empty() ? nullptr : displej.c_str());
    throw std::runtime_error(std::string("X11: nelze se připojit k displeji \"") + (jmeno ? jmeno : "") + "\"");
  }
  {
    std::lock_guard l(mutexSpojeni());
    spojeni()[dpy_] = Sledovani{};
  }
  XSetIOErrorExitHandler(dpy_, konecSpojeni, ztraceno_.get());
  jmeno_ = displej.empty() ? (XDisplayString(dpy_) ? XDisplayString(dpy_) : "") : displej;
  obrazovka_ = DefaultScreen(dpy_);
  koren_ = RootWindow(dpy_, obrazovka_);
}

X11Spojeni::~X11Spojeni() {
  if (!dpy_) return;
  std::lock_guard o(mutexOtevirani());
  XCloseDisplay(dpy_);  // its last errors still reach our record
  std::lock_guard l(mutexSpojeni());
  spojeni().erase(dpy_);
}

std::optional<ChybaX> X11Spojeni::zachyt(const std::function<void()>& volani) { return sleduj(volani, true); }

std::optional<ChybaX> X11Spojeni::zachytBezCekani(const std::function<void()>& volani) {
  return sleduj(volani, false);
}

std::optional<ChybaX> X11Spojeni::sleduj(const std::function<void()>& volani, bool synchronizovat) {
  {
    std::lock_guard l(mutexSpojeni());
    Sledovani& s = spojeni()[dpy_];
    s.aktivni = true;
    s.odPozadavku = NextRequest(dpy_);
    s.chyba.reset();
  }
  volani();
  if (synchronizovat) XSync(dpy_, False);
  std::optional<ChybaX> chyba;
  {
    std::lock_guard l(mutexSpojeni());
    Sledovani& s = spojeni()[dpy_];
    s.aktivni = false;
    chyba = std::move(s.chyba);
    s.chyba.reset();
  }
  if (chyba) chyba->text = textChyby(chyba->kod);
  return chyba;
}

void X11Spojeni::overSpojeni() const {
  if (ztraceno())
    throw std::runtime_error("X11: spojení se serverem X \"" + jmeno_ + "\" se ztratilo");
}

std::string X11Spojeni::textChyby(int kod) const {
  char text[256] = {};
  XGetErrorText(dpy_, kod, text, sizeof text);
  return text;
}

}  // namespace tyrka::capture
