/*
 * Holds the jobs that clean one meeting or one screen video. Both decide from the recording's own
 * files whether there is work, clean into a hidden file beside the target, check that the source
 * still exists, rename the result over the target and record the success last. A job cut short
 * before that record is therefore still found as not cleaned. The watchdog goes on to the
 * pipeline, and errors leave as exceptions.
 */
#include "cleaning/CisteniFronta.h"

#include "base/Cas.h"
#include "base/Koren.h"
#include "cleaning/Chyba.h"
#include "cleaning/Hlidac.h"
#include "cleaning/Soubory.h"
#include "cleaning/Vycisteni.h"
#include "platform/media/InfoMedia.h"
#include "platform/sys/AtomickyZapis.h"
#include "platform/sys/DocasnaSlozka.h"
#include "platform/sys/PracovniSlozky.h"
#include "platform/sys/Log.h"
#include "platform/sys/SdilenyJson.h"

#include <QUuid>

#include <chrono>
#include <mutex>
#include <system_error>

namespace tyrka {

namespace {
std::filesystem::path souborMeta(const std::filesystem::path& slozka) { return slozka / "metadata.json"; }
}  // namespace

void CisteniFronta::doplnMeta(const std::filesystem::path& slozka, const nlohmann::json& nove) {
  // Silent by contract: the caller reads the file again when it needs to know.
  sys::SdilenyJson::doplnExistujici(souborMeta(slozka), nove);
}

std::optional<nlohmann::json> CisteniFronta::meta(const std::filesystem::path& slozka) {
  return sys::SdilenyJson::precti(souborMeta(slozka));
}

namespace {

namespace fs = std::filesystem;
using CisteniZvuku::existuje;
using CisteniZvuku::smazTise;
using Hodiny = std::chrono::steady_clock;

int64_t celeSekundy(Hodiny::time_point od) {
  return std::chrono::duration_cast<std::chrono::seconds>(Hodiny::now() - od).count();
}

// An unreadable time gives nothing instead of throwing.
std::optional<fs::file_time_type> casZmeny(const fs::path& p) {
  std::error_code ec;
  const auto t = fs::last_write_time(p, ec);
  if (ec) return std::nullopt;
  return t;
}


}  // namespace

bool CisteniFronta::maBytCisteno(const fs::path& slozka, const nlohmann::json& meta) {
  if (!meta.is_object()) return false;
  const auto status = meta.find("status");
  if (status == meta.end() || !status->is_string() || status->get<std::string>() != "completed") return false;
  // The key alone counts, whatever its value.
  if (meta.contains("cisteni")) return false;
  const auto chyby = meta.find("cisteni_chyba");
  // A count of 2 still allows another try, 3 ends them; a value that is not an integer does not
  // block cleaning.
  if (chyby != meta.end() && chyby->is_number_integer() && chyby->get<int64_t>() >= 3) return false;
  if (meta.contains("zvuk_uklizen")) return false;
  return existuje(slozka / "mic.m4a");
}

fs::path CisteniFronta::pracovniSlozka() {
  const std::string uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
  const fs::path prac = sys::docasnaSlozkaNa(koren()) / ("zrm-cisteni-" + uuid);
  // Made here and marked as this process's: a cleaning that is killed leaves it for the next start to remove.
  std::error_code ec;
  // The mark is set only on a folder this call really made; on failure the path is returned all
  // the same.
  if (fs::create_directories(prac, ec)) sys::oznacVlastnika(prac);
  return prac;
}

void CisteniFronta::vycistiSchuzku(const fs::path& slozka, CisteniZvuku::Hlidac& hlidac) {
  const auto m = meta(slozka);
  if (!m || !maBytCisteno(slozka, *m)) return;
  const auto start = Hodiny::now();
  const fs::path system = slozka / "system.m4a";
  const fs::path cisty = slozka / ".smichano-cisty.m4a";
  const auto v = CisteniZvuku::vycisti(slozka / "mic.m4a", existuje(system) ? std::optional(system) : std::nullopt,
                                       cisty, pracovniSlozka(), hlidac, std::nullopt);
  // The microphone track can disappear during the long cleaning; the result is then dropped, so no
  // new mix appears for audio that was removed.
  if (!existuje(slozka / "mic.m4a")) {
    smazTise(cisty);
    return;
  }
  std::error_code ec;
  // Both names lie in the same folder, so the rename swaps the mix in one step and a reader never
  // sees a half-written file.
  fs::rename(cisty, slozka / "smichano.m4a", ec);
  if (ec) {
    smazTise(cisty);
    throw CisteniZvuku::Chyba("nejde přepsat smichano.m4a");
  }
  const int64_t trvani = celeSekundy(start);
  // Written only after the rename: "cisteni" makes maBytCisteno() refuse the meeting from now on,
  // so it must not be set before the new mix is in place.
  doplnMeta(slozka, {{"cisteni", 1},
                     {"cisteni_cas", casIso(std::chrono::system_clock::now())},
                     {"cisteni_popis", v.popis},
                     {"cisteni_trvani", trvani}});
  zapisDoLogu("schůzka " + slozka.filename().string() + ": zvuk vyčištěn za " + std::to_string(trvani) + " s (" +
              v.popis + ")");
}

void CisteniFronta::vycistiVideo(const fs::path& film, CisteniZvuku::Hlidac& hlidac) {
  const ZvukFilmu& zvuk = zvukFilmu();
  // Only the functions this job cannot do without are required; a missing priprav has its own
  // fallback below.
  if (!zvuk.soubor || !zvuk.hotovy || !zvuk.vycisteny || !zvuk.oznacCisteni || !zvuk.vytahni) {
    zapisDoLogu("video " + film.filename().string() + ": čištění zvuku není připojeno, vynecháno");
    return;
  }
  if (!existuje(film)) return;
  const auto bocni = zvuk.hotovy(film);
  if (!bocni) return;
  if (zvuk.vycisteny(film)) return;
  // Taken before the tracks are read, so a change during extraction is noticed as well as one
  // during cleaning.
  const auto datum = casZmeny(film);

  const fs::path prac = pracovniSlozka();
  // Does nothing when the folder exists, but throws when it could not be made, before any work
  // starts.
  fs::create_directories(prac);
  struct Uklid {
    fs::path prac;
    ~Uklid() {
      std::error_code ec;
      fs::remove_all(prac, ec);
    }
  } uklid{prac};

  const std::size_t stop = media::zjistiInfo(film).zvukoveStopy().size();
  if (stop == 0) throw CisteniZvuku::Chyba("video nemá zvuk");
  std::vector<fs::path> stopy;
  for (int i = 0; i < static_cast<int>(std::min<std::size_t>(stop, 2)); ++i) {
    const fs::path cil = prac / ("stopa" + std::to_string(i) + ".caf");
    if (!zvuk.vytahni(film, i, cil)) throw CisteniZvuku::Chyba("nejde vytáhnout zvukovou stopu " + std::to_string(i));
    stopy.push_back(cil);
  }
  hlidac.over();
  // With two tracks the second is the microphone and the first the computer's sound; a single
  // track is cleaned as the microphone, without a system track.
  const fs::path mic = stopy.size() == 2 ? stopy[1] : stopy[0];
  const std::optional<fs::path> system = stopy.size() == 2 ? std::optional(stopy[0]) : std::nullopt;

  const fs::path cisty = bocni->parent_path() / ("." + bocni->filename().string() + ".cisty.m4a");
  const auto start = Hodiny::now();
  // The pipeline gets a subfolder of its own, apart from the extracted tracks; uklid removes both.
  const auto v = CisteniZvuku::vycisti(mic, system, cisty, prac / "prac", hlidac, std::nullopt);
  if (!existuje(film)) {
    smazTise(cisty);
    return;
  }
  if (casZmeny(film) != datum) {
    // The cleaned audio no longer fits the movie. Not dropped: the side file is made anew and queued.
    smazTise(cisty);
    zapisDoLogu("video " + film.filename().string() + ": změnilo se během čištění, zařazeno znovu");
    if (zvuk.priprav) {
      zvuk.priprav(film);
    } else {
      zarad(Polozka::video(film), false);
    }
    return;
  }
  std::error_code ec;
  fs::rename(cisty, zvuk.soubor(film), ec);
  if (ec) {
    smazTise(cisty);
    throw CisteniZvuku::Chyba("nejde přepsat zvuk videa");
  }
  // Marked only once the cleaned file is in place, because a marked side file is skipped at the
  // next attempt.
  zvuk.oznacCisteni(film, "1");
  zapisDoLogu("video " + film.filename().string() + ": zvuk pro Knihovnu vyčištěn za " +
              std::to_string(celeSekundy(start)) + " s (" + v.popis + ")");
}

}  // namespace tyrka
