// The cleaned audio of shared screen videos: once the cleaning marked a video's levelled-audio side file
// as cleaned, the service is asked whether it takes it, and the file is uploaded. The ".zvuk-na-server"
// marker beside the video holds "hotovo" (its time says when) or the count of failed uploads; a side file
// made anew after the delivery is sent again.

#include "base/OrgNahravky.h"
#include "base/Sluzba.h"
#include "platform/sys/Log.h"
#include "upload/Odesilac.h"
#include "upload/VedleNahravky.h"

#include <system_error>

namespace tyrka {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr auto kOknoZvuku = 1209600s;     // videos last changed within 14 days
constexpr std::int64_t kPokusuZvuku = 5;  // failed uploads after which a video is no longer tried

}  // namespace

void Odesilac::posliZvukyVidei(const fs::path& koren) {
  const auto token = zavislosti_.sluzba.tokenTed();
  if (!token) return;
  const auto hranice = odesilani::ted(zavislosti_.hodiny) - kOknoZvuku;

  for (const fs::path& film : odesilani::sdilenaVidea(koren, hranice)) posliZvukVidea(film, *token);
}

void Odesilac::posliZvukVidea(const fs::path& film, const std::string& token) {
  // Shared as a link and changed within the window: the one rule of the pass over the root.
  const auto zmenen = odesilani::casZmeny(film);
  std::error_code chybaOdkazu;
  if (!zmenen || *zmenen <= odesilani::ted(zavislosti_.hodiny) - kOknoZvuku ||
      !fs::exists(odesilani::bocniSoubor(film, "odkaz"), chybaOdkazu))
    return;
  const auto cisteni = zavislosti_.cisteniVidea ? zavislosti_.cisteniVidea(film) : std::nullopt;
  if (!cisteni) {
    // Not cleaned yet: the side file is made (when missing) and queued for cleaning; a later pass sends it.
    if (zavislosti_.pripravZvukVidea) zavislosti_.pripravZvukVidea(film);
    return;
  }
  if (*cisteni != "1") return;
  const auto zvuk = zavislosti_.zvukVidea ? zavislosti_.zvukVidea(film) : std::nullopt;
  if (!zvuk) return;

  const fs::path znacka = odesilani::bocniSoubor(film, "zvuk-na-server");
  const std::string text = odesilani::prectiText(znacka);
  std::int64_t pocet = 0;
  if (text == "hotovo") {
    const auto doruceno = odesilani::casZmeny(znacka).value_or(std::chrono::system_clock::time_point::min());
    const auto vytvoren = odesilani::casZmeny(*zvuk).value_or(std::chrono::system_clock::time_point::max());
    if (doruceno >= vytvoren) return;
  } else {
    pocet = odesilani::pocetZeZnacky(text).value_or(0);
    if (pocet >= kPokusuZvuku) return;
  }

  const std::string id = odesilani::idVidea(film);
  const std::string url = net::spojUrl(zavislosti_.sluzba.adresa, {"api", "video", id, "zvuk"});
  const auto otazka = odesilani::posli(
      odesilani::pozadavek(net::Metoda::get, url, token, OrgNahravky::video(id), odesilani::kLimitOtazky_s));
  if (!otazka) return;
  if (otazka->stav == 410) {
    odesilani::zapisZnacku(znacka, "hotovo");
    return;
  }
  if (otazka->stav != 200) return;

  net::Pozadavek nahrani =
      odesilani::pozadavek(net::Metoda::put, url, token, OrgNahravky::video(id), odesilani::kLimitNahrani_s);
  nahrani.nastavHlavicku("Content-Type", "audio/mp4");
  nahrani.telo = net::TeloZeSouboru(*zvuk);
  const int stav = odesilani::stav(nahrani);
  zapisDoLogu("video " + id + ": vyčištěný zvuk -> server " + std::to_string(stav));
  odesilani::zapisZnacku(znacka, stav == 200 || stav == 410 ? std::string("hotovo") : std::to_string(pocet + 1));
}

}  // namespace tyrka
