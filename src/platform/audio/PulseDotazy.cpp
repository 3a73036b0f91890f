/*
 * Turns libpulse's asynchronous queries into blocking calls that return plain structs. Each query
 * keeps a request on its own stack; proved() connects, starts the operation under the lock and
 * sleeps until a callback on the pulse thread has copied the answer into the request and called
 * dokonci(). Callbacks copy everything they keep, because libpulse's structs are valid only during
 * the call. Failures travel back as text in the request and are thrown on the waiting thread.
 */
#include "platform/audio/PulseDotazy.h"

#include <pulse/pulseaudio.h>

#include "platform/audio/ChybaZvuku.h"

namespace tyrka::audio::pulse {

namespace {

using Konec = PulseSpojeni::Hodiny::time_point;

VlastnostiZarizeni naMapu(const pa_proplist* p) {
  VlastnostiZarizeni mapa;
  if (!p) return mapa;
  void* stav = nullptr;
  while (const char* klic = pa_proplist_iterate(const_cast<pa_proplist*>(p), &stav)) {
    // A property whose value is not text comes back as null and is left out of the map.
    if (const char* hodnota = pa_proplist_gets(const_cast<pa_proplist*>(p), klic)) mapa.emplace(klic, hodnota);
  }
  return mapa;
}

std::string mapaKanalu(const pa_channel_map& m) {
  char text[PA_CHANNEL_MAP_SNPRINT_MAX];
  pa_channel_map_snprint(text, sizeof text, &m);
  return text;
}

// Building a std::string from a null pointer is undefined, so missing texts become empty.
std::string text(const char* s) { return s ? s : ""; }

// Starts an operation under the lock and waits for it; `spust` gets the context and the request.
template <class P, class Spust>
void proved(PulseSpojeni& s, P& p, Konec konec, const std::string& co, Spust spust) {
  // Connecting comes before the lock is taken, since pripoj() blocks and must not be called with
  // it held.
  s.pripoj(konec);
  pa_operation* op = nullptr;
  {
    PulseSpojeni::Zamek z(s);
    // The request is stamped with the current context before the operation exists; both happen
    // under one lock, so no callback can run in between.
    s.zacni(p);
    op = spust(s.kontext(), &p);
    if (!op) throw ChybaZvuku("zvuk: " + co + ": " + s.chybaKontextu());
  }
  // The wait runs without the lock, which the pulse thread needs to deliver the answer. If it
  // throws, the operation has been cancelled, so the request on the caller's stack can go.
  s.pockej(op, p, konec, co);
  // A normal return from the wait only means that an answer came; the server may still have
  // refused, which the callback left in this text.
  if (!p.chyba.empty()) throw ChybaZvuku("zvuk: " + co + ": " + p.chyba);
}

struct PozadavekZdroju : PulseSpojeni::Pozadavek {
  std::vector<InfoZdroje> zdroje;
  std::string chyba;
};

// Called once per source with eol 0, then once more with a positive eol at the end, or with a
// negative one on failure. Only those last calls finish the request, so the waiter never sees half
// a list.
void naZdroj(pa_context* c, const pa_source_info* i, int eol, void* ud) {
  auto* p = static_cast<PozadavekZdroju*>(ud);
  if (eol < 0) {
    p->chyba = pa_strerror(pa_context_errno(c));
    p->dokonci();
    return;
  }
  if (eol > 0 || !i) {
    p->dokonci();
    return;
  }
  InfoZdroje z;
  z.index = i->index;
  z.nazev = text(i->name);
  z.popis = text(i->description);
  z.ovladac = text(i->driver);
  z.mapaKanalu = mapaKanalu(i->channel_map);
  z.kanaly = i->sample_spec.channels;
  z.frekvence_hz = static_cast<int>(i->sample_spec.rate);
  z.monitorVystupu = i->monitor_of_sink != PA_INVALID_INDEX;
  z.bezi = i->state == PA_SOURCE_RUNNING;
  // Channels at 0x8000 and 0x10000 average to 0xC000, which is 75 %.
  z.hlasitost = pa_cvolume_avg(&i->volume);
  z.ztlumeno = i->mute != 0;
  z.vlastnosti = naMapu(i->proplist);
  p->zdroje.push_back(std::move(z));
}

struct PozadavekVystupu : PulseSpojeni::Pozadavek {
  std::optional<InfoVystupu> vystup;
  std::string chyba;
};

void naVystup(pa_context* c, const pa_sink_info* i, int eol, void* ud) {
  auto* p = static_cast<PozadavekVystupu*>(ud);
  if (eol < 0) {
    p->chyba = pa_strerror(pa_context_errno(c));
    p->dokonci();
    return;
  }
  if (eol > 0 || !i) {
    p->dokonci();
    return;
  }
  InfoVystupu v;
  v.nazev = text(i->name);
  v.popis = text(i->description);
  v.monitor = text(i->monitor_source_name);
  v.mapaKanalu = mapaKanalu(i->channel_map);
  v.kanaly = i->sample_spec.channels;
  v.frekvence_hz = static_cast<int>(i->sample_spec.rate);
  p->vystup = std::move(v);
}

struct PozadavekServeru : PulseSpojeni::Pozadavek {
  InfoServeru info;
  std::string chyba;
};

// The server answers with a single call and no end marker, so the request finishes right here. A
// missing or empty default name leaves its optional unset.
void naServer(pa_context*, const pa_server_info* i, void* ud) {
  auto* p = static_cast<PozadavekServeru*>(ud);
  if (i) {
    if (i->default_source_name && *i->default_source_name) p->info.vychoziVstup = i->default_source_name;
    if (i->default_sink_name && *i->default_sink_name) p->info.vychoziVystup = i->default_sink_name;
  }
  p->dokonci();
}

struct PozadavekVystupuZdroju : PulseSpojeni::Pozadavek {
  std::vector<InfoVystupuZdroje> vystupy;
  std::string chyba;
};

void naVystupZdroje(pa_context* c, const pa_source_output_info* i, int eol, void* ud) {
  auto* p = static_cast<PozadavekVystupuZdroju*>(ud);
  if (eol < 0) {
    p->chyba = pa_strerror(pa_context_errno(c));
    p->dokonci();
    return;
  }
  if (eol > 0 || !i) {
    p->dokonci();
    return;
  }
  InfoVystupuZdroje v;
  v.index = i->index;
  v.zdroj = i->source;
  v.korkovany = i->corked != 0;
  v.vlastnosti = naMapu(i->proplist);
  p->vystupy.push_back(std::move(v));
}

}  // namespace

// The failure is stored rather than thrown, because this runs on the pulse thread inside
// libpulse's C code; the waiting caller has to look at the result.
void naUspech(pa_context* c, int uspech, void* ud) {
  auto* p = static_cast<PozadavekUspech*>(ud);
  p->uspech = uspech != 0;
  if (!uspech) p->chyba = pa_strerror(pa_context_errno(c));
  p->dokonci();
}

InfoServeru infoServeru(PulseSpojeni& s, Konec konec) {
  PozadavekServeru p;
  proved(s, p, konec, "údaje serveru",
         [](pa_context* c, PozadavekServeru* q) { return pa_context_get_server_info(c, &naServer, q); });
  return p.info;
}

InfoZdroje infoZdroje(PulseSpojeni& s, const std::string& nazev, Konec konec) {
  PozadavekZdroju p;
  proved(s, p, konec, "zdroj „" + nazev + "“", [&](pa_context* c, PozadavekZdroju* q) {
    return pa_context_get_source_info_by_name(c, nazev.c_str(), &naZdroj, q);
  });
  // Covers a reply that ended without any entry; a refusal by the server has already been thrown
  // by proved().
  if (p.zdroje.empty()) throw ChybaZvuku("zvuk: zdroj „" + nazev + "“ neexistuje");
  return p.zdroje.front();
}

std::vector<InfoZdroje> seznamZdroju(PulseSpojeni& s, Konec konec) {
  PozadavekZdroju p;
  proved(s, p, konec, "seznam zdrojů",
         [](pa_context* c, PozadavekZdroju* q) { return pa_context_get_source_info_list(c, &naZdroj, q); });
  // A member of a local object is not moved implicitly on return, so without std::move the whole
  // list would be copied.
  return std::move(p.zdroje);
}

InfoVystupu infoVystupu(PulseSpojeni& s, const std::string& nazev, Konec konec) {
  PozadavekVystupu p;
  proved(s, p, konec, "výstup „" + nazev + "“", [&](pa_context* c, PozadavekVystupu* q) {
    return pa_context_get_sink_info_by_name(c, nazev.c_str(), &naVystup, q);
  });
  if (!p.vystup) throw ChybaZvuku("zvuk: výstup „" + nazev + "“ neexistuje");
  return *p.vystup;
}

// Corked streams are listed too; `korkovany` lets the caller tell them apart.
std::vector<InfoVystupuZdroje> seznamVystupuZdroju(PulseSpojeni& s, Konec konec) {
  PozadavekVystupuZdroju p;
  proved(s, p, konec, "seznam nahrávajících proudů", [](pa_context* c, PozadavekVystupuZdroju* q) {
    return pa_context_get_source_output_info_list(c, &naVystupZdroje, q);
  });
  return std::move(p.vystupy);
}

}  // namespace tyrka::audio::pulse
