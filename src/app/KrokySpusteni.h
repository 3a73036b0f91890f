#pragma once
// The launch as a table: 34 numbered, named steps in their fixed order, each with what it does. The core fills
// `AkceSpusteni` from its wings and runs the table once (Jadro::spust); the numbers and names are what the log
// and the tests trace, so they stay as they are when a step's work changes. A step without work is kept as a
// note of where that part of the launch now happens. Plain logic; main thread.
//
//   auto kroky = krokySpusteni(akce);
//   switch (probehni(kroky, poKroku)) { … }

#include <functional>
#include <string_view>
#include <vector>

namespace tyrka {

// What a step lets the launch do next.
enum class PoKroku {
  dal,       // the next step
  konec,     // the program ends at once (a rename handed over)
  samotest,  // a self-test takes over; the rest of the launch does not run
};

struct KrokSpusteni {
  int cislo = 0;
  std::string_view nazev;
  std::function<PoKroku()> akce;  // empty: a step that only notes where its part happens
};

// The work of the steps that do something; an entry left empty is skipped.
struct AkceSpusteni {
  std::function<bool()> prejmenuj;               // 1: true ends the launch (the program quits for the rename)
  std::function<void()> soukromeNahravani;       // 2
  std::function<void()> nabidkaPrihlaseni;       // 3
  std::function<void()> pruvodce;                // 4
  std::function<void()> testZaseknuti;           // 5
  std::function<bool()> samotest;                // 6: true hands the rest over to a self-test
  std::function<void()> hlavniMenu;              // 7
  std::function<void()> hlidaniVidea;            // 8
  std::function<void()> hlidaniMysi;             // 10
  std::function<void()> diktovaciKlavesa;        // 13
  std::function<void()> organizace;              // 14
  std::function<void()> dohaneniOdesilani;       // 15
  std::function<void()> pozorovateleUctu;        // 17
  std::function<void()> stavUctu;                // 18
  std::function<void()> dohaneniCisteni;         // 20
  std::function<void()> aktualizace;             // 21
  std::function<void()> preruseneNahravky;       // 22
  std::function<void()> uklid;                   // 23
  std::function<void()> diktovaciMotor;          // 24
  std::function<void()> oknoListy;               // 25
  std::function<void()> udalostiNahravace;       // 27
  std::function<void()> spusteniPriPrihlaseni;   // 30
  std::function<void()> hlidacAktualizaci;       // 31
  std::function<void()> sbaleniAPrichyceni;      // 32
  std::function<void()> hlidaniMikrofonu;        // 33
};

// The 34 steps in their order over `akce`.
std::vector<KrokSpusteni> krokySpusteni(AkceSpusteni akce);

// Runs the steps in order, calling `poKroku` before each with its number and name; stops at the first step
// that does not answer `dal` and returns its answer.
PoKroku probehni(const std::vector<KrokSpusteni>& kroky,
                 const std::function<void(int cislo, std::string_view nazev)>& poKroku);

}  // namespace tyrka
