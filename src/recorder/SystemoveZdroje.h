#pragma once
// The capture stream's content on this computer: displays, windows and pictures from the X server (XRandR,
// EWMH, XShm, XComposite), the computer's sound and the microphone from the sound server.

#include "recorder/ZdrojeZachytavani.h"

#include <memory>
#include <mutex>

namespace tyrka {

class SystemoveZdroje final : public ZdrojeZachytavani {
 public:
  SystemoveZdroje();
  ~SystemoveZdroje() override;
  SystemoveZdroje(const SystemoveZdroje&) = delete;
  SystemoveZdroje& operator=(const SystemoveZdroje&) = delete;

  // The one shared instance (its X connections open on first use). Any thread.
  static SystemoveZdroje& sdilene();

  // The X connections open on first use; when one cannot be opened the call throws and the next call
  // tries again. Any thread.
  std::vector<capture::Displej> displeje() override;
  std::vector<capture::InfoOkna> okna() override;
  bool oknoExistuje(uint32_t okno) override;
  std::unique_ptr<capture::ZdrojObrazu> obrazovka(const capture::Displej& displej,
                                                  const capture::NastaveniSnimani& nastaveni,
                                                  capture::ZdrojObrazu::NaSnimek naSnimek,
                                                  capture::ZdrojObrazu::NaChybu naChybu) override;
  std::unique_ptr<capture::ZdrojObrazu> okno(uint32_t okno, const capture::NastaveniSnimani& nastaveni,
                                             capture::ZdrojObrazu::NaSnimek naSnimek,
                                             capture::X11Okno::NaZmizeni naZmizeni,
                                             capture::ZdrojObrazu::NaChybu naChybu) override;
  std::unique_ptr<audio::ZdrojZvuku> zvukPocitace(const audio::ParametryZaznamu& parametry) override;
  std::unique_ptr<audio::ZdrojZvuku> mikrofon(const std::optional<std::string>& zdroj,
                                              const audio::ParametryZaznamu& parametry) override;

 private:
  capture::X11Displeje& displejeX();  // under mutex_
  capture::X11Okna& oknaX();          // under mutex_

  std::mutex mutex_;
  std::unique_ptr<capture::X11Displeje> displeje_;
  std::unique_ptr<capture::X11Okna> okna_;
};

}  // namespace tyrka
