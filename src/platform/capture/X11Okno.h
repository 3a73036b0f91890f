#pragma once
// Frames of one window alone, read from its own off-screen picture (XComposite), so windows in front
// of it do not show; the mouse pointer is drawn in when it is over the window.

#include "platform/capture/SmyckaSnimani.h"
#include "platform/capture/ZdrojObrazu.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace tyrka::capture {

class X11Okno final : public ZdrojObrazu {
 public:
  // The window is gone (destroyed or its id no longer valid). Called once, on the capture thread, and
  // no frame follows; hand it on and stop the source from elsewhere.
  using NaZmizeni = std::function<void()>;

  // `okno` is the window id from X11Okna. Frames have the window's current size cut to even numbers
  // (301 × 201 gives 300 × 200); they change size when the window does. While the window is not shown
  // (minimised, on another desktop) no frames come. Nothing starts before spust().
  X11Okno(uint32_t okno, NastaveniSnimani nastaveni, NaSnimek naSnimek, NaZmizeni naZmizeni, NaChybu naChybu = {});
  ~X11Okno() override;  // stops; not from inside a callback

  // Throws std::runtime_error when the window does not exist or the server has no XComposite.
  void spust() override;
  void zastav() override;

  uint32_t okno() const { return okno_; }

 private:
  struct Stav;
  void tik();

  const uint32_t okno_;
  const NastaveniSnimani nastaveni_;
  const NaSnimek naSnimek_;
  const NaZmizeni naZmizeni_;
  const NaChybu naChybu_;
  std::unique_ptr<Stav> stav_;  // capture thread only
  SmyckaSnimani smycka_{"x11-okno"};
};

}  // namespace tyrka::capture
