// The audio-now loop: a meeting that ended within the last 24 hours and whose sound no meeting movie carries
// gets its mixed audio onto the service at once, once ("zvuk_hned"); the catch-up pass later sends the audio
// again with the transcript.
#include "upload/Odesilac.h"

#include <fstream>
#include <iterator>

#include "base/Cas.h"
#include "base/OrgNahravky.h"
#include "platform/sys/Log.h"
#include "platform/sys/SdilenyJson.h"
#include "upload/VedleNahravky.h"

namespace tyrka {
namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

constexpr auto kOknoHned = std::chrono::hours(24);

// Whether the meeting's audio is to go now (besides the movie's tests).
bool vybrana(const json& m, std::chrono::system_clock::time_point ted) {
  const auto status = m.find("status");
  if (status == m.end() || *status != "completed") return false;
  if (const auto s = m.find("server"); s != m.end() && *s == "odeslano") return false;
  if (m.contains("zvuk_hned")) return false;
  if (const auto s = m.find("soukroma"); s != m.end() && s->is_boolean() && s->get<bool>()) return false;
  const auto zacatek = m.find("created_at");
  if (zacatek == m.end() || !zacatek->is_string()) return false;
  const auto kdy = casZIso(zacatek->get<std::string>());
  // A start in the future counts as inside the window.
  return kdy && ted - *kdy < kOknoHned;
}

}  // namespace

void Odesilac::zvukHnedSmycka(const fs::path& koren, const std::string& token) {
  for (const auto& slozka : zavislosti_.vypisSchuzky(koren)) zvukHnedSchuzky(slozka, token);
}

void Odesilac::zvukHnedSchuzky(const fs::path& slozka, const std::string& token) {
  const auto ted = odesilani::ted(zavislosti_.hodiny);
  if (movCeka(slozka, ted)) return;
  if (const auto mov = sys::SdilenyJson::precti(slozka / "mov.json")) {
    const auto s = mov->find("server");
    if (s != mov->end() && *s == "hotovo") return;  // the movie carried the sound
  }
  const auto m = meta(slozka);
  std::error_code chyba;
  if (!m || !vybrana(*m, ted) || !fs::exists(slozka / "smichano.m4a", chyba)) return;

  const auto org = OrgNahravky::org(slozka);
  const fs::path kopie = slozka / "server-hned.m4a";
  std::string data;
  bool precteno = false;
  if (zmensi(slozka / "smichano.m4a", kopie)) {
    std::ifstream f(kopie, std::ios::binary);
    data.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    precteno = f.good() || f.eof();
    precteno = precteno && !data.empty();
  }
  fs::remove(kopie, chyba);
  // Made private while the copy was made: it does not go out.
  if (!precteno || soukroma(slozka)) return;
  const std::size_t bajtu = data.size();
  const std::string id = slozka.filename().string();
  std::string duvod;
  const auto odpoved = nahrajCast(slozka, "zvuk", std::move(data), "audio/mp4", org, token, &duvod);
  bool poprve = false;
  {
    // Tried again at every run while the window is open: the failure is worth one line (and one word to
    // the user) per meeting.
    std::lock_guard l(zvukHnedZamek_);
    if (!odpoved) {
      poprve = zvukHnedSelhal_.insert(id).second;
    } else {
      zvukHnedSelhal_.erase(id);
    }
  }
  if (!odpoved) {
    if (poprve) {
      zapisDoLogu("schůzka " + id + ": zvuk hned se na server nedostal (" + duvod + "), zkusím to znovu");
      if (zavislosti_.zvukHnedSelhal) zavislosti_.zvukHnedSelhal(id, duvod);
    }
    return;
  }

  srovnejOrg(slozka, OrgNahravky::zOdpovedi(*odpoved), org);
  json pred = meta(slozka).value_or(*m);
  json po = pred;
  po["zvuk_hned"] = casIso(odesilani::ted(zavislosti_.hodiny));
  ulozMeta(slozka, pred, po);
  zapisDoLogu("schůzka " + id + ": zvuk hned na serveru (" + std::to_string(bajtu / 1024) +
              " kB)");
  posliStavCisteni(slozka, token);
}

}  // namespace tyrka
