// What the user reads when a recording does not start, and the cause of a sound-server failure in Czech: a
// full or read-only recordings folder is said as such, with the folder, never as a microphone problem, and
// no library's English words reach the alert.
#include "recorder/ChybaStartu.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "platform/audio/ChybaZvuku.h"
#include "platform/audio/PopisChybyZvuku.h"
#include "platform/media/ChybaMedia.h"
#include "recorder/Nahravac.h"
#include "support/DocasnyDomov.h"

namespace tyrka {
namespace {

namespace fs = std::filesystem;

// Each row throws a real exception, which is caught as std::exception and handed to
// textChybyStartu together with the recordings root. The whole sentence is compared, so changing a
// word or a full stop in the alert means changing its row here.
TEST(ChybaStartu, TextyPodleDruhuChyby) {
  test::DocasnyDomov domov;
  const fs::path koren = domov / "Movies/zrm-nahravky";
  fs::create_directories(koren / "schuzky");
  // The expected folder is the parent of the one that failed: an error on
  // "schuzky/2026-03-02_08-15-00" is reported with the path ending in "schuzky". The leading space
  // and brackets are included so that rows can join it straight after a word.
  const std::string kde = " (" + (koren / "schuzky").string() + ")";
  // Only builds the error object; the meeting folder is never created on disk. The generic
  // category makes the number an errno value, so EROFS or ENOSPC can be passed as is.
  const auto vytvoreni = [&](int cislo) {
    return fs::filesystem_error("schůzka: složku nejde vytvořit", koren / "schuzky" / "2026-03-02_08-15-00",
                                std::error_code(cislo, std::generic_category()));
  };
  struct Pripad {
    std::string nazev;
    // A function that throws, not a stored exception: a copy held as std::exception would be
    // sliced and lose its type, error code and path.
    std::function<void()> hod;
    std::string text;
  };
  // The same cause can name different folders: ENOSPC in a filesystem_error gives the "schuzky"
  // folder from its path, while -ENOSPC in a ChybaMedia, built here without a path, gives the root
  // passed by the caller.
  const std::vector<Pripad> pripady = {
      {"jen pro čtení", [&] { throw vytvoreni(EROFS); },
       "Složka s nahrávkami je jen pro čtení" + kde + ". Nahrávky potřebují disk, na který jde zapisovat."},
      {"bez práva zápisu", [&] { throw vytvoreni(EACCES); },
       "Do složky s nahrávkami nejde zapisovat" + kde + ". Zkontroluj, že k ní máš právo zápisu."},
      {"plný disk", [&] { throw vytvoreni(ENOSPC); },
       "Na disku se složkou s nahrávkami není místo" + kde + ". Uvolni místo a zkus to znovu."},
      {"soubor v cestě", [&] { throw vytvoreni(ENOTDIR); },
       "Složku pro nahrávku nejde vytvořit" + kde + ": v cestě k ní leží soubor se stejným jménem."},
      // A writer that cannot create its file: FFmpeg's negated errno, the recordings root named.
      {"mic.m4a bez místa",
       [] { throw media::ChybaMedia("zápis zvuku: soubor nejde otevřít: No space left on device", -ENOSPC); },
       "Na disku se složkou s nahrávkami není místo (" + koren.string() + "). Uvolni místo a zkus to znovu."},
      {"mic.m4a jen pro čtení",
       [] { throw media::ChybaMedia("zápis zvuku: soubor nejde otevřít: Read-only file system", -EROFS); },
       "Složka s nahrávkami je jen pro čtení (" + koren.string() +
           "). Nahrávky potřebují disk, na který jde zapisovat."},
      {"zvukový server neběží",
       [] { throw audio::ChybaZvuku("zvuk: připojení ke zvukovému serveru: Connection refused"); },
       "Zvuk nejde nahrávat: zvukový server neběží. Zkontroluj v nastavení zvuku, že je vybraný a zapnutý "
       "mikrofon i výstup zvuku."},
      {"obrazovka", [] { throw std::runtime_error("X11: kořenové okno nejde přečíst"); },
       "Obrazovku nejde nahrávat: kořenové okno nejde přečíst."},
      {"už běží", [] { throw ChybaNahravani("Nahrávání už běží."); }, "Nahrávání už běží."},
  };
  for (const auto& p : pripady) {
    SCOPED_TRACE(p.nazev);
    try {
      p.hod();
      // Reached only when the row threw nothing; it ends the whole test, so later rows are not
      // run.
      FAIL() << "nic nevyhozeno";
    } catch (const std::exception& e) {
      const std::string text = textChybyStartu(e, koren);
      EXPECT_EQ(text, p.text);
      // Guards the table too: an English word copied into an expected text would pass the
      // comparison above but fail here. "Permission" covers the system's wording for EACCES, which
      // filesystem_error adds to what().
      for (const char* anglicky : {"Connection", "No space", "Read-only", "Permission"})
        EXPECT_EQ(text.find(anglicky), std::string::npos) << text;
    }
  }
}

// Here the message text alone decides the cause, with no exception type or code to help.
TEST(ChybaStartu, PricinaChybyZvukovehoServeru) {
  struct Pripad {
    std::string text;
    std::string popis;
  };
  // "skončil" by itself settles nothing: followed by "Connection terminated" it means the server
  // went away, followed by "zdroj zmizel" the device did. The last row pins the general answer for
  // an unrecognised reason.
  const Pripad pripady[] = {
      {"zvuk: záznam „mikrofon“ skončil: Connection terminated", "zvukový server se odpojil (nejspíš se restartoval)"},
      {"zvuk: spojení se zvukovým serverem skončilo (Connection terminated)",
       "zvukový server se odpojil (nejspíš se restartoval)"},
      {"zvuk: připojení ke zvukovému serveru: Connection refused", "zvukový server neběží"},
      {"zvuk: připojení ke zvukovému serveru: server neodpověděl včas", "zvukový server neodpovídá"},
      {"zvuk: záznam „mikrofon“: Timeout", "zvukový server neodpovídá"},
      {"zvuk: záznam „mikrofon“: Access denied", "zvukový server nepovolil přístup"},
      {"zvuk: zdroj „alsa_input.usb“ neexistuje", "zařízení už není připojené"},
      {"zvuk: záznam „zvuk počítače“ skončil: zdroj zmizel (server ho přesunul na „x“)", "zařízení už není připojené"},
      {"zvuk: záznam „mikrofon“ nejde spustit: Device or resource busy", "zařízení právě používá jiná aplikace"},
      {"žádný vstup zvuku", "k počítači není připojený žádný mikrofon"},
      {"zvuk: něco úplně jiného: Bad state", "zvukový server ohlásil chybu"},
  };
  // A mismatch does not stop the loop, so one run reports all wrong rows, each with its input
  // message.
  for (const auto& p : pripady) EXPECT_EQ(audio::popisChybyZvuku(p.text), p.popis) << p.text;
}

}  // namespace
}  // namespace tyrka
