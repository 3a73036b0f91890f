/*
 * Walks the movies in koren/"videa" that still carry a marker, uploads each through
 * KusyVidea::dokonci and stores the link it returns. cekajici picks and sorts the candidates and
 * clears out markers that no longer apply; dohon then takes them one at a time. A process-wide
 * flag keeps runs from overlapping, and a claim per video keeps a run and a share of the same
 * movie apart. The marker goes away once the link is stored, so a video that failed or was stopped
 * is found again by the next run.
 */
#include "video-upload/DohanecVidei.h"

#include "base/ZaznamNahravky.h"

#include "platform/media/InfoMedia.h"
#include "platform/sys/Log.h"
#include "video-upload/KusyVidea.h"
#include "video-upload/Rozpracovane.h"
#include "video-upload/Sdileni.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>

namespace tyrka {

namespace {

// Guards the flag below and is held just to flip it, not for the whole run, so a second caller
// returns at once instead of waiting for the uploads.
std::mutex zamek;
bool bezi = false;


// "yyyy-MM-dd_HH-mm-ss" in local time; nothing when the name is not exactly that.
std::optional<std::chrono::system_clock::time_point> casZNazvu(const std::string& nazev) {
  // The length equals that of the pattern, which keeps the indexing in the loop below in bounds.
  if (nazev.size() != 19) return std::nullopt;
  static constexpr std::string_view vzor = "dddd-dd-dd_dd-dd-dd";
  for (std::size_t k = 0; k < vzor.size(); ++k) {
    const bool cislice = nazev[k] >= '0' && nazev[k] <= '9';
    if (vzor[k] == 'd' ? !cislice : nazev[k] != vzor[k]) return std::nullopt;
  }
  std::tm t{};
  // The loop has proved each field to be digits, so the scan fills all six.
  std::sscanf(nazev.c_str(), "%4d-%2d-%2d_%2d-%2d-%2d", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min,
              &t.tm_sec);
  // Digits cannot form a negative number, so month and day alone need a lower bound; second 60
  // allows for a leap second.
  if (t.tm_mon < 1 || t.tm_mon > 12 || t.tm_mday < 1 || t.tm_mday > 31 || t.tm_hour > 23 || t.tm_min > 59 ||
      t.tm_sec > 60)
    return std::nullopt;
  // std::tm counts years from 1900 and months from 0: "2024-03-05" becomes tm_year 124 and tm_mon
  // 2.
  t.tm_year -= 1900;
  t.tm_mon -= 1;
  // A negative value lets mktime work out whether summer time applied at that moment.
  t.tm_isdst = -1;
  const std::time_t cas = std::mktime(&t);
  if (cas == static_cast<std::time_t>(-1)) return std::nullopt;
  return std::chrono::system_clock::from_time_t(cas);
}

// The title comes from the "<full file name>.nazev" side file with outer white space trimmed; a
// missing, unreadable or blank one gives "Video", so the upload has a title in any case.
std::string nazevVidea(const std::filesystem::path& video) {
  std::string obsah;
  try {
    std::ifstream vstup(video.string() + ".nazev", std::ios::binary);
    if (!vstup) return "Video";
    obsah.assign(std::istreambuf_iterator<char>(vstup), std::istreambuf_iterator<char>());
    if (vstup.bad()) return "Video";
  } catch (const std::exception&) {
    return "Video";
  }
  const char* bile = " \t\n\r\v\f";
  const auto od = obsah.find_first_not_of(bile);
  if (od == std::string::npos) return "Video";
  return obsah.substr(od, obsah.find_last_not_of(bile) - od + 1);
}

}  // namespace

// Normalisation is purely lexical: symbolic links are not resolved and the file need not exist.
// The skip set and the claims compare these strings, so both sides must build their keys here.
std::string DohanecVidei::klicVidea(const std::filesystem::path& video) {
  std::error_code ec;
  auto absolutni = std::filesystem::absolute(video, ec);
  if (ec) absolutni = video;
  return absolutni.lexically_normal().string();
}

void DohanecVidei::oznac(const std::filesystem::path& video) {
  if (Sdileni::odkaz(video)) return;
  std::ofstream(KusyVidea::souborZnacky(video), std::ios::binary | std::ios::trunc);
}

std::vector<std::filesystem::path> DohanecVidei::cekajici(const std::filesystem::path& koren,
                                                          std::chrono::system_clock::time_point ted) {
  std::vector<std::filesystem::path> vysledek;
  std::error_code ec;
  std::filesystem::directory_iterator it(koren / "videa", ec);
  if (ec) return vysledek;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const auto znacka = it->path();
    if (znacka.extension() != ".odeslat") continue;
    // Strips just the last extension, "a.mov.odeslat" to "a.mov"; the copy is needed because
    // replace_extension changes the path in place.
    const auto video = std::filesystem::path(znacka).replace_extension();
    // Movies of both kinds the recorder and the library make; a marker of anything else stays untouched.
    if (video.extension() != ".mov" && video.extension() != ".mp4") continue;
    std::error_code e2;
    if (!std::filesystem::exists(video, e2)) {
      std::filesystem::remove(znacka, e2);
      continue;
    }
    if (Sdileni::odkaz(video)) {
      std::filesystem::remove(znacka, e2);
      continue;
    }
    auto cas = casZNazvu(video.stem().string());
    if (!cas) {
      const auto zmena = std::filesystem::last_write_time(video, e2);
      if (!e2) cas = std::chrono::time_point_cast<std::chrono::system_clock::duration>(std::chrono::file_clock::to_sys(zmena));
    }
    if (!cas) continue;  // no time at all: too old
    // A video exactly 7 days old is already out; a time later than `ted` gives a negative age and
    // stays in.
    if (ted - *cas < kVekovyLimit) vysledek.push_back(video);
  }
  std::stable_sort(vysledek.begin(), vysledek.end(),
                   [](const auto& a, const auto& b) { return a.string() < b.string(); });
  return vysledek;
}

int DohanecVidei::dohon(const std::filesystem::path& koren, const std::string& adresa, const std::string& token,
                        const std::set<std::string>& preskoc, std::stop_token stop,
                        const KusyVidea::ShrnutiPripraveno& shrnutiPripraveno, const KusyVidea::Zavislosti& kusy) {
  return dohon(koren, adresa, token, preskoc, stop, Zavislosti{shrnutiPripraveno, kusy, {}});
}

int DohanecVidei::dohon(const std::filesystem::path& koren, const std::string& adresa, const std::string& token,
                        const std::set<std::string>& preskoc, std::stop_token stop, const Zavislosti& z) {
  {
    std::lock_guard l(zamek);
    // Another run holds the flag and will clear it itself, so this call must leave it alone.
    if (bezi) return 0;
    bezi = true;
  }
  int hotovo = 0;
  try {
    // Read once, so all videos of the run are judged against the same moment.
    const auto ted = z.hodiny ? z.hodiny() : std::chrono::system_clock::now();
    for (const auto& video : cekajici(koren, ted)) {
      if (stop.stop_requested()) break;
      const std::string klic = klicVidea(video);
      if (preskoc.count(klic)) continue;
      // A share of this video started after the run began: it finishes the video itself.
      if (!rozpracovane::zaber(klic)) continue;
      // Gives the claim back on each way out of the iteration, `continue` and exceptions included.
      // It refers to `klic`, which is declared earlier and so outlives it.
      struct Uvolni {
        const std::string& klic;
        ~Uvolni() { rozpracovane::uvolni(klic); }
      } uvolni{klic};
      const std::string jmeno = video.filename().string();
      const std::string nazev = nazevVidea(video);
      std::optional<std::int64_t> delka;
      // Casting a NaN or an infinity to an integer is undefined, hence the finite check. The
      // fraction is cut off: 12.9 s is sent as 12.
      if (const auto s = media::delkaSouboru(video); s && std::isfinite(*s)) delka = static_cast<std::int64_t>(*s);
      zapisDoLogu("video " + jmeno + ": doháním odeslání na server");
      try {
        // The video's value as its files tell it (the recorder's is gone): its organisation goes with the upload.
        KusyVidea::Zavislosti kusy = z.kusy;
        // `kusy` is a fresh copy for each video, so the organisation of one movie does not carry
        // over to the next.
        if (!kusy.org) kusy.org = ZaznamNahravky::videa(video).org;
        const auto odkaz =
            KusyVidea::dokonci(video, nazev, delka, adresa, token, {}, stop, {}, z.shrnutiPripraveno, kusy);
        if (!KusyVidea::ulozOdkaz(video, odkaz)) {
          zapisDoLogu("video " + jmeno + ": odkaz se nepodařilo uložit, zkusím později");
          continue;
        }
        // The link itself stays out of the log.
        zapisDoLogu("video " + jmeno + ": doposláno");
        ++hotovo;
      } catch (const std::exception& e) {
        // One failed video does not end the run. A cancelled upload lands here too, and the stop
        // check at the top of the loop then ends it.
        zapisDoLogu("video " + jmeno + ": dohnání se nepovedlo (" + KusyVidea::popis(e) + "), zkusím později");
      }
    }
  } catch (...) {
    // A listing or a file that vanished mid-run: the markers stay for the next run.
  }
  // Both catch blocks swallow their exceptions, so control gets here after a failed run as well; a
  // flag left set would make later calls return 0.
  std::lock_guard l(zamek);
  bezi = false;
  return hotovo;
}

}  // namespace tyrka
