/*
 * Runs the audio cleaning for real from the command line and turns the outcome into one printed
 * text and an exit status. One mode calls the pipeline directly on two tracks, the other two run
 * the queue's meeting and video jobs and then read back what those left behind. Exceptions from
 * the cleaning become a "CHYBA: " text, and the text's first letters decide the status.
 */
#include "selftest/CisteniTesty.h"

#include "cleaning/Chyba.h"
#include "cleaning/CisteniFronta.h"
#include "cleaning/Hlidac.h"
#include "cleaning/Text.h"
#include "cleaning/Vycisteni.h"
#include "app/Sousedstvi.h"
#include "selftest/Samotest.h"
#include "video/ZvukVidea.h"

#include <chrono>
#include <system_error>

namespace tyrka::samotest {
namespace {

namespace fs = std::filesystem;
using Hodiny = std::chrono::steady_clock;

// The error's text: a cleaning failure's sentence, "přerušeno" for an interruption.
std::string popisChyby(const std::exception& e) {
  // Tested by type before what() is used, so an interruption gets this fixed word whatever its own
  // message says.
  if (dynamic_cast<const CisteniZvuku::Preruseno*>(&e)) return "přerušeno";
  return e.what();
}

long long celeSekundy(Hodiny::time_point od) {
  // Whole seconds, truncated: 59.9 s gives 59.
  return std::chrono::duration_cast<std::chrono::seconds>(Hodiny::now() - od).count();
}

}  // namespace


namespace {

int vypisAUkonci(const std::string& text) {
  vypis(text);
  // The status follows from the printed text alone, so a success text must keep "OK" as its very
  // first characters.
  return text.starts_with("OK") ? 0 : 1;
}

}  // namespace

int testCisteni(const std::vector<std::string>& argumenty) {
  const fs::path schuzka = argumenty.at(0), ven = argumenty.at(1);
  std::error_code ec;
  fs::create_directories(ven, ec);
  const fs::path system = schuzka / "system.m4a";
  CisteniZvuku::Hlidac hlidac;
  std::string text;
  try {
    // A meeting without "system.m4a" is cleaned from the microphone track alone.
    const auto v = CisteniZvuku::vycisti(schuzka / "mic.m4a", fs::exists(system, ec) ? std::optional(system) : std::nullopt,
                                         ven / "smichano.m4a", ven / "prac", hlidac, ven / "stopy");
    double soucet = 0;
    std::string kroky;
    for (const auto& [jmeno, s] : v.kroky) {
      // The total is the sum of the steps' times, not the elapsed time: steps a of 1.5 s and b of
      // 2 s print "OK za 3.5 s: a 1.5 s, b 2.0 s".
      soucet += s;
      kroky += (kroky.empty() ? "" : ", ") + jmeno + CisteniZvuku::text(" %.1f s", s);
    }
    text = CisteniZvuku::text("OK za %.1f s: ", soucet) + kroky + "\n" + v.popis;
  } catch (const std::exception& e) {
    text = "CHYBA: " + popisChyby(e);
  }
  return vypisAUkonci(text);
}

int testCisteniSchuzku(const std::vector<std::string>& argumenty) {
  const fs::path schuzka = argumenty.at(0);
  const auto start = Hodiny::now();
  CisteniZvuku::Hlidac hlidac;
  try {
    CisteniFronta::vycistiSchuzku(schuzka, hlidac);
  } catch (const std::exception& e) {
    return vypisAUkonci("CHYBA: " + popisChyby(e));
  }
  // Stays "nic" when the metadata can't be had or lacks the key; a value that isn't a string is
  // printed as JSON.
  std::string hodnota = "nic";
  if (const auto m = CisteniFronta::meta(schuzka); m && m->contains("cisteni")) {
    const auto& c = (*m)["cisteni"];
    hodnota = c.is_string() ? c.get<std::string>() : c.dump();
  }
  return vypisAUkonci("OK za " + std::to_string(celeSekundy(start)) + " s, metadata: cisteni=" + hodnota);
}

int testCisteniVideo(const std::vector<std::string>& argumenty) {
  const fs::path film = argumenty.at(0);
  const auto start = Hodiny::now();
  // A queue of this run with the video assembly's side files, as the application wires it.
  CisteniFronta::Zavislosti z;
  z.zvukFilmu = zvukFilmu(nullptr);
  CisteniFronta fronta(std::move(z));
  if (!ZvukVidea::hotovy(film)) ZvukVidea::vytvor(film);
  CisteniZvuku::Hlidac hlidac;
  try {
    fronta.vycistiVideo(film, hlidac);
  } catch (const std::exception& e) {
    return vypisAUkonci("CHYBA: " + popisChyby(e));
  }
  // "OK" means only that the job threw nothing; whether the sound counts as cleaned is asked
  // separately afterwards.
  return vypisAUkonci("OK za " + std::to_string(celeSekundy(start)) + " s, vyčištěno: " +
                      (ZvukVidea::vycisteny(film) ? "true" : "false") + ", " + ZvukVidea::soubor(film).string());
}

}  // namespace tyrka::samotest
