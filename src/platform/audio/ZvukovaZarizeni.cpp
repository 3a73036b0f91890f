#include "platform/audio/ZvukovaZarizeni.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <set>

#include "platform/audio/ChybaZvuku.h"
#include "platform/audio/PulseDotazy.h"
#include "platform/audio/PulseSpojeni.h"

namespace tyrka::audio {

void ukonciSpojeni() { PulseSpojeni::ukonciSdilene(); }

namespace {

PulseSpojeni::Hodiny::time_point konecZa(std::chrono::milliseconds limit) {
  return PulseSpojeni::Hodiny::now() + limit;
}

std::string hodnota(const VlastnostiZarizeni& v, std::string_view klic) {
  auto it = v.find(klic);
  return it == v.end() ? std::string() : it->second;
}

std::optional<int> cislo(const std::string& text) {
  int n = 0;
  auto [konec, chyba] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (chyba != std::errc() || konec != text.data() + text.size() || text.empty()) return std::nullopt;
  return n;
}

const std::string kVychoziZdroj = "@DEFAULT_SOURCE@";

}  // namespace

std::vector<VstupniZarizeni> vstupniZarizeni(std::chrono::milliseconds limit) {
  auto s = PulseSpojeni::sdilene();
  const auto konec = konecZa(limit);
  const auto server = pulse::infoServeru(*s, konec);
  const auto zdroje = pulse::seznamZdroju(*s, konec);
  const auto vystupy = pulse::seznamVystupuZdroju(*s, konec);

  std::set<uint32_t> nahravane;
  for (const auto& v : vystupy) {
    if (!v.korkovany) nahravane.insert(v.zdroj);
  }
  std::vector<VstupniZarizeni> vysledek;
  for (const auto& z : zdroje) {
    if (jeMonitor(z.vlastnosti, z.monitorVystupu)) continue;
    VstupniZarizeni d;
    d.nazev = z.nazev;
    d.popis = z.popis;
    d.druh = druhVstupu(z.vlastnosti, z.ovladac, z.popis);
    d.vychozi = server.vychoziVstup && *server.vychoziVstup == z.nazev;
    d.kanaly = z.kanaly;
    d.frekvence_hz = z.frekvence_hz;
    d.pouzivano = z.bezi || nahravane.count(z.index) > 0;
    vysledek.push_back(std::move(d));
  }
  return vysledek;
}

std::optional<std::string> vychoziVstup(std::chrono::milliseconds limit) {
  auto s = PulseSpojeni::sdilene();
  return pulse::infoServeru(*s, konecZa(limit)).vychoziVstup;
}

VystupniZarizeni vychoziVystup(std::chrono::milliseconds limit) {
  auto s = PulseSpojeni::sdilene();
  const auto konec = konecZa(limit);
  const auto server = pulse::infoServeru(*s, konec);
  if (!server.vychoziVystup) throw ChybaZvuku("zvuk: server nemá výchozí výstup");
  const auto v = pulse::infoVystupu(*s, *server.vychoziVystup, konec);
  return VystupniZarizeni{v.nazev, v.popis, v.monitor, v.kanaly, v.frekvence_hz};
}

std::vector<DrzitelVstupu> drziteleVstupu(std::chrono::milliseconds limit) {
  auto s = PulseSpojeni::sdilene();
  const auto konec = konecZa(limit);
  const auto zdroje = pulse::seznamZdroju(*s, konec);
  const auto vystupy = pulse::seznamVystupuZdroju(*s, konec);
  std::map<uint32_t, const pulse::InfoZdroje*> podleIndexu;
  for (const auto& z : zdroje) podleIndexu[z.index] = &z;

  std::vector<DrzitelVstupu> vysledek;
  for (const auto& v : vystupy) {
    if (v.korkovany) continue;
    DrzitelVstupu d;
    d.index = v.index;
    if (auto it = podleIndexu.find(v.zdroj); it != podleIndexu.end()) {
      d.zdroj = it->second->nazev;
      d.zMonitoru = jeMonitor(it->second->vlastnosti, it->second->monitorVystupu);
    }
    d.binarka = hodnota(v.vlastnosti, PA_PROP_APPLICATION_PROCESS_BINARY);
    d.nazevAplikace = hodnota(v.vlastnosti, PA_PROP_APPLICATION_NAME);
    d.idAplikace = hodnota(v.vlastnosti, PA_PROP_APPLICATION_ID);
    if (d.idAplikace.empty()) d.idAplikace = hodnota(v.vlastnosti, "pipewire.access.portal.app_id");
    d.pid = cislo(hodnota(v.vlastnosti, PA_PROP_APPLICATION_PROCESS_ID));
    vysledek.push_back(std::move(d));
  }
  return vysledek;
}

HlasitostVstupu hlasitostVstupu(const std::optional<std::string>& zdroj, std::chrono::milliseconds limit) {
  auto s = PulseSpojeni::sdilene();
  const auto z = pulse::infoZdroje(*s, zdroj.value_or(kVychoziZdroj), konecZa(limit));
  HlasitostVstupu h;
  h.hlasitost = std::clamp(static_cast<float>(z.hlasitost) / static_cast<float>(PA_VOLUME_NORM), 0.0f, 1.0f);
  h.ztlumeno = z.ztlumeno;
  return h;
}

void nastavHlasitostVstupu(float hlasitost, const std::optional<std::string>& zdroj, std::chrono::milliseconds limit) {
  auto s = PulseSpojeni::sdilene();
  const auto konec = konecZa(limit);
  const std::string nazev = zdroj.value_or(kVychoziZdroj);
  // The channel count is needed for the volume; the name resolves once, so both calls hit the same source.
  const auto z = pulse::infoZdroje(*s, nazev, konec);
  if (!(hlasitost >= 0.0f)) hlasitost = 0.0f;  // NaN too
  hlasitost = std::min(hlasitost, 1.0f);
  pa_cvolume objem;
  pa_cvolume_set(&objem, static_cast<unsigned>(std::max(1, z.kanaly)),
                 static_cast<pa_volume_t>(hlasitost * static_cast<float>(PA_VOLUME_NORM) + 0.5f));

  pulse::PozadavekUspech p;
  s->pripoj(konec);
  pa_operation* op = nullptr;
  {
    PulseSpojeni::Zamek zamek(*s);
    s->zacni(p);
    op = pa_context_set_source_volume_by_name(s->kontext(), z.nazev.c_str(), &objem, &pulse::naUspech, &p);
    if (!op) throw ChybaZvuku("zvuk: hlasitost zdroje „" + z.nazev + "“: " + s->chybaKontextu());
  }
  s->pockej(op, p, konec, "hlasitost zdroje „" + z.nazev + "“");
  if (!p.uspech) throw ChybaZvuku("zvuk: hlasitost zdroje „" + z.nazev + "“: " + p.chyba);
}

}  // namespace tyrka::audio
