/*
 * Subscribes to server and source events and turns those that may change the recording input into
 * calls of naZmenu. The constructor connects, subscribes and waits for the answer; after that
 * naUdalost runs on the connection's thread with Stav as its user data, so the destructor detaches
 * it before Stav goes.
 */
#include "platform/audio/SledovaniVstupu.h"

#include <pulse/pulseaudio.h>

#include "platform/audio/ChybaZvuku.h"
#include "platform/audio/PulseDotazy.h"
#include "platform/audio/PulseSpojeni.h"
#include "platform/sys/Log.h"

namespace tyrka::audio {

struct SledovaniVstupu::Stav {
  NaZmenu naZmenu;
  // Declared after naZmenu, so it is destroyed first, also when the constructor throws.
  std::unique_ptr<PulseSpojeni> spojeni;

  // Pulse thread, lock held.
  static void naUdalost(pa_context*, pa_subscription_event_type_t t, uint32_t, void* ud) {
    auto* st = static_cast<Stav*>(ud);
    const auto druh = t & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const auto typ = t & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    // The server's change event carries a new default input; an input's own changes (volume, state) do
    // not change which input records, its arrival or removal may.
    const bool zmena = druh == PA_SUBSCRIPTION_EVENT_SERVER ||
                       (druh == PA_SUBSCRIPTION_EVENT_SOURCE && typ != PA_SUBSCRIPTION_EVENT_CHANGE);
    if (!zmena || !st->naZmenu) return;
    // The caller is libpulse, C code that an exception must not unwind through.
    try {
      st->naZmenu();
    } catch (const std::exception& e) {
      zapisDoLogu(std::string("zvuk: příjemce změny vstupů selhal: ") + e.what());
    }
  }
};

SledovaniVstupu::SledovaniVstupu(NaZmenu naZmenu, std::chrono::milliseconds limit) : stav_(std::make_unique<Stav>()) {
  stav_->naZmenu = std::move(naZmenu);
  stav_->spojeni = std::make_unique<PulseSpojeni>();
  auto& spojeni = *stav_->spojeni;
  // One deadline covers both steps: if connecting takes 300 ms of a 1000 ms limit, the
  // subscription has 700 ms left.
  const auto konec = PulseSpojeni::Hodiny::now() + limit;
  spojeni.pripoj(konec);
  pulse::PozadavekUspech p;
  pa_operation* op = nullptr;
  {
    PulseSpojeni::Zamek z(spojeni);
    // Set before subscribing, so that no event arrives without a receiver.
    pa_context_set_subscribe_callback(spojeni.kontext(), &Stav::naUdalost, stav_.get());
    spojeni.zacni(p);
    op = pa_context_subscribe(spojeni.kontext(),
                              static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SERVER | PA_SUBSCRIPTION_MASK_SOURCE),
                              &pulse::naUspech, &p);
    if (!op) throw ChybaZvuku("zvuk: sledování vstupů: " + spojeni.chybaKontextu());
  }
  spojeni.pockej(op, p, konec, "sledování vstupů");
  if (!p.uspech) throw ChybaZvuku("zvuk: sledování vstupů: " + p.chyba);
}

SledovaniVstupu::~SledovaniVstupu() {
  auto& spojeni = *stav_->spojeni;
  {
    // Callbacks run under this lock, so none is in progress while it is held. The inner scope
    // releases it before the connection is destroyed.
    PulseSpojeni::Zamek z(spojeni);
    if (spojeni.kontext()) pa_context_set_subscribe_callback(spojeni.kontext(), nullptr, nullptr);
  }
  stav_->spojeni.reset();  // stops the connection's thread
}

}  // namespace tyrka::audio
