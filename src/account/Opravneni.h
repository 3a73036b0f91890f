#pragma once
// What the desktop lets this program use, as the onboarding wizard asks it: the microphone, the dictation key
// with typing into other applications (accessibility), and the screen. Linux has no permission dialogs: each
// is probed by trying what the program will do (OpravneniSystemu), and a request opens what can change it.
// A fake in tests answers at once.

#include <functional>

namespace tyrka {

struct StavOpravneni {
  bool mikrofon = false;
  bool zpristupneni = false;
  bool obrazovka = false;
  bool operator==(const StavOpravneni&) const = default;
};

class Opravneni {
 public:
  virtual ~Opravneni() = default;
  // Reads the three anew; `hotovo` gets them on the main thread, possibly before this returns. Main thread
  // only.
  virtual void zjisti(std::function<void(StavOpravneni)> hotovo) = 0;
  // Opens what lets the user allow the microphone (the desktop's sound settings, when installed).
  virtual void pozadejMikrofon() = 0;
  // Asks the desktop to switch its accessibility service on; `hotovo` learns on the main thread whether the
  // desktop took the request.
  virtual void pozadejZpristupneni(std::function<void(bool zapnuto)> hotovo) = 0;
};

}  // namespace tyrka
