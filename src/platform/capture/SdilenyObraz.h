#pragma once
// Reads pixels of a window or pixmap through a shared-memory segment (MIT-SHM) that lives as long as
// the capture, or through plain XGetImage where the server cannot share memory with us.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tyrka::capture {

class X11Spojeni;

class SdilenyObraz final {
 public:
  // `visual` is the Xlib Visual* of the drawables to read, `hloubka` their depth. Falls back to XGetImage
  // when the server has no MIT-SHM or refuses to attach the segment (a remote or sandboxed server);
  // `zkusitSdilenou` false goes that way at once.
  SdilenyObraz(X11Spojeni& spojeni, void* visual, int hloubka, bool zkusitSdilenou = true);
  ~SdilenyObraz();
  SdilenyObraz(const SdilenyObraz&) = delete;
  SdilenyObraz& operator=(const SdilenyObraz&) = delete;

  // Reads the w × h pixels at (x, y) of the drawable. On an X error returns its text and leaves the
  // last picture undefined. Throws std::runtime_error when the server's pixel format is not 32-bit
  // little-endian RGB (nothing else is supported). Owner thread only.
  std::optional<std::string> nacti(unsigned long drawable, int x, int y, int w, int h);

  // The picture read last: 32 bits per pixel, bytes B, G, R, X.
  const uint8_t* data() const;
  int radekBajtu() const;
  bool sdilenaPamet() const;

 private:
  struct Stav;
  std::unique_ptr<Stav> s_;
};

}  // namespace tyrka::capture
