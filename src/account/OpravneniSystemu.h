#pragma once
// The permissions as this desktop grants them, each probed by doing what the program will do:
//  - microphone: a record stream on the sound server's default input reaches its ready state (1.5 s at most);
//  - accessibility: the X display offers XTEST and XInput 2 and the accessibility service (AT-SPI) answers;
//  - screen: a 1 × 1 picture of the display's root window can be taken.
// The probes block, so they run as one background job at a time; a request made while one runs waits for the
// next. The microphone request opens the desktop's sound settings (pavucontrol) when installed; the
// accessibility request asks the session bus to switch the accessibility service on. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "account/Opravneni.h"
#include "platform/sys/UlohyNaPozadi.h"

namespace tyrka {

class OpravneniSystemu final : public Opravneni {
 public:
  // `naPozadi`: the application's owner of background work (its own without one).
  explicit OpravneniSystemu(sys::UlohyNaPozadi::Spoustec naPozadi = {});
  ~OpravneniSystemu() override;

  void zjisti(std::function<void(StavOpravneni)> hotovo) override;
  void pozadejMikrofon() override;
  void pozadejZpristupneni(std::function<void(bool zapnuto)> hotovo) override;

  // The program that shows the sound settings: its path, or empty when it is not installed. Any thread.
  static std::string nastaveniZvuku();

 private:
  void dokonci(StavOpravneni stav);

  bool bezi_ = false;
  std::vector<std::function<void(StavOpravneni)>> cekajici_;
  sys::UlohyNaPozadi ulohy_;
};

}  // namespace tyrka
