#include "selftest/SamotestyPoSpusteni.h"

#include <QString>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/Jadro.h"
#include "app/Zobrazeni.h"
#include "app/SamotestyNahravani.h"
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

void spustPoSpusteni(Jadro& jadro, const VybranyRezimPoSpusteni& volba) {
  using R = RezimPoSpusteni;
  if (volba.rezim == R::testPrevodZvuku) ukonci(testPrevoduZvuku(volba.argumenty));
  if (volba.rezim == R::testVideoOdkaz && volba.delkaNeplatna) {
    // A length the run could not honour (infinite, undefined, negative, not a number) is a wrong call.
    zapisZpravu("chyba: délka „" + volba.argumenty[0] + "“ není počet sekund");
    ukonci(2);
  }
  jadro.ulohy().spust("samotest", [&jadro, volba](std::stop_token) {
    std::string text;
    if (volba.rezim == R::testSdileni) {
      text = testSdileni(volba.argumenty);
    } else if (volba.rezim == R::testVideoOdkaz) {
      text = testVideoOdkaz(jadro.nahravac(), jadro.zive(), volba.delka_s);
    } else if (volba.rezim == R::testZiveSoubor) {
      text = testZiveSoubor(jadro.zive(), volba.argumenty);
    } else {
      text = samotestNahravani(jadro.nahravac(), volba);
    }
    zapisZpravu(text);
    zapisDoLogu("samotest: " + volba.volba + " hotový");
    sys::naHlavnimVlakne([&jadro] { jadro.ukonci(0); });
  });
}

void spustTestPauzyUi(Jadro& jadro, const std::string& slovo) {
  const auto rezim = slovo == "video" ? RezimNahravani::video : RezimNahravani::schuzka;
  jadro.prepni(rezim, 0);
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
  c.jednou(3s, [&jadro] { jadro.pozastavNahravani(); });
  c.jednou(6s, [&jadro, okno] {
    zapisZpravu(okno() + " okenko=" + (jadro.panelZprav().viditelny() ? "true" : "false"));
  });
  c.jednou(12s, [&jadro] {
    jadro.ukonciPauzu();
    // The stop takes the control's road; the recording is thrown away once it is saved.
    const std::optional<fs::path> kde = jadro.nahravac().slozka();
    jadro.rizeni().zastavPoChybe(std::nullopt, [&jadro, kde](bool ulozeno) {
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
