// "--test-cisteni-stav": the cleaning report the uploader sends and the cleaning state the library shows, on
// fake meetings and a fake video in "zrm-test-cisteni-stav-<UUID>" (left for a look afterwards). The setting
// "cisteniZvuku" is switched while it runs and stored back exactly as it was, absent staying absent.

#include "app/Sousedstvi.h"
#include "base/Nastaveni.h"
#include "base/Sluzba.h"
#include "cleaning/CisteniFronta.h"
#include "cleaning/DeepFilter.h"
#include "platform/sys/UlozisteNastaveni.h"
#include "selftest/CisteniTesty.h"
#include "selftest/Samotest.h"
#include "video/ZvukVidea.h"

#include <QString>
#include <QTextBoundaryFinder>
#include <QUuid>

#include <fstream>
#include <system_error>

namespace tyrka::samotest {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A missing key or a value of another type gives an empty text, so a wrong report fails its check
// instead of throwing in the middle of the run.
std::string retezec(const json& z, const char* klic) {
  const auto it = z.find(klic);
  return it != z.end() && it->is_string() ? it->get<std::string>() : "";
}

// Only a JSON integer passes: 42 does, while 42.0 and "42" do not.
bool jeCislo(const json& z, const char* klic, int64_t hodnota) {
  const auto it = z.find(klic);
  return it != z.end() && it->is_number_integer() && it->get<int64_t>() == hodnota;
}

// Counts characters as a reader sees them, not bytes: "č" takes two bytes in UTF-8 and counts as
// 1. The finder starts at position 0, so each further boundary closes one character, and -1 ends
// the loop.
int znaku(const std::string& t) {
  const QString q = QString::fromStdString(t);
  QTextBoundaryFinder hranice(QTextBoundaryFinder::Grapheme, q);
  int n = 0;
  while (hranice.toNextBoundary() >= 0) ++n;
  return n;
}

// A fake meeting: its metadata, an empty "mic.m4a" when asked, an empty "smichano.m4a" `stari_s` old.
// Failures are ignored: the checks then show them.
fs::path schuzka(const fs::path& slozka, const json& meta, bool mic, int stari_s) {
  // Each meeting gets a folder name of its own, so the cases cannot affect one another through
  // their files.
  const fs::path s = slozka / QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
  std::error_code ec;
  fs::create_directories(s, ec);
  // The temporary stream closes at the end of the statement, so the metadata is on disk before the
  // queue reads it.
  std::ofstream(s / "metadata.json") << meta.dump();
  if (mic) std::ofstream(s / "mic.m4a");
  std::ofstream(s / "smichano.m4a");
  // The age must be set after the file is created, since creating it stamps the current time.
  fs::last_write_time(s / "smichano.m4a", fs::file_time_type::clock::now() - std::chrono::seconds(stari_s), ec);
  return s;
}

// Reads the metadata back from disk instead of using the caller's object; if it cannot be read,
// the queue is asked with an empty object.
json st(const CisteniFronta& fronta, const fs::path& s) {
  auto m = CisteniFronta::meta(s);
  return fronta.stavProServer(s, m ? *m : json::object());
}

}  // namespace

// Goes through the states one by one, each on a fresh fake meeting, then through one video whose
// state changes step by step. Every check is printed and counted, and the count decides the
// returned status.
int testCisteniStavu() {
  // Only the per-user temporary folder: a name straight under /tmp could be anybody's (or a link to elsewhere).
  const auto docasna = docasnaSlozkaTestu("zrm-test-cisteni-stav-");
  // This exit comes before the setting is read or switched, so there is nothing to put back.
  if (!docasna) {
    int chyb = 0;
    overTiskem(false, "dočasná složka testu nejde vytvořit", chyb);
    vypis(souhrn(chyb));
    return 1;
  }
  const fs::path slozka = *docasna;
  auto& nastaveni = sys::UlozisteNastaveni::sdilene();
  const std::string klicNastaveni(klic::cisteniZvuku);
  // Must be read before the first switch below; an empty optional records that the setting was
  // absent, which is not the same as a stored false.
  const auto puvodni = nastaveni.hodnota(klicNastaveni);
  // A queue of this run with the video assembly's side files, as the application wires it.
  CisteniFronta::Zavislosti z;
  z.zvukFilmu = zvukFilmu(nullptr);
  CisteniFronta fronta(std::move(z));
  const auto st = [&fronta](const fs::path& s) { return tyrka::samotest::st(fronta, s); };
  const json m0 = {{"status", "completed"}};
  int chyb = 0;

  // Cleaning is switched on explicitly, so the cases do not depend on what the user has set.
  nastavCisteniZvuku(true);
  const auto z1 = st(schuzka(slozka, {{"status", "completed"}, {"cisteni", 1}, {"cisteni_popis", "AEC mikrofon"}, {"cisteni_trvani", 42}},
                             true, 0));
  overTiskem(retezec(z1, "stav") == "vycisteno" && retezec(z1, "popis") == "AEC mikrofon" && jeCislo(z1, "trvani_s", 42),
             "vyčištěno + popis AEC: " + retezec(z1, "duvod"), chyb);
  const std::string cpu = retezec(z1, "cpu");
  // The report also carries the program's version and one of three processor names, whatever the
  // meeting's state.
  overTiskem(jeCislo(z1, "verze", verzeTyrky()) && (cpu == "arm64" || cpu == "x86_64" || cpu == "x86_64-rosetta"),
             "verze " + std::to_string(verzeTyrky()) + " a cpu " + cpu, chyb);

  // The meeting is complete and has its microphone file, so the switched-off setting is what the
  // report has to name as the reason.
  nastavCisteniZvuku(false);
  const auto z3 = st(schuzka(slozka, m0, true, 0));
  overTiskem(retezec(z3, "stav") == "puvodni" && retezec(z3, "duvod_kod") == "vypnuto",
             "vypnuto v Nastavení: " + retezec(z3, "duvod"), chyb);
  // Has to be on again before the next cases, or they would report the setting and not their own
  // reason.
  nastavCisteniZvuku(true);

  // Without the tool the report names its absence, so the finer reasons cannot be checked and only
  // this one is.
  if (!CisteniZvuku::deepFilter()) {
    const auto z = st(schuzka(slozka, m0, true, 0));
    overTiskem(retezec(z, "duvod_kod") == "chybi-deep-filter", "bez deep-filter: " + retezec(z, "duvod"), chyb);
    vypis("—     deep-filter chybí (spuštěno mimo .app), další důvody vynechány");
  } else {
    // The only meeting made without "mic.m4a"; the others have it, so that its absence does not
    // hide the reason they test.
    const auto z5 = st(schuzka(slozka, m0, false, 0));
    overTiskem(retezec(z5, "duvod_kod") == "chybi-mic", "chybí mic.m4a: " + retezec(z5, "duvod"), chyb);
    const auto z6 = st(schuzka(slozka, {{"status", "completed"}, {"zvuk_uklizen", true}}, true, 0));
    overTiskem(retezec(z6, "duvod_kod") == "uklizeno", "zvuk uklizen: " + retezec(z6, "duvod"), chyb);
    // Three failures are the case where the queue gives up. The 1000-character description must
    // arrive cut to exactly 300, and the checks on its presence and type come first in the
    // condition.
    const auto z7 = st(schuzka(
        slozka, {{"status", "completed"}, {"cisteni_chyba", 3}, {"cisteni_chyba_popis", std::string(1000, 'x')}}, true, 0));
    overTiskem(retezec(z7, "duvod_kod") == "moc-chyb" && jeCislo(z7, "chyby", 3) && z7.contains("popis_chyby") &&
                   z7["popis_chyby"].is_string() && znaku(retezec(z7, "popis_chyby")) == 300,
               "3 chyby, popis oříznutý na 300: " + retezec(z7, "duvod"), chyb);
    // One failure is not final: the state stays "cisti" and the reason must mention the first
    // attempt.
    const auto z8 = st(schuzka(
        slozka, {{"status", "completed"}, {"cisteni_chyba", 1}, {"cisteni_chyba_popis", "deep-filter skončil kódem 9"}},
        true, 0));
    overTiskem(retezec(z8, "stav") == "cisti" && retezec(z8, "duvod_kod") == "cisti" &&
                   retezec(z8, "duvod").find("1. pokus") != std::string::npos,
               "čerstvá, 1 chyba: " + retezec(z8, "duvod"), chyb);
    // 1500 seconds are 25 minutes, past the 20 named in the check's text. The state remains
    // "cisti"; only the reason code tells that the time has run out.
    const auto z9 = st(schuzka(slozka, m0, true, 1500));
    overTiskem(retezec(z9, "stav") == "cisti" && retezec(z9, "duvod_kod") == "vyprselo",
               "20 min vypršelo: " + retezec(z9, "duvod"), chyb);
    // The key must be present and hold a real false; a missing key fails the check. The report of
    // the previous case is reused.
    const auto k = z9.find("karantena");
    overTiskem(k != z9.end() && k->is_boolean() && !k->get<bool>(), "deep-filter bez karantény", chyb);
  }

  std::error_code ec;
  fs::create_directories(slozka, ec);
  // The same video serves the next three checks, so their order matters: no sound file, then an
  // unmarked one, then one marked as cleaned.
  const fs::path film = slozka / "stare.mov";
  std::ofstream(film).flush();
  overTiskem(!fronta.stavVidea(film).has_value(), "staré video bez zvuku, mimo frontu: bez štítku", chyb);
  // An empty file is enough here, as the expected state follows from the sound file being there
  // without a cleaning mark.
  std::ofstream(ZvukVidea::soubor(film)).flush();
  overTiskem(fronta.stavVidea(film) == StavCisteni::puvodni,
             "staré video s nevyčištěným zvukem, mimo frontu: původní", chyb);
  // Marks the video's sound as cleaned; the check below expects the state to change with nothing
  // else touched.
  ZvukVidea::oznacCisteni(film, "1");
  overTiskem(fronta.stavVidea(film) == StavCisteni::vycisteno, "vyčištěné video: vyčištěno", chyb);

  // k1 and k2 differ only in the wording of the reason, which changes as the queue moves, so their
  // keys must be equal. k3 has another state and reason code and needs a different key.
  const json k1 = {{"stav", "cisti"}, {"chyby", 0}, {"duvod_kod", "cisti"}, {"duvod", "ještě se čistí: čeká ve frontě"}};
  json k2 = k1;
  k2["duvod"] = "ještě se čistí: právě se čistí";
  const json k3 = {{"stav", "vycisteno"}, {"chyby", 0}, {"duvod_kod", "vycisteno"}};
  overTiskem(CisteniFronta::klicStavu(k1) == CisteniFronta::klicStavu(k2) &&
                 CisteniFronta::klicStavu(k1) != CisteniFronta::klicStavu(k3),
             "klíč stavu: změna fronty se znovu neposílá, vyčištění ano", chyb);

  // An absent setting is removed and not written back as a value, so the default applies again as
  // it did before the run.
  if (puvodni) {
    nastaveni.nastav(klicNastaveni, *puvodni);
  } else {
    nastaveni.odstran(klicNastaveni);
  }
  vypis(souhrn(chyb));
  return chyb == 0 ? 0 : 1;
}

}  // namespace tyrka::samotest
