// "--test-diktat": how long one dictation engine takes to load and to transcribe a recorded file.

#include "base/Sluzba.h"
#include "platform/media/CteckaZvuku.h"
#include "selftest/DiktatTesty.h"
#include "selftest/Samotest.h"
#include "speech/Prepisovac.h"
#include "speech/SherpaDiktat.h"
#include "speech/Text.h"

#include <chrono>
#include <exception>
#include <vector>

namespace tyrka::samotest {

namespace {

using Hodiny = std::chrono::steady_clock;

double sekundOdZacatku(Hodiny::time_point t) { return std::chrono::duration<double>(Hodiny::now() - t).count(); }

// The file's first channel at its own rate, without resampling.
std::vector<float> prvniKanal(const std::string& soubor) {
  media::CteckaZvuku c(soubor, {.stopa = 0, .frekvence_hz = 0, .kanaly = 0, .kus_snimku = 48000});
  const int kanaly = std::max(1, c.kanaly());
  std::vector<float> vzorky;
  while (auto kus = c.dalsi())
    for (int64_t i = 0; i < kus->snimku; ++i) vzorky.push_back(kus->vzorky[static_cast<std::size_t>(i * kanaly)]);
  return vzorky;
}

void mereni(const std::string& soubor, const std::string& motor, long long opakovani, std::vector<std::string>& radky) {
  std::vector<float> vzorky;
  try {
    vzorky = prvniKanal(soubor);
  } catch (const std::exception& e) {
    radky.push_back(std::string("CHYBA: ") + e.what());
    return;
  }
  const double delka = static_cast<double>(vzorky.size()) / 16000.0;
  Prepisovac prepisovac(Prepisovac::Zavislosti{.sluzba = SluzbaTyrky::zeSouboru()});
  SherpaDiktat& sherpa = *prepisovac.motor();
  const auto start = Hodiny::now();
  try {
    if (motor == "sherpa") {
      sherpa.priprav();
    } else if (motor == "fluid") {
      prepisovac.pripravParakeet();
    } else if (motor == "auto") {
      try {
        if (SherpaDiktat::maKnihovny())
          sherpa.priprav();
        else
          prepisovac.pripravParakeet();
      } catch (const std::exception&) {
        // measured anyway: the runs choose their engine themselves
      }
    }
  } catch (const std::exception& e) {
    radky.push_back(std::string("CHYBA: ") + e.what());
    return;
  }
  radky.push_back(motor + ": načtení " + rec::desetinne(sekundOdZacatku(start), 2) + " s, zvuk " + rec::desetinne(delka, 1) +
                  " s");
  for (long long i = 0; i < opakovani; ++i) {
    const auto zacatek = Hodiny::now();
    VysledekDiktatu v;
    try {
      if (motor == "sherpa") {
        v = {sherpa.prepis(vzorky), "sherpa"};
      } else if (motor == "fluid") {
        v = {prepisovac.prepisFluid(vzorky), "parakeet"};
      } else if (motor == "server") {
        v.motor = "server";
        if (vzorky.size() >= Prepisovac::kNejmeneVzorku) {
          if (tokenTyrky()) {
            try {
              v.text = prepisovac.prepisCloudem(vzorky);
            } catch (const std::exception&) {
              v.text = prepisovac.prepisFluid(vzorky);
            }
          } else {
            v.text = prepisovac.prepisFluid(vzorky);
          }
        }
      } else {
        v = prepisovac.prepisDiktat(vzorky);
      }
    } catch (const std::exception& e) {
      radky.push_back(std::string("CHYBA: ") + e.what());
      return;
    }
    const double s = sekundOdZacatku(zacatek);
    radky.push_back("OK " + rec::desetinne(s, 2) + " s (" + rec::desetinne(s / delka, 2) + "× délky, " + v.motor +
                    "): " + v.text);
  }
}

}  // namespace

int testDiktatu(const std::string& soubor, const std::string& motor, long long opakovani) {
  std::vector<std::string> radky;
  spustAPockej([&] { mereni(soubor, motor, std::max(1LL, opakovani), radky); });
  std::string text;
  for (std::size_t i = 0; i < radky.size(); ++i) text += (i ? "\n" : "") + radky[i];
  vypis(text);
  zapisZpravu(radky);
  return 0;
}

}  // namespace tyrka::samotest
