#include "platform/capture/X11Okna.h"

#include "platform/capture/X11Spojeni.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <fstream>
#include <optional>

namespace tyrka::capture {

namespace {
const char* const kJmenaAtomu[] = {
    "_NET_SUPPORTING_WM_CHECK", "_NET_CLIENT_LIST_STACKING", "_NET_WM_PID", "_NET_WM_NAME", "UTF8_STRING",
    "WM_STATE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL",
    "_NET_WM_WINDOW_TYPE_DIALOG", "COMPOUND_TEXT", "_NET_WM_ICON",
};
enum IndexAtomu {
  kWmCheck, kClientListStacking, kWmPid, kWmName, kUtf8, kWmState, kNetWmState, kStateHidden, kWindowType,
  kTypeNormal, kTypeDialog, kCompoundText, kWmIcon, kPocetAtomu
};
static_assert(sizeof kJmenaAtomu / sizeof kJmenaAtomu[0] == kPocetAtomu);
}  // namespace

struct X11Okna::Atomy {
  Atom a[kPocetAtomu] = {};
  Atom operator[](IndexAtomu i) const { return a[i]; }
};

namespace {

// One property as it was stored; nothing when it is missing or cannot be read.
struct Vlastnost {
  Atom typ = None;
  int format = 0;
  std::vector<unsigned char> bajty;   // format 8
  std::vector<unsigned long> cisla;   // format 32 (Xlib hands them over as longs)
};

std::optional<Vlastnost> nactiVlastnost(X11Spojeni& x, Window okno, Atom nazev, Atom typ = AnyPropertyType,
                                       long nejvic = 1 << 16) {
  Atom skutecny = None;
  int format = 0;
  unsigned long pocet = 0, zbyva = 0;
  unsigned char* data = nullptr;
  int r = BadImplementation;
  auto chyba = x.zachytBezCekani([&] {
    r = XGetWindowProperty(x.dpy(), okno, nazev, 0, nejvic, False, typ, &skutecny, &format, &pocet, &zbyva, &data);
  });
  if (chyba || r != Success || skutecny == None) {
    if (data) XFree(data);
    return std::nullopt;
  }
  Vlastnost v;
  v.typ = skutecny;
  v.format = format;
  if (data) {
    if (format == 8) v.bajty.assign(data, data + pocet);
    if (format == 32) {
      const auto* c = reinterpret_cast<const unsigned long*>(data);
      v.cisla.assign(c, c + pocet);
    }
    XFree(data);
  }
  return v;
}

// Keeps valid UTF-8 as it is; each byte of a broken sequence becomes U+FFFD and control characters
// become blanks, because titles come from any program and end up in menus and logs.
std::string opravUtf8(const std::string& s) {
  std::string v;
  v.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      v.push_back(c < 0x20 || c == 0x7F ? ' ' : char(c));
      ++i;
      continue;
    }
    int delka = 0;
    uint32_t kod = 0;
    if ((c & 0xE0) == 0xC0) delka = 2, kod = c & 0x1F;
    else if ((c & 0xF0) == 0xE0) delka = 3, kod = c & 0x0F;
    else if ((c & 0xF8) == 0xF0) delka = 4, kod = c & 0x07;
    bool ok = delka > 0 && i + delka <= s.size();
    for (int k = 1; ok && k < delka; ++k) {
      const auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) ok = false;
      kod = (kod << 6) | (d & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    if (ok && ((delka == 2 && kod < 0x80) || (delka == 3 && kod < 0x800) || (delka == 4 && kod < 0x10000) ||
               (kod >= 0xD800 && kod <= 0xDFFF) || kod > 0x10FFFF))
      ok = false;
    if (ok) {
      v.append(s, i, delka);
      i += delka;
    } else {
      v.append("\xEF\xBF\xBD");
      ++i;
    }
  }
  return v;
}

std::string latin1NaUtf8(const std::vector<unsigned char>& b) {
  std::string v;
  for (unsigned char c : b) {
    if (c == 0) break;
    if (c < 0x80) {
      v.push_back(char(c));
    } else {
      v.push_back(char(0xC0 | (c >> 6)));
      v.push_back(char(0x80 | (c & 0x3F)));
    }
  }
  return v;
}

std::string nazevZProc(int32_t pid) {
  const std::string slozka = "/proc/" + std::to_string(pid);
  char cesta[PATH_MAX];
  const ssize_t n = readlink((slozka + "/exe").c_str(), cesta, sizeof cesta - 1);
  if (n > 0) {
    std::string s(cesta, size_t(n));
    static constexpr std::string_view smazany = " (deleted)";
    if (s.size() > smazany.size() && s.compare(s.size() - smazany.size(), smazany.size(), smazany) == 0)
      s.resize(s.size() - smazany.size());
    const auto lomitko = s.rfind('/');
    s = lomitko == std::string::npos ? s : s.substr(lomitko + 1);
    if (!s.empty()) return s;
  }
  std::ifstream comm(slozka + "/comm");
  std::string s;
  std::getline(comm, s);
  return s;
}

std::string jmenoPocitace() {
  char s[256] = {};
  if (gethostname(s, sizeof s - 1) != 0) return {};
  return s;
}

}  // namespace

std::vector<uint32_t> ikonaZVlastnosti(const std::vector<unsigned long>& v, int strana) {
  if (strana <= 0) return {};
  // The sizes in the property: where each starts, its width and height.
  struct Velikost {
    size_t od;
    unsigned long w, h;
  };
  std::optional<Velikost> nejlepsi;
  const auto lepsi = [strana](const Velikost& a, const Velikost& b) {
    const bool aStaci = a.w >= unsigned(strana) && a.h >= unsigned(strana);
    const bool bStaci = b.w >= unsigned(strana) && b.h >= unsigned(strana);
    if (aStaci != bStaci) return aStaci;
    return aStaci ? a.w * a.h < b.w * b.h : a.w * a.h > b.w * b.h;
  };
  for (size_t i = 0; i + 2 <= v.size();) {
    const unsigned long w = v[i] & 0xFFFFFFFFul, h = v[i + 1] & 0xFFFFFFFFul;
    // A size past what a window icon can be, or one running past the end, ends the list.
    if (w == 0 || h == 0 || w > 4096 || h > 4096 || w * h > v.size() - i - 2) break;
    const Velikost k{i + 2, w, h};
    if (!nejlepsi || lepsi(k, *nejlepsi)) nejlepsi = k;
    i += 2 + w * h;
  }
  if (!nejlepsi) return {};
  const auto [od, w, h] = *nejlepsi;
  // Each target pixel averages its box of source pixels, with premultiplied colour so that transparent
  // pixels lend it no colour.
  std::vector<uint32_t> ikona(size_t(strana) * strana);
  for (int y = 0; y < strana; ++y) {
    const unsigned long y0 = y * h / strana, y1 = std::max(y0 + 1, (y + 1) * h / strana);
    for (int x = 0; x < strana; ++x) {
      const unsigned long x0 = x * w / strana, x1 = std::max(x0 + 1, (x + 1) * w / strana);
      uint64_t a = 0, r = 0, g = 0, b = 0, n = 0;
      for (unsigned long sy = y0; sy < y1; ++sy)
        for (unsigned long sx = x0; sx < x1; ++sx) {
          const uint32_t p = uint32_t(v[od + sy * w + sx]);
          const uint32_t pa = p >> 24;
          a += pa;
          r += ((p >> 16) & 0xFF) * pa;
          g += ((p >> 8) & 0xFF) * pa;
          b += (p & 0xFF) * pa;
          ++n;
        }
      uint32_t vysledek = 0;
      if (a > 0) {
        const auto kanal = [a](uint64_t c) { return uint32_t(std::min<uint64_t>(255, (c + a / 2) / a)); };
        vysledek = uint32_t((a + n / 2) / n) << 24 | kanal(r) << 16 | kanal(g) << 8 | kanal(b);
      }
      ikona[size_t(y) * strana + x] = vysledek;
    }
  }
  return ikona;
}

X11Okna::X11Okna(const std::string& displej)
    : spojeni_(std::make_unique<X11Spojeni>(displej)), atomy_(std::make_unique<Atomy>()) {
  XInternAtoms(spojeni_->dpy(), const_cast<char**>(kJmenaAtomu), kPocetAtomu, False, atomy_->a);
}

X11Okna::~X11Okna() = default;

bool X11Okna::oknoExistuje(uint32_t id) {
  if (id == 0) return false;
  std::lock_guard l(mutex_);
  XWindowAttributes a;
  Status ok = 0;
  auto chyba = spojeni_->zachytBezCekani([&] { ok = XGetWindowAttributes(spojeni_->dpy(), Window(id), &a); });
  return !chyba && ok;
}

std::vector<uint32_t> X11Okna::ikona(uint32_t id, int strana) {
  if (id == 0) return {};
  std::lock_guard l(mutex_);
  // Icons of up to 256 × 256 in all their sizes (a few hundred kilobytes); a bigger property is cut there.
  const auto v = nactiVlastnost(*spojeni_, Window(id), atomy_->a[kWmIcon], XA_CARDINAL, 4 * (2 + 256 * 256));
  if (!v || v->format != 32) return {};
  return ikonaZVlastnosti(v->cisla, strana);
}

std::vector<InfoOkna> X11Okna::seznam(bool vynechatVlastni) {
  std::lock_guard l(mutex_);
  X11Spojeni& x = *spojeni_;
  Display* dpy = x.dpy();
  const Atomy& at = *atomy_;
  const Window koren = x.koren();

  // A window manager is present when the check window on the root points at itself.
  bool sManazerem = false;
  if (auto k = nactiVlastnost(x, koren, at[kWmCheck], XA_WINDOW); k && !k->cisla.empty()) {
    auto vlastni = nactiVlastnost(x, Window(k->cisla[0]), at[kWmCheck], XA_WINDOW);
    sManazerem = vlastni && !vlastni->cisla.empty() && vlastni->cisla[0] == k->cisla[0];
  }

  // The root's children in stacking order, bottom to top: the truth about what is in front.
  std::vector<Window> vrchni;
  {
    Window r = 0, rodic = 0, *deti = nullptr;
    unsigned int pocet = 0;
    x.zachytBezCekani([&] {
      if (!XQueryTree(dpy, koren, &r, &rodic, &deti, &pocet)) pocet = 0;
    });
    vrchni.assign(deti, deti + pocet);
    if (deti) XFree(deti);
  }

  // Candidates front to back.
  std::vector<Window> okna;
  std::optional<Vlastnost> seznamSpravce;
  if (sManazerem) seznamSpravce = nactiVlastnost(x, koren, at[kClientListStacking], XA_WINDOW);
  if (seznamSpravce) {
    // The manager names its application windows; where each stands comes from the top-level window
    // holding it (its frame), since managers do not agree on the direction of that list.
    std::vector<std::pair<long, Window>> podlePoradi;
    // EWMH defines the list bottom to top: reversed, that is the order for windows that share a
    // top-level window or whose top-level window is not found.
    const std::vector<unsigned long> klienti(seznamSpravce->cisla.rbegin(), seznamSpravce->cisla.rend());
    for (size_t i = 0; i < klienti.size(); ++i) {
      Window w = Window(klienti[i]), nahore = 0;
      for (int hloubka = 0; hloubka < 8 && w && w != koren; ++hloubka) {
        Window r = 0, rodic = 0, *deti = nullptr;
        unsigned int pocet = 0;
        Status ok = 0;
        x.zachytBezCekani([&] { ok = XQueryTree(dpy, w, &r, &rodic, &deti, &pocet); });
        if (deti) XFree(deti);
        if (!ok) break;
        if (rodic == koren) nahore = w;
        w = rodic;
      }
      const auto kde = std::find(vrchni.begin(), vrchni.end(), nahore);
      // A window not found among the top-level ones (gone, or under a virtual root) keeps the list's place.
      const long poradi = nahore && kde != vrchni.end() ? long(kde - vrchni.begin()) : -1;
      podlePoradi.emplace_back(poradi, Window(klienti[i]));
    }
    std::stable_sort(podlePoradi.begin(), podlePoradi.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [poradi, w] : podlePoradi) okna.push_back(w);
  } else {
    // No list: take the top-level windows themselves. Under a window manager without the list they
    // are its frames, and the application's window is the one inside carrying WM_STATE.
    for (size_t i = vrchni.size(); i-- > 0;) {
      XWindowAttributes a;
      Status ok = 0;
      x.zachytBezCekani([&] { ok = XGetWindowAttributes(dpy, vrchni[i], &a); });
      if (!ok || a.override_redirect || a.c_class == InputOnly) continue;
      Window klient = vrchni[i];
      std::vector<Window> fronta{vrchni[i]};
      for (int hloubka = 0; hloubka < 4 && !fronta.empty(); ++hloubka) {
        std::vector<Window> dalsi;
        bool nalezeno = false;
        for (Window w : fronta) {
          if (nactiVlastnost(x, w, at[kWmState])) {
            klient = w;
            nalezeno = true;
            break;
          }
          Window r2 = 0, p2 = 0, *d2 = nullptr;
          unsigned int n2 = 0;
          x.zachytBezCekani([&] {
            if (!XQueryTree(dpy, w, &r2, &p2, &d2, &n2)) n2 = 0;
          });
          dalsi.insert(dalsi.end(), d2, d2 + n2);
          if (d2) XFree(d2);
        }
        if (nalezeno) break;
        fronta = std::move(dalsi);
      }
      okna.push_back(klient);
    }
  }

  const int32_t mujPid = getpid();
  const std::string mujPocitac = jmenoPocitace();
  std::vector<InfoOkna> vysledek;
  for (Window w : okna) {
    XWindowAttributes a;
    Status ok = 0;
    int rx = 0, ry = 0;
    Window dite = 0;
    auto chyba = x.zachytBezCekani([&] {
      ok = XGetWindowAttributes(dpy, w, &a);
      if (ok) ok = XTranslateCoordinates(dpy, w, koren, 0, 0, &rx, &ry, &dite);
    });
    if (chyba || !ok) continue;  // gone meanwhile

    InfoOkna info;
    info.id = uint32_t(w);
    info.meze = {rx, ry, a.width, a.height};

    bool skryte = false;
    if (auto stav = nactiVlastnost(x, w, at[kNetWmState], XA_ATOM))
      skryte = std::find(stav->cisla.begin(), stav->cisla.end(), at[kStateHidden]) != stav->cisla.end();
    info.naObrazovce = a.map_state == IsViewable && !skryte;

    // Without a type the window is normal (or a dialog, when transient): both are ordinary.
    if (auto typ = nactiVlastnost(x, w, at[kWindowType], XA_ATOM); typ && !typ->cisla.empty())
      info.bezne = typ->cisla[0] == at[kTypeNormal] || typ->cisla[0] == at[kTypeDialog];

    // The process id only means something on this computer.
    if (auto pid = nactiVlastnost(x, w, at[kWmPid], XA_CARDINAL); pid && !pid->cisla.empty()) {
      bool mistni = true;
      if (auto stroj = nactiVlastnost(x, w, XA_WM_CLIENT_MACHINE); stroj && !stroj->bajty.empty()) {
        std::string s(stroj->bajty.begin(), stroj->bajty.end());
        s = s.c_str();
        mistni = s == mujPocitac || s == "localhost";
      }
      const unsigned long p = pid->cisla[0];
      if (mistni && p > 0 && p <= static_cast<unsigned long>(INT32_MAX)) info.pid = int32_t(p);
    }
    if (vynechatVlastni && info.pid == mujPid) continue;

    if (info.pid > 0) info.vlastnik = nazevZProc(info.pid);
    if (info.vlastnik.empty()) {
      if (auto trida = nactiVlastnost(x, w, XA_WM_CLASS, XA_STRING); trida && !trida->bajty.empty()) {
        // "instance\0class\0": the class names the program ("Firefox", "XTerm").
        const std::string s(trida->bajty.begin(), trida->bajty.end());
        const auto nula = s.find('\0');
        info.vlastnik = nula != std::string::npos && nula + 1 < s.size() ? std::string(s.c_str() + nula + 1)
                                                                            : std::string(s.c_str());
      }
    }

    if (auto n = nactiVlastnost(x, w, at[kWmName], at[kUtf8]); n && !n->bajty.empty()) {
      info.titulek = std::string(n->bajty.begin(), n->bajty.end());
    } else if (auto s = nactiVlastnost(x, w, XA_WM_NAME); s && s->format == 8 && !s->bajty.empty()) {
      if (s->typ == XA_STRING) {
        info.titulek = latin1NaUtf8(s->bajty);
      } else if (s->typ == at[kUtf8]) {
        info.titulek = std::string(s->bajty.begin(), s->bajty.end());
      } else if (s->typ == at[kCompoundText]) {
        XTextProperty tp{s->bajty.data(), s->typ, 8, s->bajty.size()};
        char** seznam = nullptr;
        int pocet = 0;
        if (Xutf8TextPropertyToTextList(dpy, &tp, &seznam, &pocet) >= Success && seznam && pocet > 0)
          info.titulek = seznam[0];
        if (seznam) XFreeStringList(seznam);
      }
    }
    info.titulek = opravUtf8(std::string(info.titulek.c_str()));
    info.vlastnik = opravUtf8(info.vlastnik);
    vysledek.push_back(std::move(info));
  }
  return vysledek;
}

}  // namespace tyrka::capture
