#include "app/SamotestyNahravani.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

#include "base/Koren.h"
#include "platform/sys/Log.h"
#include "platform/sys/Spanek.h"
#include "recorder/Nahravac.h"
#include "shell/Volby.h"

namespace tyrka::samotest {

namespace fs = std::filesystem;

namespace {

std::string cesta(const std::optional<fs::path>& kde) { return kde ? kde->string() : "nic"; }

// The program is quitting while the self-test records: its ordered shutdown stops and saves the recording.
struct Ukonceno {};

}  // namespace

std::string dokonciSlabyZive(const std::optional<fs::path>& vracena, const std::optional<fs::path>& zalozena,
                             const fs::path& koren) {
  if (!vracena) return "bez poplachu";
  std::string text = "bez poplachu";
  if (std::ifstream in(*vracena / "mikrofon.log", std::ios::binary); in) {
    std::stringstream s;
    s << in.rdbuf();
    text = s.str();
  }
  std::error_code chyba;
  const bool vlastni = zalozena && vracena->lexically_normal() == zalozena->lexically_normal() &&
                       zalozena->lexically_normal().parent_path() == (koren / "schuzky").lexically_normal() &&
                       fs::is_directory(fs::symlink_status(*vracena, chyba));
  if (vlastni) {
    fs::remove_all(*vracena, chyba);
  } else {
    zapisDoLogu("samotest: --test-slaby-zive nemaže složku, kterou nezaložil: " + vracena->string());
  }
  return text;
}

namespace {

std::string nahravej(Nahravac& n, const VybranyRezimPoSpusteni& volba, const std::function<void(double)>& spiS,
                     double t) {
  using R = RezimPoSpusteni;
  switch (volba.rezim) {
    case R::testSlabyZive: {
      const auto zalozena = n.slozka();
      for (int i = 0; i < 100; ++i) {
        spiS(1);
        if (!n.rezim() || n.pauzaOd()) continue;
        bool poplach = false;
        const double ted =
            std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        n.sSlabym([&](HlidacSlabehoMikrofonu& h) { poplach = h.zkontroluj(ted); });
        if (poplach) n.zachranMikrofon();
      }
      return dokonciSlabyZive(n.zastav(), zalozena, koren());
    }
    case R::testPauza:
    case R::testPauzaVideo: {
      spiS(4);
      n.pozastav();
      spiS(5);
      n.pokracuj();
      spiS(4);
      const int delka = n.delka();
      const auto mik = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now() -
                                                                         n.signalMikrofonu())
                           .count();
      const auto kde = n.zastav();
      std::string text = cesta(kde) + " delka=" + std::to_string(delka);
      if (volba.rezim == R::testPauzaVideo) text += " mik=" + std::to_string(mik);
      return text;
    }
    case R::testVideoSelhani:
      spiS(t / 2);
      n.testSelhani();
      spiS(t / 2);
      return cesta(n.zastav());
    case R::testVideoObnov:
      for (int i = 0; i < 2; ++i) {
        spiS(t / 3);
        zapisDoLogu(std::string("test: napojení ") + (n.obnov() ? "OK" : "nepovedlo"));
      }
      spiS(t / 3);
      return cesta(n.zastav());
    default:
      spiS(t);
      return cesta(n.zastav());
  }
}

}  // namespace

std::string samotestNahravani(Nahravac& n, const VybranyRezimPoSpusteni& volba,
                              std::function<void(std::chrono::duration<double>)> spi) {
  // A quit ends the wait at once; the recording is then the shutdown's to stop and save, so the self-test
  // leaves the recorder alone.
  if (!spi) spi = [](std::chrono::duration<double> d) {
      if (!sys::spiDokudBezi(std::chrono::duration_cast<std::chrono::nanoseconds>(d))) throw Ukonceno{};
    };
  const auto spiS = [&](double s) { spi(std::chrono::duration<double>(s)); };
  using R = RezimPoSpusteni;
  const Nahravac::Rezim rezim =
      volba.rezim == R::testSlabyZive || volba.rezim == R::testPauza ? Nahravac::Rezim::schuzka : Nahravac::Rezim::video;
  try {
    n.spust(rezim);
  } catch (const std::exception& e) {
    return std::string("chyba: ") + e.what();
  }
  const double t = volba.delka_s;
  try {
    return nahravej(n, volba, spiS, t);
  } catch (const Ukonceno&) {
    return "chyba: program končí, nahrávku uloží jeho ukončení";
  }
}

}  // namespace tyrka::samotest
