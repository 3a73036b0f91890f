#pragma once
// One connection to the X server, used by one thread at a time, whose X errors are caught instead of
// ending the program.

struct _XDisplay;

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tyrka::capture {

// An X protocol error caused by one of our requests.
struct ChybaX {
  int kod = 0;               // error code (BadWindow, BadMatch, …)
  int pozadavek = 0;         // major opcode of the failed request
  int podpozadavek = 0;      // minor opcode (extensions)
  unsigned long zdroj = 0;   // the resource the request named
  std::string text;          // the X library's description, e.g. "BadWindow (invalid Window parameter)"
};

class X11Spojeni final {
 public:
  // Opens the display (empty name = DISPLAY). Throws std::runtime_error when the server cannot be reached.
  // The first connection installs the process-wide error handler: errors on our connections are recorded
  // for the call that caused them; errors on anybody else's connections go to the handler installed before.
  // A lost server (I/O error) does not end the process as Xlib would: the connection is marked lost, its
  // calls return at once with nothing, and the owner sees it in ztraceno().
  explicit X11Spojeni(const std::string& displej = {});
  ~X11Spojeni();
  X11Spojeni(const X11Spojeni&) = delete;
  X11Spojeni& operator=(const X11Spojeni&) = delete;

  _XDisplay* dpy() const { return dpy_; }
  unsigned long koren() const { return koren_; }  // root window of the default screen
  int obrazovka() const { return obrazovka_; }     // default screen number

  // Runs the Xlib calls, waits until the server has handled them (XSync) and returns the first error
  // they caused. Owner thread only.
  std::optional<ChybaX> zachyt(const std::function<void()>& volani);
  // The same without the extra round trip, for calls that wait for a reply themselves (every reply
  // arrives after the errors of earlier requests). Owner thread only.
  std::optional<ChybaX> zachytBezCekani(const std::function<void()>& volani);

  // True once the connection to the server broke (server ended, socket closed). Any thread.
  bool ztraceno() const { return ztraceno_->load(); }
  // Throws std::runtime_error naming the display when the connection is lost. Any thread.
  void overSpojeni() const;

  // "BadWindow (invalid Window parameter)" for an error code. Owner thread only.
  std::string textChyby(int kod) const;

 private:
  std::optional<ChybaX> sleduj(const std::function<void()>& volani, bool synchronizovat);

  _XDisplay* dpy_ = nullptr;
  std::string jmeno_;
  // Shared with Xlib's exit handler, which runs on whichever thread met the broken connection.
  std::unique_ptr<std::atomic<bool>> ztraceno_ = std::make_unique<std::atomic<bool>>(false);
  unsigned long koren_ = 0;
  int obrazovka_ = 0;
};

}  // namespace tyrka::capture
