// Summaries of shared screen videos: which videos wait, the step of the catch-up pass that transcribes,
// summarises and sends them, and the request that delivers one summary.
//
// A video's state lives beside it. ".shrnuti-cc" holds "hotovo" or the count of failed attempts: a missing
// summary, a failed transcription and a summary the service did not take each count, and at 2 the video
// stops waiting, so a video that keeps failing is not transcribed and summarised again in every pass for
// three days. A summary the tool made but the service did not take is kept in ".shrnuti-cc.json" with its
// transcript, and the next pass sends only the request again.

#include <cmath>

#include "base/OrgNahravky.h"
#include "base/Sluzba.h"
#include "platform/media/InfoMedia.h"
#include "platform/sys/AtomickyZapis.h"
#include "platform/sys/Log.h"
#include "upload/ClaudeShrnuti.h"
#include "upload/Odesilac.h"
#include "upload/VedleNahravky.h"

namespace tyrka {
namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace std::chrono_literals;

namespace {

constexpr auto kOknoShrnuti = 259200s;       // a share link older than three days no longer waits
constexpr std::int64_t kPokusuShrnutiVidea = 2;   // failed attempts after which a video no longer waits
constexpr std::int64_t kNejkratsi_s = 60;

const std::string kHotovo = "hotovo";

bool ceka(const std::string& znacka) {
  if (znacka == kHotovo) return false;
  const auto n = odesilani::pocetZeZnacky(znacka);
  return !n || *n < kPokusuShrnutiVidea;
}

std::string nazevVidea(const fs::path& film) {
  const std::string text = odesilani::prectiText(odesilani::bocniSoubor(film, "nazev"));
  const auto od = text.find_first_not_of(" \t\r\n\v\f");
  if (od == std::string::npos) return "Video";
  return text.substr(od, text.find_last_not_of(" \t\r\n\v\f") - od + 1);
}

struct HotoveShrnuti {
  std::string prepis;
  json shrnuti;
};

// The summary kept from an earlier pass whose request the service did not take.
std::optional<HotoveShrnuti> ulozene(const fs::path& soubor) {
  try {
    const std::string text = odesilani::prectiText(soubor);
    if (text.empty()) return std::nullopt;
    const json j = json::parse(text);
    if (!j.is_object() || !j.contains("prepis") || !j["prepis"].is_string() || !j.contains("shrnuti") ||
        !j["shrnuti"].is_object())
      return std::nullopt;
    return HotoveShrnuti{j["prepis"].get<std::string>(), j["shrnuti"]};
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void shrnVideo(const fs::path& film, const std::string& token, const Odesilac::Zavislosti& z) {
  const fs::path znacka = odesilani::bocniSoubor(film, "shrnuti-cc");
  const fs::path schovane = odesilani::bocniSoubor(film, "shrnuti-cc.json");
  const std::int64_t pokusy = odesilani::pocetZeZnacky(odesilani::prectiText(znacka)).value_or(0);
  const std::string id = odesilani::idVidea(film);
  auto hotovo = [&] {
    odesilani::zapisZnacku(znacka, kHotovo);
    std::error_code chyba;
    fs::remove(schovane, chyba);
  };
  auto nezdar = [&] {
    odesilani::zapisZnacku(znacka, std::to_string(pokusy + 1));
    // Once the video no longer waits nothing reads the kept summary again.
    if (pokusy + 1 >= kPokusuShrnutiVidea) {
      std::error_code chyba;
      fs::remove(schovane, chyba);
    }
  };

  auto vysledek = ulozene(schovane);
  if (!vysledek) {
    const auto delka = media::delkaSouboru(film);
    // A length that cannot be read (or is no finite number) leaves nothing to summarise.
    if (!delka || !std::isfinite(*delka) || *delka < 0) return hotovo();
    const auto sekund = static_cast<std::int64_t>(std::trunc(*delka));
    if (sekund < kNejkratsi_s) return hotovo();

    std::optional<fs::path> zvuk = z.zvukVidea ? z.zvukVidea(film) : std::nullopt;
    if (!zvuk && z.vytvorZvukVidea && z.vytvorZvukVidea(film)) zvuk = z.zvukVidea(film);
    if (!zvuk) return;

    std::string prepis;
    try {
      if (!z.prepisSoubor) throw std::runtime_error("přepis na tomto počítači není k dispozici");
      prepis = z.prepisSoubor(*zvuk);
    } catch (const std::exception& e) {
      zapisDoLogu(std::string("claude video: přepis nejde ") + e.what());
      return nezdar();
    }
    if (ClaudeShrnuti::pocetZnaku(prepis) < 80) return hotovo();

    auto shrnuti = ClaudeShrnuti::shrn("video", id, nazevVidea(film), sekund, prepis, z.sluzba.adresa, token);
    if (!shrnuti) return nezdar();
    vysledek = HotoveShrnuti{std::move(prepis), std::move(*shrnuti)};
    try {
      sys::zapisAtomicky(schovane, json{{"prepis", vysledek->prepis}, {"shrnuti", vysledek->shrnuti}}.dump());
    } catch (const std::exception&) {
      // Without the kept copy a refused request costs a new summary, as before.
    }
  }

  const int stav = ClaudeShrnuti::posliVideo(id, vysledek->prepis, vysledek->shrnuti, z.sluzba.adresa, token);
  zapisDoLogu("claude video: " + id + " -> server " + std::to_string(stav));
  if (stav == 200 || stav == 409) return hotovo();
  nezdar();
}

}  // namespace

std::vector<fs::path> ClaudeShrnuti::cekajiciVidea(const fs::path& koren, std::chrono::system_clock::time_point ted) {
  const auto hranice = std::max(zapnutoOd(), ted - kOknoShrnuti);
  std::vector<fs::path> cekajici;
  for (const fs::path& film : odesilani::filmyVidei(koren, false)) {
    const auto sdileno = odesilani::casZmeny(odesilani::bocniSoubor(film, "odkaz"));
    if (!sdileno || *sdileno <= hranice) continue;
    if (ceka(odesilani::prectiText(odesilani::bocniSoubor(film, "shrnuti-cc")))) cekajici.push_back(film);
  }
  return cekajici;
}

int ClaudeShrnuti::posliVideo(const std::string& id, const std::string& prepis, const json& shrnuti,
                              const std::string& adresa, const std::string& token) {
  net::Pozadavek p = odesilani::pozadavek(net::Metoda::post,
                                          net::spojUrl(adresa, {"api", "video", id, "shrnuti"}), token,
                                          OrgNahravky::video(id), 120);
  // Text that is not UTF-8 is nothing the service could read.
  if (!odesilani::jsonTelo(p, json{{"prepis", prepis}, {"shrnuti", shrnuti}})) return 0;
  return odesilani::stav(p);
}

void Odesilac::shrnVidea(const fs::path& koren) {
  if (!ClaudeShrnuti::zapnuto()) return;
  const auto token = zavislosti_.sluzba.tokenTed();
  if (!token) return;
  const auto ted = odesilani::ted(zavislosti_.hodiny);
  const auto filmy = ClaudeShrnuti::cekajiciVidea(koren, ted);
  if (filmy.empty()) return;
  if (ClaudeShrnuti::zjisti(false).druh != ClaudeShrnuti::Stav::nalezen) return;
  for (const fs::path& film : filmy) shrnVideo(film, *token, zavislosti_);
}

}  // namespace tyrka
