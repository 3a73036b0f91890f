// Entry point of Uxo Týrka: the one-shot modes of the command line, otherwise the bar application.
#include "app/Zapojeni.h"
#include "platform/sys/Log.h"
#include "shell/Volby.h"
#include "selftest/OdesilaniTesty.h"
#include "selftest/PanelTesty.h"
#include "selftest/TestVideoDohonu.h"
#include "selftest/DiktatTesty.h"
#include "selftest/CisteniTesty.h"
#include "selftest/KnihovnaTesty.h"
#include "selftest/NastaveniTesty.h"
#include "selftest/VideoTesty.h"
#include "selftest/TestFiltru.h"
#include "selftest/UklidTesty.h"
#include "selftest/ZvukoveTesty.h"
#include "app/HlidacZaseknuti.h"
#include "app/ui/App.h"
#include "platform/capture/X11Spojeni.h"
#include "selftest/ZivyPrepisTesty.h"
#include "speech/PrepisSouboru.h"
#include "shell/ui/JedinaInstance.h"

#include <QApplication>

#include <unistd.h>

#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A mode whose subsystem is not part of this build yet.
[[noreturn]] void rezimNeniKDispozici(const tyrka::VybranyRezim& volba) {
  std::fprintf(stderr, "Režim %s zatím není k dispozici.\n", std::string(tyrka::nazevRezimu(volba.rezim)).c_str());
  std::fflush(nullptr);
  std::_Exit(2);
}

[[noreturn]] void konec(int stav) {
  std::fflush(nullptr);
  std::_Exit(stav);
}

// Runs the one-shot mode; it ends the process and never returns.
[[noreturn]] void spustRezim(const tyrka::VybranyRezim& volba) {
  using tyrka::Rezim;
  namespace st = tyrka::samotest;
  switch (volba.rezim) {
    case Rezim::testVyrovnani:
      konec(st::testVyrovnani(volba.argumenty));
    case Rezim::testMovSchuzky:
      konec(st::testMovSchuzky(volba.argumenty));
    case Rezim::testZvukVidea:
      konec(st::testZvukuVidea(volba.argumenty));
    case Rezim::testDiryZvuku:
      konec(st::testDirZvuku(volba.argumenty));
    case Rezim::testZapisVidea:
      konec(st::testZapisVidea(volba.argumenty));
    case Rezim::testPanelVlna:
      konec(st::samotestPanelVlny(volba.argumenty));
    case Rezim::testPanelNahled:
      konec(st::samotestNahleduPanelu(volba.argumenty));
    case Rezim::testZiveTecka:
      konec(st::testZiveTecky(volba.argumenty));
    case Rezim::testVideoDohon:
      konec(st::testVideoDohonu(volba.argumenty));
    case Rezim::testMotor:
      konec(st::testMotoru());
    case Rezim::testDiktat:
      konec(st::testDiktatu(volba.slovo(0), tyrka::motorDiktatu(volba), tyrka::opakovaniDiktatu(volba)));
    case Rezim::testFiltry:
      konec(st::testFiltru(volba.argumenty));
    case Rezim::testStopy:
      konec(st::testStopy(volba.argumenty));
    case Rezim::testShrnutiCc:
      konec(st::testShrnutiCc(volba.argumenty));
    case Rezim::testCisteni:
      konec(st::testCisteni(volba.argumenty));
    case Rezim::testCisteniSchuzku:
      konec(st::testCisteniSchuzku(volba.argumenty));
    case Rezim::testCisteniVideo:
      konec(st::testCisteniVideo(volba.argumenty));
    case Rezim::testZivyPrepis:
      konec(st::samotestZivehoPrepisu(volba.argumenty, false));
    case Rezim::testZive:
      konec(st::samotestZivehoPrepisu(volba.argumenty, true));
    case Rezim::prepis:
      konec(tyrka::prepisSouboruZPrikazoveRadky(volba.slovo(0)));
    case Rezim::testCisteniStav:
      konec(st::testCisteniStavu());
    case Rezim::testSlabyMikrofon:
      konec(st::testSlabehoMikrofonu(volba.argumenty));
    case Rezim::testCisteniZive:
      konec(st::samotestCisteniZive(volba.argumenty));
    case Rezim::testNastaveni:
      konec(st::testNastaveni());
    case Rezim::testVlna:
      konec(st::samotestVlny(volba.slovo(0)));
    case Rezim::testUklid:
      konec(st::samotestUklidu());
    case Rezim::testUklidNanecisto:
      konec(st::samotestUklidNanecisto());
    case Rezim::testSmazaniUctu:
    case Rezim::testSmazaniUi:
    case Rezim::testKnihovnaNahled:
    case Rezim::testTymNahled:
    case Rezim::testWebKnihovna:
    case Rezim::testMultiorgNahled:
    case Rezim::testPruvodceUi:
    case Rezim::testPrihlaseniUi:
    case Rezim::testNastaveniUi:
    case Rezim::hlidac:
      rezimNeniKDispozici(volba);
  }
  rezimNeniKDispozici(volba);
}

}  // namespace

// The bar needs an X display; without one Qt would abort with a long message. Another Qt platform chosen
// on purpose (QT_QPA_PLATFORM, e.g. "offscreen") needs none.
bool displejDostupny() {
  const char* platforma = std::getenv("QT_QPA_PLATFORM");
  if (platforma && *platforma && std::strncmp(platforma, "xcb", 3) != 0) return true;
  try {
    tyrka::capture::X11Spojeni spojeni;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

int main(int argc, char** argv) {
  const std::vector<std::string> argumenty = tyrka::argumentyProcesu(argc, argv);
  // Read (and removed) first, so that nothing this process starts inherits it.
  const auto poZaseknuti = tyrka::HlidacZaseknuti::poZaseknuti();
  tyrka::zapojSubsystemy();
  if (auto volba = tyrka::vyberRezim(argumenty)) spustRezim(*volba);

  if (!displejDostupny()) {
    const char* displej = std::getenv("DISPLAY");
    std::fprintf(stderr, "Uxo Týrka potřebuje grafické prostředí X11, displej %s není dostupný.\n",
                 displej && *displej ? displej : "(DISPLAY není nastaven)");
    return 1;
  }

  QApplication app(argc, argv);
  // A bar application: no window of its own in the task bar, and it keeps running with no window open.
  app.setQuitOnLastWindowClosed(false);

  // One bar per user; the self-tests that run inside the application are separate runs and skip the guard.
  const bool samotest = tyrka::vyberRezimPoSpusteni(argumenty).has_value();
  tyrka::JedinaInstance instance;
  // Started in place of a hung instance: that one is ending, so this one waits for its lock.
  if (!samotest && !instance.jsemPrvni() && poZaseknuti) instance.pockejNaZamek(std::chrono::seconds(15));
  if (!samotest && !instance.jsemPrvni()) {
    if (!instance.predejPrvni()) tyrka::zapisDoLogu("spuštění: první instance neodpovídá, toto spuštění končí");
    return 0;
  }
  if (poZaseknuti)
    tyrka::zapisDoLogu("spuštění: instance " + std::to_string(::getpid()) + " převzala po zaseknuté instanci " +
                       std::to_string(*poZaseknuti));

  int stav = 0;
  tyrka::App aplikace({.argumenty = argumenty, .ukonci = [&stav](int s) {
                         stav = s;
                         QCoreApplication::quit();
                       }});
  if (!samotest) instance.naslouchej([&aplikace] { aplikace.znovuOtevreno(); });
  if (!aplikace.spust()) return 0;
  app.exec();
  return stav;
}
