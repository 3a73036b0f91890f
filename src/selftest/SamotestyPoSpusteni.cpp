#include "selftest/SamotestyPoSpusteni.h"

#include <QString>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include "app/Jadro.h"
#include "app/Zobrazeni.h"
#include "app/SamotestyNahravani.h"
#include "base/Nastaveni.h"
#include "cleaning/CisteniFronta.h"
#include "cleaning/DeepFilter.h"
#include "platform/sys/HlavniVlakno.h"
#include "platform/sys/Kos.h"
#include "platform/sys/Log.h"
#include "recorder/Nahravac.h"
#include "selftest/Samotest.h"
#include "selftest/SamotestySdileni.h"
#include "selftest/ZvukoveTesty.h"

namespace tyrka::samotest {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The meeting a "--test-pauza" recorded is cleaned after the call as in the running program: during the call
// (live cleaning), or by the cleaning queue the core fills at the stop. The self-test waits for it (at most
// `limit`) and logs who cleaned it, so the run shows the whole road of the meeting.
void pockejNaCisteni(Jadro& jadro, const fs::path& slozka, std::chrono::seconds limit, std::stop_token stop) {
  if (!CisteniFronta::meta(slozka)) return;  // nothing was saved
  if (!cisteniZvuku() || !CisteniZvuku::deepFilter()) {
    zapisDoLogu("samotest: schůzka se nečistí (čištění vypnuté nebo chybí nástroj)");
    return;
  }
  const auto konec = std::chrono::steady_clock::now() + limit;
  while (!stop.stop_requested() && std::chrono::steady_clock::now() < konec) {
    if (const auto m = CisteniFronta::meta(slozka); m && m->contains("cisteni")) {
      zapisDoLogu(m->contains("cisteni_zive") ? "samotest: schůzka vyčištěna během hovoru"
                                              : "samotest: schůzku vyčistila fronta čištění");
      return;
    } else if (m && m->contains("cisteni_chyba")) {
      break;  // the failure is said below
    }
    std::this_thread::sleep_for(250ms);
  }
  if (stop.stop_requested()) return;
  const auto m = CisteniFronta::meta(slozka);
  const std::string chyba = m ? m->value("cisteni_chyba_popis", "") : "";
  zapisDoLogu("samotest: schůzka nevyčištěna, " + jadro.nahravani().cisteni().mistoVeFronte(slozka) +
              (chyba.empty() ? "" : ", chyba: " + chyba));
}

}  // namespace

void spustPoSpusteni(Jadro& jadro, const VybranyRezimPoSpusteni& volba) {
  using R = RezimPoSpusteni;
  if (volba.rezim == R::testPrevodZvuku) ukonci(testPrevoduZvuku(volba.argumenty));
  if (volba.rezim == R::testVideoOdkaz && volba.delkaNeplatna) {
    // A length the run could not honour (infinite, undefined, negative, not a number) is a wrong call.
    zapisZpravu("chyba: délka „" + volba.argumenty[0] + "“ není počet sekund");
    ukonci(2);
  }
  jadro.ulohy().spust("samotest", [&jadro, volba](std::stop_token stop) {
    std::string text;
    // The finishes ask about the summary as the program's own do.
    const auto shrnuti = [] { return Jadro::shrnutiVideaPripraveno(); };
    if (volba.rezim == R::testSdileni) {
      text = testSdileni(volba.argumenty, shrnuti);
    } else if (volba.rezim == R::testVideoOdkaz) {
      text = testVideoOdkaz(jadro.nahravani().nahravac(), jadro.nahravani().zive(), volba.delka_s, {}, shrnuti);
    } else if (volba.rezim == R::testZiveSoubor) {
      text = testZiveSoubor(jadro.nahravani().zive(), volba.argumenty, {}, shrnuti);
    } else {
      text = samotestNahravani(jadro.nahravani().nahravac(), volba);
      // "<meeting folder> delka=N": the meeting's cleaning after the call belongs to its run.
      if (const auto konec = text.rfind(" delka="); volba.rezim == R::testPauza && konec != std::string::npos)
        pockejNaCisteni(jadro, text.substr(0, konec), 150s, stop);
    }
    zapisZpravu(text);
    zapisDoLogu("samotest: " + volba.volba + " hotový");
    sys::naHlavnimVlakne([&jadro] { jadro.ukonci(0); });
  });
}

void spustTestPauzyUi(Jadro& jadro, const std::string& slovo) {
  const auto rezim = slovo == "video" ? RezimNahravani::video : RezimNahravani::schuzka;
  jadro.nahravani().prepni(rezim, 0);
  const auto okno = [&jadro] {
    return std::to_string(static_cast<unsigned long long>(jadro.zobrazeni() ? jadro.zobrazeni()->oknoListy() : 0));
  };
  auto& c = jadro.casovace();
  c.jednou(1500ms, [okno] {
    try {
      zapisZpravuDo(souborZpravy().parent_path() / "zrm-tyrka-okno.txt", okno());
    } catch (const std::exception&) {
    }
  });
  c.jednou(3s, [&jadro] { jadro.nahravani().pozastavNahravani(); });
  c.jednou(6s, [&jadro, okno] {
    zapisZpravu(okno() + " okenko=" + (jadro.nahravani().panelZprav().viditelny() ? "true" : "false"));
  });
  c.jednou(12s, [&jadro] {
    jadro.nahravani().ukonciPauzu();
    // The stop takes the control's road; the recording is thrown away once it is saved.
    const std::optional<fs::path> kde = jadro.nahravani().nahravac().slozka();
    jadro.nahravani().rizeni().zastavPoChybe(std::nullopt, [&jadro, kde](bool ulozeno) {
      if (ulozeno && kde) {
        try {
          sys::doKose(*kde);
        } catch (const std::exception& e) {
          zapisDoLogu(std::string("samotest: ") + e.what());
        }
      }
      jadro.ukonci(0);
    });
  });
}

}  // namespace tyrka::samotest
