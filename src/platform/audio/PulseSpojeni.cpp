#include "platform/audio/PulseSpojeni.h"

#include <pulse/pulseaudio.h>

#include <stdexcept>

#include "platform/audio/ChybaZvuku.h"
#include "platform/sys/Log.h"

namespace tyrka::audio {

namespace {

bool jeKonecny(int stav) { return stav == PA_CONTEXT_FAILED || stav == PA_CONTEXT_TERMINATED; }

}  // namespace

namespace {

// The process's connection. Held on the heap and never destroyed by the static destruction at exit (a thread
// still at work or another static's destructor may ask the sound server after the statics are gone, and freeing
// the main loop under a caller breaks libpulse's own lists): only ukonciSdilene() ends it, at a moment when
// nothing uses it, and a later caller gets a new one.
struct Sdilene {
  std::mutex mutex;
  std::shared_ptr<PulseSpojeni> spojeni;
};

Sdilene& sdileneSpojeni() {
  static auto* s = new Sdilene;
  return *s;
}

}  // namespace

std::shared_ptr<PulseSpojeni> PulseSpojeni::sdilene() {
  auto& s = sdileneSpojeni();
  std::lock_guard z(s.mutex);
  if (!s.spojeni) s.spojeni = std::make_shared<PulseSpojeni>();
  return s.spojeni;
}

void PulseSpojeni::ukonciSdilene() {
  std::shared_ptr<PulseSpojeni> konci;
  {
    auto& s = sdileneSpojeni();
    std::lock_guard z(s.mutex);
    konci = std::move(s.spojeni);
  }
  // The last holder ends it here (disconnect, stop and join of the pulse thread), outside the lock.
}

PulseSpojeni::PulseSpojeni() {
  smycka_ = pa_threaded_mainloop_new();
  if (!smycka_) throw ChybaZvuku("zvuk: smyčku zvukového serveru nejde vytvořit");
  pa_threaded_mainloop_set_name(smycka_, "tyrka.pulse");
  if (pa_threaded_mainloop_start(smycka_) < 0) {
    pa_threaded_mainloop_free(smycka_);
    smycka_ = nullptr;
    throw ChybaZvuku("zvuk: vlákno zvukového serveru nejde spustit");
  }
}

PulseSpojeni::~PulseSpojeni() {
  {
    Zamek z(*this);
    if (kontext_) {
      pa_context_set_state_callback(kontext_, nullptr, nullptr);
      pa_context_disconnect(kontext_);
      pa_context_unref(kontext_);
      kontext_ = nullptr;
    }
  }
  pa_threaded_mainloop_stop(smycka_);
  pa_threaded_mainloop_free(smycka_);
}

PulseSpojeni::Zamek::Zamek(PulseSpojeni& s) : s_(s) { pa_threaded_mainloop_lock(s_.smycka_); }
PulseSpojeni::Zamek::~Zamek() { pa_threaded_mainloop_unlock(s_.smycka_); }

bool PulseSpojeni::jsemNaVlakne() const { return pa_threaded_mainloop_in_thread(smycka_) != 0; }

std::string PulseSpojeni::chybaKontextu() const {
  return kontext_ ? pa_strerror(pa_context_errno(kontext_)) : "bez spojení";
}

void PulseSpojeni::naStavKontextu(pa_context* c, void* ja) {
  auto* s = static_cast<PulseSpojeni*>(ja);
  const pa_context_state_t stav = pa_context_get_state(c);
  std::string chyba;
  if (stav == PA_CONTEXT_FAILED) chyba = pa_strerror(pa_context_errno(c));
  bool ztraceno = false;
  {
    std::lock_guard z(s->mutex_);
    if (c != s->kontext_) return;
    ztraceno = s->stav_ == PA_CONTEXT_READY && jeKonecny(stav);
    s->stav_ = stav;
    if (!chyba.empty()) s->chyba_ = chyba;
  }
  s->cv_.notify_all();
  // A lost connection is worth a line; a failed attempt is the caller's error (and callers that
  // poll every second must not fill the log).
  if (ztraceno) zapisDoLogu("zvuk: spojení se zvukovým serverem skončilo (" + chyba + ")");
}

void PulseSpojeni::novyKontext() {
  if (kontext_) {
    pa_context_set_state_callback(kontext_, nullptr, nullptr);
    pa_context_disconnect(kontext_);
    pa_context_unref(kontext_);
    kontext_ = nullptr;
  }
  pa_proplist* vlastnosti = pa_proplist_new();
  pa_proplist_sets(vlastnosti, PA_PROP_APPLICATION_NAME, "Uxo Týrka");
  pa_proplist_sets(vlastnosti, PA_PROP_APPLICATION_ID, "cz.zubrovnik.tyrka");
  pa_context* c = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(smycka_), "Uxo Týrka", vlastnosti);
  pa_proplist_free(vlastnosti);
  if (!c) throw ChybaZvuku("zvuk: spojení se zvukovým serverem nejde vytvořit");
  {
    std::lock_guard z(mutex_);
    kontext_ = c;
    ++generace_;
    stav_ = PA_CONTEXT_UNCONNECTED;
    chyba_.clear();
  }
  pa_context_set_state_callback(c, &PulseSpojeni::naStavKontextu, this);
  // No autospawn: without a running server we report it instead of starting one.
  if (pa_context_connect(c, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    const std::string chyba = pa_strerror(pa_context_errno(c));
    std::lock_guard z(mutex_);
    stav_ = PA_CONTEXT_FAILED;
    chyba_ = chyba;
  }
}

void PulseSpojeni::pripoj(Hodiny::time_point konec) {
  if (jsemNaVlakne()) throw std::logic_error("zvuk: čekání na server z vlákna zvukového serveru");
  {
    Zamek z(*this);
    const int stav = kontext_ ? pa_context_get_state(kontext_) : PA_CONTEXT_UNCONNECTED;
    if (stav == PA_CONTEXT_READY) return;
    if (!kontext_ || jeKonecny(stav)) novyKontext();
  }
  std::unique_lock z(mutex_);
  cv_.wait_until(z, konec, [&] { return stav_ == PA_CONTEXT_READY || jeKonecny(stav_); });
  if (stav_ == PA_CONTEXT_READY) return;
  if (jeKonecny(stav_)) throw ChybaZvuku("zvuk: připojení ke zvukovému serveru: " + chyba_);
  throw ChybaZvuku("zvuk: připojení ke zvukovému serveru: server neodpověděl včas");
}

void PulseSpojeni::Pozadavek::dokonci() {
  {
    std::lock_guard z(spojeni->mutex_);
    hotovo = true;
  }
  spojeni->cv_.notify_all();
}

void PulseSpojeni::zacni(Pozadavek& p) {
  p.spojeni = this;
  std::lock_guard z(mutex_);
  p.hotovo = false;
  p.generace = generace_;
}

void PulseSpojeni::pockej(pa_operation* op, Pozadavek& p, Hodiny::time_point konec, std::string_view co) {
  if (jsemNaVlakne()) throw std::logic_error("zvuk: čekání na server z vlákna zvukového serveru");
  {
    std::unique_lock z(mutex_);
    cv_.wait_until(z, konec, [&] { return p.hotovo || p.generace != generace_ || jeKonecny(stav_); });
  }
  bool hotovo = false;
  bool spojeniPryc = false;
  std::string chyba;
  {
    Zamek z(*this);
    {
      // Under the lock no callback runs, so this answer is final.
      std::lock_guard zm(mutex_);
      hotovo = p.hotovo;
      spojeniPryc = !hotovo && (p.generace != generace_ || jeKonecny(stav_));
    }
    if (op) {
      // After cancel (under the lock) the callback never runs, so `p` may go away.
      if (!hotovo && pa_operation_get_state(op) == PA_OPERATION_RUNNING) pa_operation_cancel(op);
      pa_operation_unref(op);
    }
    if (spojeniPryc) chyba = chybaKontextu();
  }
  if (hotovo) return;
  if (spojeniPryc) throw ChybaZvuku("zvuk: " + std::string(co) + ": spojení se serverem skončilo (" + chyba + ")");
  throw ChybaZvuku("zvuk: " + std::string(co) + ": server neodpověděl včas");
}

}  // namespace tyrka::audio
