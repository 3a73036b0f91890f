#include "platform/audio/PulseZaznam.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>

#include "platform/audio/CasovaniBloku.h"
#include "platform/audio/ChybaZvuku.h"
#include "platform/audio/PulseDotazy.h"
#include "platform/audio/PulseSpojeni.h"
#include "platform/sys/Log.h"

namespace tyrka::audio {

using std::chrono::nanoseconds;
using Hodiny = std::chrono::steady_clock;

struct PulseZaznam::Stav {
  Stav(std::string nazev, Cil c, std::string z, ParametryZaznamu p)
      : nazevProudu(std::move(nazev)), cil(c), zdroj(std::move(z)), parametry(p), casovani(p.frekvence_hz) {}

  const std::string nazevProudu;
  const Cil cil;
  const std::string zdroj;
  const ParametryZaznamu parametry;
  std::shared_ptr<PulseSpojeni> spojeni;

  // Guarded by the pulse lock.
  pa_stream* proud = nullptr;
  ZdrojZvuku::NaBlok naBlok;
  ZdrojZvuku::NaChybu naChybu;
  bool chybaOhlasena = false;
  bool chybaPrijemce = false;  // the block receiver threw during this run (logged once)
  bool presunVyzadan = false;  // presunNa() is moving the stream: the next move is ours
  PulseSpojeni::Pozadavek* cekaNaStart = nullptr;
  CasovaniBloku casovani;
  int64_t pozice = 0;  // bytes of the stream read so far: where the next block lies in it
  int kanaly = 1;
  int frekvence_hz = 48000;

  std::atomic<bool> bezi{false};
  std::atomic<int64_t> posledniBlok_ns{0};  // 0 = none yet

  // The host time at which the last block had been handed over, for dokonci(), which waits for it
  // without the pulse lock.
  std::mutex mutexPredani;
  std::condition_variable predano;
  int64_t predanoPo_ns = 0;  // guarded by mutexPredani

  void oznamPredani(int64_t prijato_ns) {
    {
      std::lock_guard z(mutexPredani);
      predanoPo_ns = prijato_ns;
    }
    predano.notify_all();
  }

  mutable std::mutex mutexFormatu;
  FormatZaznamu format;  // guarded by mutexFormatu

  void nastavZdroj(const char* nazev) {
    std::lock_guard z(mutexFormatu);
    format.zdroj = nazev ? nazev : "";
  }

  // Lock held. Reports the end of a running capture once.
  void ohlasChybu(const std::string& text) {
    bezi = false;
    predano.notify_all();  // a drain waiting for the next block stops waiting
    if (chybaOhlasena) return;
    chybaOhlasena = true;
    zapisDoLogu(text);
    if (!naChybu) return;
    try {
      naChybu(text);
    } catch (const std::exception& e) {
      zapisDoLogu("zvuk: příjemce chyby záznamu „" + nazevProudu + "“ selhal: " + e.what());
    } catch (...) {
      zapisDoLogu("zvuk: příjemce chyby záznamu „" + nazevProudu + "“ selhal");
    }
  }

  // Lock held. Hands a block over; an exception of the receiver must not unwind through
  // libpulse: it is logged once per run and the capture goes on.
  void predej(media::ZvukovyBlok blok) {
    if (!naBlok) return;
    try {
      naBlok(std::move(blok));
    } catch (const std::exception& e) {
      if (!chybaPrijemce) zapisDoLogu("zvuk: příjemce záznamu „" + nazevProudu + "“ selhal: " + e.what());
      chybaPrijemce = true;
    } catch (...) {
      if (!chybaPrijemce) zapisDoLogu("zvuk: příjemce záznamu „" + nazevProudu + "“ selhal");
      chybaPrijemce = true;
    }
  }

  // Lock held. Detaches the stream; no callback of it runs afterwards.
  void uvolniProud() {
    if (!proud) return;
    pa_stream_set_state_callback(proud, nullptr, nullptr);
    pa_stream_set_read_callback(proud, nullptr, nullptr);
    pa_stream_set_moved_callback(proud, nullptr, nullptr);
    if (pa_stream_get_state(proud) == PA_STREAM_READY || pa_stream_get_state(proud) == PA_STREAM_CREATING) {
      pa_stream_disconnect(proud);
    }
    pa_stream_unref(proud);
    proud = nullptr;
    bezi = false;
  }

  static void naStavProudu(pa_stream* s, void* ud);
  static void naCteni(pa_stream* s, size_t, void* ud);
  static void naPresun(pa_stream* s, void* ud);
};

void PulseZaznam::Stav::naStavProudu(pa_stream* s, void* ud) {
  auto* st = static_cast<Stav*>(ud);
  const pa_stream_state_t stav = pa_stream_get_state(s);
  const bool konecny = stav == PA_STREAM_FAILED || stav == PA_STREAM_TERMINATED;
  if (st->cekaNaStart && (stav == PA_STREAM_READY || konecny)) st->cekaNaStart->dokonci();
  if (konecny && st->bezi) {
    st->ohlasChybu("zvuk: záznam „" + st->nazevProudu +
                   "“ skončil: " + pa_strerror(pa_context_errno(pa_stream_get_context(s))));
  }
}

void PulseZaznam::Stav::naPresun(pa_stream* s, void* ud) {
  auto* st = static_cast<Stav*>(ud);
  const char* novy = pa_stream_get_device_name(s);
  const std::string nazev = novy ? novy : "";
  st->nastavZdroj(novy);
  if (st->presunVyzadan || st->cil == Cil::vychoziVstup) {
    // Our own move, or the default input following the user's choice or replacing one that went away.
    st->presunVyzadan = false;
    zapisDoLogu("zvuk: záznam „" + st->nazevProudu + "“ nahrává ze zdroje „" + nazev + "“");
    return;
  }
  // The server moved a capture of one chosen source elsewhere: that source went away. Recording
  // whatever the server picked instead (for the computer sound, the microphone) would be wrong.
  if (st->bezi) {
    pa_stream_set_read_callback(s, nullptr, nullptr);
    pa_stream_disconnect(s);
    st->ohlasChybu("zvuk: záznam „" + st->nazevProudu + "“ skončil: zdroj zmizel (server ho přesunul na „" + nazev +
                   "“)");
  }
}

void PulseZaznam::Stav::naCteni(pa_stream* s, size_t, void* ud) {
  auto* st = static_cast<Stav*>(ud);
  const size_t velikostSnimku = sizeof(float) * static_cast<size_t>(st->kanaly);
  const auto naCas = [&](size_t bajtu) {
    return nanoseconds(static_cast<int64_t>(bajtu / velikostSnimku) * 1'000'000'000LL / st->frekvence_hz);
  };
  const size_t vse = pa_stream_readable_size(s);
  if (vse == static_cast<size_t>(-1) || vse == 0) return;

  // Everything buffered now had been captured by now: the piece that is `zbyva` bytes from the
  // end of the backlog began at least that long ago (a backlog after a start or a delay is old
  // sound, not new). On top comes the source's own buffering (a sound card's buffer, a Bluetooth
  // link). The stream's interpolated latency is not used: right after a start and after a source
  // resumes it can be off by hundreds of milliseconds. What this process sees buffered is not all
  // that is on the way when it was held up, so a late block is checked against the server's own
  // account of the stream (the bytes it had put into it by a time of its clock): sound the stream
  // still had is late delivery, not a stall, and gets no hole before it.
  const auto prijato = Hodiny::now();
  const auto tedZed = std::chrono::system_clock::now();
  nanoseconds zdrojova{0};
  std::optional<CasovaniBloku::UcetServeru> ucet;
  if (const pa_timing_info* t = pa_stream_get_timing_info(s)) {
    const auto omez = [](nanoseconds n) { return std::clamp(n, nanoseconds::zero(), nanoseconds(std::chrono::seconds(1))); };
    zdrojova = omez(std::chrono::microseconds(static_cast<int64_t>(t->source_usec + t->transport_usec)));
    ucet = CasovaniBloku::UcetServeru{
        std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(t->timestamp.tv_sec) + std::chrono::microseconds(t->timestamp.tv_usec))),
        t->write_index, omez(std::chrono::microseconds(static_cast<int64_t>(t->source_usec)))};
  }
  const int64_t bajtuZaSekundu = static_cast<int64_t>(velikostSnimku) * st->frekvence_hz;
  size_t zbyva = vse;

  // zastav() from inside naBlok drops the stream; keep it alive until we leave.
  pa_stream_ref(s);
  while (st->proud == s) {
    const size_t k_dispozici = pa_stream_readable_size(s);
    if (k_dispozici == static_cast<size_t>(-1) || k_dispozici == 0) break;
    const void* data = nullptr;
    size_t bajtu = 0;
    if (pa_stream_peek(s, &data, &bajtu) < 0) {
      st->ohlasChybu("zvuk: záznam „" + st->nazevProudu +
                     "“ nejde číst: " + pa_strerror(pa_context_errno(pa_stream_get_context(s))));
      break;
    }
    if (bajtu == 0) break;  // nothing buffered after all

    media::ZvukovyBlok blok;
    blok.format = media::FormatVzorku::float32;
    blok.prokladany = true;
    blok.frekvence_hz = st->frekvence_hz;
    blok.kanaly = st->kanaly;
    blok.snimku = static_cast<int64_t>(bajtu / velikostSnimku);
    const size_t platnych = static_cast<size_t>(blok.snimku) * velikostSnimku;
    blok.roviny.emplace_back(platnych);
    // A hole (data lost on the way) comes as null data of the hole's length: silence keeps the time.
    if (data) std::memcpy(blok.roviny[0].data(), data, platnych);
    pa_stream_drop(s);
    const nanoseconds stari = naCas(std::max(zbyva, bajtu)) + zdrojova;
    std::optional<nanoseconds> podleServeru;
    if (ucet) podleServeru = CasovaniBloku::stariPodleServeru(*ucet, st->pozice, tedZed, bajtuZaSekundu);
    st->pozice += static_cast<int64_t>(bajtu);
    zbyva = zbyva > bajtu ? zbyva - bajtu : 0;
    if (blok.snimku == 0) continue;

    blok.cas = st->casovani.oznac(prijato.time_since_epoch(), stari, blok.snimku, podleServeru);
    st->posledniBlok_ns = prijato.time_since_epoch().count();
    st->predej(std::move(blok));
  }
  pa_stream_unref(s);
  st->oznamPredani(prijato.time_since_epoch().count());
}

PulseZaznam::PulseZaznam(std::string nazevProudu, Cil cil, std::string zdroj, ParametryZaznamu parametry)
    : stav_(std::make_unique<Stav>(std::move(nazevProudu), cil, std::move(zdroj), parametry)) {}

PulseZaznam::~PulseZaznam() { zastav(); }

void PulseZaznam::zastav() {
  auto& st = *stav_;
  if (!st.spojeni) return;
  PulseSpojeni::Zamek z(*st.spojeni);
  st.uvolniProud();
}

void PulseZaznam::dokonci() {
  auto& st = *stav_;
  if (!st.spojeni) return;
  // The server hands sound over a block at a time: what was captured up to now but not yet handed
  // over comes with the next block, which arrives within a block length (plus the way to us).
  const auto od = Hodiny::now();
  const auto konec = od + 2 * st.parametry.fragment_ms + std::chrono::milliseconds(100);
  {
    std::unique_lock z(st.mutexPredani);
    st.predano.wait_until(z, konec, [&] {
      return !st.bezi.load() || st.predanoPo_ns >= od.time_since_epoch().count();
    });
  }
  zastav();
}

void PulseZaznam::spust(ZdrojZvuku::NaBlok naBlok, ZdrojZvuku::NaChybu naChybu) {
  auto& st = *stav_;
  zastav();
  if (!st.spojeni) st.spojeni = PulseSpojeni::sdilene();
  auto& spojeni = *st.spojeni;
  const auto konec = PulseSpojeni::Hodiny::now() + st.parametry.limit_ms;
  const std::string co = "záznam „" + st.nazevProudu + "“";

  if (st.parametry.kanaly < 0 || st.parametry.kanaly > static_cast<int>(PA_CHANNELS_MAX) ||
      st.parametry.frekvence_hz <= 0 || st.parametry.fragment_ms.count() <= 0) {
    throw ChybaZvuku("zvuk: " + co + ": neplatné parametry");
  }

  // Which source, and its channel layout when we keep its own.
  std::string zarizeni;  // empty: the server's default source, followed when it changes
  int kanalyZdroje = 0;
  std::string mapaZdroje;
  switch (st.cil) {
    case Cil::vychoziVstup: {
      const auto i = pulse::infoZdroje(spojeni, "@DEFAULT_SOURCE@", konec);
      kanalyZdroje = i.kanaly;
      mapaZdroje = i.mapaKanalu;
      break;
    }
    case Cil::pojmenovanyVstup: {
      const auto i = pulse::infoZdroje(spojeni, st.zdroj, konec);
      zarizeni = i.nazev;
      kanalyZdroje = i.kanaly;
      mapaZdroje = i.mapaKanalu;
      break;
    }
    case Cil::monitorVychozihoVystupu: {
      const auto server = pulse::infoServeru(spojeni, konec);
      if (!server.vychoziVystup) throw ChybaZvuku("zvuk: " + co + ": server nemá výchozí výstup");
      const auto v = pulse::infoVystupu(spojeni, *server.vychoziVystup, konec);
      if (v.monitor.empty()) throw ChybaZvuku("zvuk: " + co + ": výstup „" + v.nazev + "“ nemá monitor");
      zarizeni = v.monitor;
      kanalyZdroje = v.kanaly;
      mapaZdroje = v.mapaKanalu;
      break;
    }
  }

  pa_sample_spec vzorkovani;
  vzorkovani.format = PA_SAMPLE_FLOAT32NE;
  vzorkovani.rate = static_cast<uint32_t>(st.parametry.frekvence_hz);
  vzorkovani.channels = static_cast<uint8_t>(st.parametry.kanaly > 0 ? st.parametry.kanaly : kanalyZdroje);
  if (!pa_sample_spec_valid(&vzorkovani)) throw ChybaZvuku("zvuk: " + co + ": neplatný formát");
  pa_channel_map mapa;
  const pa_channel_map* mapaProudu = nullptr;
  if (st.parametry.kanaly == 0 && pa_channel_map_parse(&mapa, mapaZdroje.c_str()) && mapa.channels == vzorkovani.channels) {
    mapaProudu = &mapa;  // the source's own layout: no remixing on the server
  }

  spojeni.pripoj(konec);
  PulseSpojeni::Pozadavek start;
  {
    PulseSpojeni::Zamek z(spojeni);
    pa_proplist* vlastnosti = pa_proplist_new();
    pa_proplist_sets(vlastnosti, PA_PROP_MEDIA_NAME, st.nazevProudu.c_str());
    pa_stream* proud =
        pa_stream_new_with_proplist(spojeni.kontext(), st.nazevProudu.c_str(), &vzorkovani, mapaProudu, vlastnosti);
    pa_proplist_free(vlastnosti);
    if (!proud) throw ChybaZvuku("zvuk: " + co + ": " + spojeni.chybaKontextu());

    st.proud = proud;
    st.naBlok = std::move(naBlok);
    st.naChybu = std::move(naChybu);
    st.chybaOhlasena = false;
    st.chybaPrijemce = false;
    st.kanaly = vzorkovani.channels;
    st.frekvence_hz = static_cast<int>(vzorkovani.rate);
    st.casovani = CasovaniBloku(st.frekvence_hz);
    st.pozice = 0;
    pa_stream_set_state_callback(proud, &Stav::naStavProudu, &st);
    pa_stream_set_read_callback(proud, &Stav::naCteni, &st);
    pa_stream_set_moved_callback(proud, &Stav::naPresun, &st);

    pa_buffer_attr buf;
    buf.maxlength = static_cast<uint32_t>(-1);
    buf.tlength = static_cast<uint32_t>(-1);
    buf.prebuf = static_cast<uint32_t>(-1);
    buf.minreq = static_cast<uint32_t>(-1);
    buf.fragsize = static_cast<uint32_t>(
        pa_usec_to_bytes(static_cast<pa_usec_t>(st.parametry.fragment_ms.count()) * PA_USEC_PER_MSEC, &vzorkovani));
    const auto priznaky = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE);
    spojeni.zacni(start);
    st.cekaNaStart = &start;
    if (pa_stream_connect_record(proud, zarizeni.empty() ? nullptr : zarizeni.c_str(), &buf, priznaky) < 0) {
      const std::string chyba = spojeni.chybaKontextu();
      st.cekaNaStart = nullptr;
      st.uvolniProud();
      throw ChybaZvuku("zvuk: " + co + ": " + chyba);
    }
  }

  try {
    spojeni.pockej(nullptr, start, konec, co);
  } catch (...) {
    PulseSpojeni::Zamek z(spojeni);
    st.cekaNaStart = nullptr;
    st.uvolniProud();
    throw;
  }

  PulseSpojeni::Zamek z(spojeni);
  st.cekaNaStart = nullptr;
  if (!st.proud || pa_stream_get_state(st.proud) != PA_STREAM_READY) {
    const std::string chyba =
        st.proud ? pa_strerror(pa_context_errno(pa_stream_get_context(st.proud))) : std::string("proud zanikl");
    st.uvolniProud();
    throw ChybaZvuku("zvuk: " + co + " nejde spustit: " + chyba);
  }
  {
    std::lock_guard zf(st.mutexFormatu);
    st.format.frekvence_hz = st.frekvence_hz;
    st.format.kanaly = st.kanaly;
    const char* nazev = pa_stream_get_device_name(st.proud);
    st.format.zdroj = nazev ? nazev : "";
  }
  st.bezi = true;
}

bool PulseZaznam::bezi() const { return stav_->bezi; }

void PulseZaznam::presunNa(const std::string& zdroj) {
  auto& st = *stav_;
  const std::string co = "přesun záznamu „" + st.nazevProudu + "“ na zdroj „" + zdroj + "“";
  if (!st.spojeni) throw ChybaZvuku("zvuk: " + co + ": záznam neběží");
  auto& spojeni = *st.spojeni;
  const auto konec = PulseSpojeni::Hodiny::now() + st.parametry.limit_ms;
  pulse::PozadavekUspech p;
  pa_operation* op = nullptr;
  {
    PulseSpojeni::Zamek z(spojeni);
    if (!st.proud || !st.bezi || pa_stream_get_state(st.proud) != PA_STREAM_READY) {
      throw ChybaZvuku("zvuk: " + co + ": záznam neběží");
    }
    spojeni.zacni(p);
    st.presunVyzadan = true;
    // Only our own stream: it is moved by its own index.
    op = pa_context_move_source_output_by_name(pa_stream_get_context(st.proud), pa_stream_get_index(st.proud),
                                               zdroj.c_str(), &pulse::naUspech, &p);
    if (!op) throw ChybaZvuku("zvuk: " + co + ": " + spojeni.chybaKontextu());
  }
  try {
    spojeni.pockej(op, p, konec, co);
  } catch (...) {
    PulseSpojeni::Zamek z(spojeni);
    st.presunVyzadan = false;
    throw;
  }
  PulseSpojeni::Zamek z(spojeni);
  st.presunVyzadan = false;
  if (!p.uspech) throw ChybaZvuku("zvuk: " + co + ": " + p.chyba);
  if (st.proud) st.nastavZdroj(pa_stream_get_device_name(st.proud));
}

FormatZaznamu PulseZaznam::format() const {
  std::lock_guard z(stav_->mutexFormatu);
  return stav_->format;
}

std::optional<Hodiny::time_point> PulseZaznam::posledniBlok() const {
  const int64_t ns = stav_->posledniBlok_ns;
  if (ns == 0) return std::nullopt;
  return Hodiny::time_point(nanoseconds(ns));
}

}  // namespace tyrka::audio
