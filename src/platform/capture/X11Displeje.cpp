#include "platform/capture/X11Displeje.h"

#include "platform/capture/X11Spojeni.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cstdio>

namespace tyrka::capture {
namespace {

constexpr size_t kBlokEdid = 128;

bool platneEdid(const std::vector<uint8_t>& edid) {
  static constexpr uint8_t hlavicka[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
  return edid.size() >= kBlokEdid && std::equal(std::begin(hlavicka), std::end(hlavicka), edid.begin());
}

std::vector<uint8_t> edidVystupu(Display* dpy, RROutput vystup) {
  std::vector<uint8_t> edid;
  for (const char* jmeno : {"EDID", "EdidData"}) {
    const Atom atom = XInternAtom(dpy, jmeno, True);
    if (atom == None) continue;
    Atom typ = None;
    int format = 0;
    unsigned long pocet = 0, zbyva = 0;
    unsigned char* data = nullptr;
    const int r = XRRGetOutputProperty(dpy, vystup, atom, 0, 256, False, False, AnyPropertyType, &typ, &format,
                                       &pocet, &zbyva, &data);
    if (r == Success && data && format == 8 && pocet > 0) edid.assign(data, data + pocet);
    if (data) XFree(data);
    if (!edid.empty()) break;
  }
  return edid;
}

std::string jmenoAtomu(Display* dpy, Atom atom) {
  if (atom == None) return {};
  char* s = XGetAtomName(dpy, atom);
  if (!s) return {};
  std::string v = s;
  XFree(s);
  return v;
}

}  // namespace

X11Displeje::X11Displeje(const std::string& displej) : spojeni_(std::make_unique<X11Spojeni>(displej)) {}

X11Displeje::~X11Displeje() = default;

std::string X11Displeje::nazevZEdid(const std::vector<uint8_t>& edid) {
  if (!platneEdid(edid)) return {};
  // Four 18-byte descriptors at 54, 72, 90 and 108; a display descriptor starts with three zero bytes,
  // then its tag; 0xFC holds the monitor name (13 bytes, ended by a line feed, padded with blanks).
  for (size_t o = 54; o + 18 <= kBlokEdid; o += 18) {
    if (edid[o] != 0 || edid[o + 1] != 0 || edid[o + 2] != 0 || edid[o + 3] != 0xFC) continue;
    std::string nazev;
    for (size_t i = o + 5; i < o + 18; ++i) {
      const uint8_t c = edid[i];
      if (c == 0x0A || c == 0) break;
      // Plain printable ASCII only: the name goes into menus and logs.
      nazev.push_back(c >= 0x20 && c < 0x7F ? char(c) : '?');
    }
    while (!nazev.empty() && nazev.back() == ' ') nazev.pop_back();
    while (!nazev.empty() && nazev.front() == ' ') nazev.erase(nazev.begin());
    return nazev;
  }
  return {};
}

std::string X11Displeje::idDispleje(const std::string& vystup, const std::vector<uint8_t>& edid) {
  if (!platneEdid(edid)) return vystup;
  // FNV-1a over the base block: maker, model, serial number and the rest of what identifies the monitor.
  uint64_t h = 0xcbf29ce484222325ull;
  for (size_t i = 0; i < kBlokEdid; ++i) {
    h ^= edid[i];
    h *= 0x100000001b3ull;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return vystup + ":" + hex;
}

std::vector<Displej> X11Displeje::seznam() {
  std::lock_guard l(mutex_);
  Display* dpy = spojeni_->dpy();
  const Window koren = spojeni_->koren();
  const Obdelnik celyKoren{0, 0, DisplayWidth(dpy, spojeni_->obrazovka()), DisplayHeight(dpy, spojeni_->obrazovka())};
  std::vector<Displej> displeje;

  // Outputs can come and go between two requests; a request about a vanished one fails harmlessly.
  spojeni_->zachytBezCekani([&] {
    int udalosti = 0, chyby = 0, hlavni = 0, vedlejsi = 0;
    if (!XRRQueryExtension(dpy, &udalosti, &chyby) || !XRRQueryVersion(dpy, &hlavni, &vedlejsi)) return;
    const int verze = hlavni * 100 + vedlejsi;
    if (verze >= 105) {
      int pocet = 0;
      XRRMonitorInfo* m = XRRGetMonitors(dpy, koren, True, &pocet);
      for (int i = 0; m && i < pocet; ++i) {
        Displej d;
        const std::string jmeno = jmenoAtomu(dpy, m[i].name);
        std::vector<uint8_t> edid;
        if (m[i].noutput > 0) {
          edid = edidVystupu(dpy, m[i].outputs[0]);
          d.cislo = uint32_t(m[i].outputs[0]);
        } else {
          d.cislo = uint32_t(m[i].name);  // a monitor defined without outputs: its name is all it has
        }
        d.id = idDispleje(jmeno, edid);
        d.nazev = nazevZEdid(edid);
        if (d.nazev.empty()) d.nazev = jmeno;
        d.meze = {m[i].x, m[i].y, m[i].width, m[i].height};
        d.hlavni = m[i].primary;
        if (!d.meze.prazdny() && d.cislo != 0) displeje.push_back(std::move(d));
      }
      if (m) XRRFreeMonitors(m);
    } else if (verze >= 102) {
      // Before monitors: one display per lit CRTC, named after its first connected output.
      XRRScreenResources* zdroje = XRRGetScreenResources(dpy, koren);
      const RROutput primarni = verze >= 103 ? XRRGetOutputPrimary(dpy, koren) : None;
      std::vector<RRCrtc> pouzite;
      for (int i = 0; zdroje && i < zdroje->noutput; ++i) {
        XRROutputInfo* info = XRRGetOutputInfo(dpy, zdroje, zdroje->outputs[i]);
        if (!info) continue;
        if (info->connection == RR_Connected && info->crtc != None &&
            std::find(pouzite.begin(), pouzite.end(), info->crtc) == pouzite.end()) {
          if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(dpy, zdroje, info->crtc)) {
            pouzite.push_back(info->crtc);
            const std::vector<uint8_t> edid = edidVystupu(dpy, zdroje->outputs[i]);
            Displej d;
            d.id = idDispleje(info->name, edid);
            d.cislo = uint32_t(zdroje->outputs[i]);
            d.nazev = nazevZEdid(edid);
            if (d.nazev.empty()) d.nazev = info->name;
            d.meze = {crtc->x, crtc->y, int(crtc->width), int(crtc->height)};
            d.hlavni = zdroje->outputs[i] == primarni;
            if (!d.meze.prazdny()) displeje.push_back(std::move(d));
            XRRFreeCrtcInfo(crtc);
          }
        }
        XRRFreeOutputInfo(info);
      }
      if (zdroje) XRRFreeScreenResources(zdroje);
    }
  });

  if (displeje.empty()) {
    Displej d;
    d.id = "obrazovka";
    d.cislo = uint32_t(koren);
    d.nazev = "Obrazovka";
    d.meze = celyKoren;
    d.hlavni = true;
    displeje.push_back(std::move(d));
    return displeje;
  }

  auto hlavni = std::find_if(displeje.begin(), displeje.end(), [](const Displej& d) { return d.hlavni; });
  if (hlavni == displeje.end())
    hlavni = std::find_if(displeje.begin(), displeje.end(), [](const Displej& d) { return d.meze.x == 0 && d.meze.y == 0; });
  if (hlavni == displeje.end()) hlavni = displeje.begin();
  for (auto& d : displeje) d.hlavni = false;
  hlavni->hlavni = true;
  std::rotate(displeje.begin(), hlavni, hlavni + 1);
  return displeje;
}

}  // namespace tyrka::capture
