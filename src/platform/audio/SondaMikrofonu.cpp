#include "platform/audio/SondaMikrofonu.h"

#include <pulse/context.h>
#include <pulse/mainloop.h>
#include <pulse/stream.h>

namespace tyrka::audio {

bool mikrofonDostupny(std::chrono::milliseconds limit) {
  using Hodiny = std::chrono::steady_clock;
  const auto konec = Hodiny::now() + limit;
  pa_mainloop* smycka = pa_mainloop_new();
  if (!smycka) return false;
  pa_context* kontext = pa_context_new(pa_mainloop_get_api(smycka), "Uxo Týrka");
  pa_stream* proud = nullptr;
  bool vysledek = false;
  // No autospawn: a probe must never start a sound server of its own.
  if (kontext && pa_context_connect(kontext, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
    for (;;) {
      const auto stavKontextu = pa_context_get_state(kontext);
      if (!PA_CONTEXT_IS_GOOD(stavKontextu)) break;
      if (stavKontextu == PA_CONTEXT_READY && !proud) {
        const pa_sample_spec format{PA_SAMPLE_S16LE, 16000, 1};
        proud = pa_stream_new(kontext, "sonda mikrofonu", &format, nullptr);
        if (!proud || pa_stream_connect_record(proud, nullptr, nullptr, PA_STREAM_NOFLAGS) < 0) break;
      }
      if (proud) {
        const auto stavProudu = pa_stream_get_state(proud);
        if (stavProudu == PA_STREAM_READY) {
          vysledek = true;
          break;
        }
        if (!PA_STREAM_IS_GOOD(stavProudu)) break;
      }
      const auto zbyva = std::chrono::duration_cast<std::chrono::microseconds>(konec - Hodiny::now()).count();
      if (zbyva <= 0) break;
      if (pa_mainloop_prepare(smycka, static_cast<int>(zbyva)) < 0 || pa_mainloop_poll(smycka) < 0 ||
          pa_mainloop_dispatch(smycka) < 0)
        break;
    }
  }
  if (proud) {
    pa_stream_disconnect(proud);
    pa_stream_unref(proud);
  }
  if (kontext) {
    pa_context_disconnect(kontext);
    pa_context_unref(kontext);
  }
  pa_mainloop_free(smycka);
  return vysledek;
}

}  // namespace tyrka::audio
