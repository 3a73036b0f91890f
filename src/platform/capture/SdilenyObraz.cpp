#include "platform/capture/SdilenyObraz.h"

#include "platform/capture/X11Spojeni.h"
#include "platform/sys/Log.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace tyrka::capture {

struct SdilenyObraz::Stav {
  X11Spojeni& spojeni;
  Visual* visual = nullptr;
  int hloubka = 0;
  bool shm = false;
  XShmSegmentInfo segment{};  // XShmCreateImage keeps a pointer to it: it must not move
  size_t kapacita = 0;        // bytes of the attached segment, 0 = none
  XImage* obraz = nullptr;    // shared: a header over the segment; plain: the last XGetImage result

  explicit Stav(X11Spojeni& s) : spojeni(s) {}

  void uvolniObraz() {
    if (!obraz) return;
    if (shm) obraz->data = nullptr;  // the pixels belong to the segment
    XDestroyImage(obraz);
    obraz = nullptr;
  }

  void odpojSegment() {
    uvolniObraz();
    if (kapacita == 0) return;
    spojeni.zachyt([&] { XShmDetach(spojeni.dpy(), &segment); });
    shmdt(segment.shmaddr);
    segment = {};
    kapacita = 0;
  }

  // A segment of at least `bajtu` bytes, attached on both sides. False when the server refuses it.
  bool pripojSegment(size_t bajtu) {
    odpojSegment();
    const int id = shmget(IPC_PRIVATE, bajtu, IPC_CREAT | 0600);
    if (id < 0) {
      zapisDoLogu(std::string("X11: sdílená paměť pro snímání nejde vytvořit (") + std::strerror(errno) + ")");
      return false;
    }
    void* adresa = shmat(id, nullptr, 0);
    if (adresa == reinterpret_cast<void*>(-1)) {
      shmctl(id, IPC_RMID, nullptr);
      return false;
    }
    segment.shmid = id;
    segment.shmaddr = static_cast<char*>(adresa);
    segment.readOnly = False;
    auto chyba = spojeni.zachyt([&] { XShmAttach(spojeni.dpy(), &segment); });
    // Once both sides hold it, the segment can be marked for removal: it disappears with the last
    // detach, even if we crash.
    shmctl(id, IPC_RMID, nullptr);
    if (chyba) {
      shmdt(adresa);
      segment = {};
      zapisDoLogu("X11: server odmítl sdílenou paměť (" + chyba->text + "), čtu obraz přes XGetImage");
      return false;
    }
    kapacita = bajtu;
    return true;
  }

  static void overFormat(const XImage* o) {
    const bool ok = o->bits_per_pixel == 32 && o->byte_order == LSBFirst && o->red_mask == 0xFF0000 &&
                    o->green_mask == 0xFF00 && o->blue_mask == 0xFF;
    if (!ok)
      throw std::runtime_error("X11: nepodporovaný formát obrazu (hloubka " + std::to_string(o->depth) + ", " +
                               std::to_string(o->bits_per_pixel) + " bitů na bod)");
  }
};

SdilenyObraz::SdilenyObraz(X11Spojeni& spojeni, void* visual, int hloubka, bool zkusitSdilenou)
    : s_(std::make_unique<Stav>(spojeni)) {
  s_->visual = static_cast<Visual*>(visual);
  s_->hloubka = hloubka;
  s_->shm = zkusitSdilenou && XShmQueryExtension(spojeni.dpy()) != False;
}

SdilenyObraz::~SdilenyObraz() {
  if (s_->shm)
    s_->odpojSegment();
  else
    s_->uvolniObraz();
}

std::optional<std::string> SdilenyObraz::nacti(unsigned long drawable, int x, int y, int w, int h) {
  Stav& s = *s_;
  Display* dpy = s.spojeni.dpy();
  if (s.shm && (!s.obraz || s.obraz->width != w || s.obraz->height != h)) {
    s.uvolniObraz();
    XImage* o = XShmCreateImage(dpy, s.visual, unsigned(s.hloubka), ZPixmap, nullptr, &s.segment, unsigned(w),
                                unsigned(h));
    if (!o) throw std::runtime_error("X11: obraz ve sdílené paměti nejde vytvořit");
    const size_t bajtu = size_t(o->bytes_per_line) * o->height;
    if (bajtu > s.kapacita && !s.pripojSegment(bajtu)) {
      XDestroyImage(o);
      s.shm = false;
    } else {
      o->data = s.segment.shmaddr;
      s.obraz = o;
      Stav::overFormat(o);
    }
  }
  if (s.shm) {
    Bool ok = False;
    auto chyba = s.spojeni.zachytBezCekani([&] { ok = XShmGetImage(dpy, drawable, s.obraz, x, y, AllPlanes); });
    if (chyba) return chyba->text;
    if (!ok) return std::string("XShmGetImage selhalo");
    return std::nullopt;
  }
  s.uvolniObraz();
  XImage* o = nullptr;
  auto chyba = s.spojeni.zachytBezCekani(
      [&] { o = XGetImage(dpy, drawable, x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap); });
  if (chyba || !o) {
    if (o) XDestroyImage(o);
    return chyba ? chyba->text : std::string("XGetImage selhalo");
  }
  s.obraz = o;
  Stav::overFormat(o);
  return std::nullopt;
}

const uint8_t* SdilenyObraz::data() const {
  return s_->obraz ? reinterpret_cast<const uint8_t*>(s_->obraz->data) : nullptr;
}
int SdilenyObraz::radekBajtu() const { return s_->obraz ? s_->obraz->bytes_per_line : 0; }
bool SdilenyObraz::sdilenaPamet() const { return s_->shm; }

}  // namespace tyrka::capture
