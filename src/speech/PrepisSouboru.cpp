/*
 * Turns a stream of 16 kHz samples into timed phrases, printed as lines or joined into plain text.
 * Chunks gather in a buffer, the buffer is cut into segments, each segment goes through the
 * engine, and its words, moved to file time, are grouped into phrases. The line output and the
 * plain text share that path and differ only in how they join its result. The command-line form
 * collects its lines before it prints, so a reported failure leaves the output stream untouched.
 */
#include "speech/PrepisSouboru.h"

#include "platform/media/CteckaZvuku.h"
#include "speech/Prepisovac.h"
#include "speech/ZivyPrepis.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <iostream>
#include <optional>

namespace tyrka {

namespace {

constexpr int64_t kSekundaZvuku = 16000;
// Samples gathered before segments are cut: two longest segments, so each cut has its whole search span.
constexpr int64_t kZasoba = 40 * kSekundaZvuku;

std::string radek(double od, double do_, const std::string& text) {
  return "[" + casPrepisu(od) + " --> " + casPrepisu(do_) + "]  " + text;
}

}  // namespace

// Rounds once to whole milliseconds and splits that integer, so a carry reaches the higher fields:
// 59.9996 s becomes 60000 ms and prints as 00:01:00.000.
std::string casPrepisu(double sekund) {
  const long long ms = std::llround(sekund * 1000.0);
  const long long hodiny = ms / 3600000;
  const long long minuty = ms / 60000 - hodiny * 60;
  const long long vteriny = ms / 1000 - (ms / 60000) * 60;
  char s[64];
  std::snprintf(s, sizeof s, "%02lld:%02lld:%02lld.%03lld", hodiny, minuty, vteriny, ms % 1000);
  return s;
}

namespace {

struct Fraze {
  double od = 0;
  double do_ = 0;
  std::string text;
};

// The timed phrases, and the text of the segments whose engine result carried no word timings at all;
// that text has no place in time and comes last, on one line at zero times. A result with an empty list of
// timings gives no words and so prints nothing, whatever its text.
struct Prepis {
  std::vector<Fraze> fraze;
  std::string bezCasu;

  std::vector<std::string> radky() const;
};

std::vector<std::string> Prepis::radky() const {
  std::vector<std::string> v;
  for (const auto& f : fraze) v.push_back(radek(f.od, f.do_, f.text));
  if (!bezCasu.empty()) v.push_back(radek(0, 0, bezCasu));
  return v;
}

Prepis frazeProudu(const std::function<bool(std::vector<float>&)>& dalsi, MotorZarizeni& motor,
                               PrubehPrepisu* prubeh) {
  Prepis prepis;
  std::vector<Fraze>& fraze = prepis.fraze;
  std::vector<float> zasoba;
  int64_t zasobaOd = 0;  // sample index of zasoba[0] in the file
  // Outlives the single passes of zpracuj, so a phrase may begin in one segment and end in the
  // next.
  SkladaniSlov skladani;
  auto vypis = [&](const SkupinaSlov& g) { fraze.push_back({g.od, g.do_, g.text}); };

  auto zpracuj = [&](bool posledni) {
    const auto useky = ZivyPrepis::rozdel(zasoba, posledni);
    for (const Usek& u : useky) {
      std::vector<float> usek(zasoba.begin() + u.od, zasoba.begin() + u.do_);
      // The silence goes at the end, which leaves the word times as they are: 4000 samples get
      // 12000 zeros.
      if (usek.size() < static_cast<std::size_t>(kSekundaZvuku)) usek.resize(static_cast<std::size_t>(kSekundaZvuku), 0.0f);
      const PrepisSCasy r = motor.prepis(usek);
      if (prubeh) ++prubeh->useku;
      // Word times count from the start of the segment, so its place in the file is added to both
      // ends of a word: zasobaOd 480000 and u.od 16000 give 31.0 s.
      const double zacatek = static_cast<double>(zasobaOd + u.od) / 16000.0;
      if (r.bezCasu) {
        if (!r.text.empty()) {
          if (!prepis.bezCasu.empty()) prepis.bezCasu += ' ';
          prepis.bezCasu += r.text;
        }
        continue;
      }
      for (const SlovoSCasem& s : r.slova)
        for (const auto& g : skladani.pridej({s.slovo, s.zacatek_s + zacatek, s.konec_s + zacatek})) vypis(g);
    }
    // Samples after the last segment stay for the next pass; with no segment nothing is dropped.
    // The erase and the offset must move by the same count, or later words get wrong times: if the
    // last segment ends at 300000 of 640000 samples, 340000 stay and zasobaOd grows by 300000.
    const int64_t spotrebovano = useky.empty() ? 0 : useky.back().do_;
    zasoba.erase(zasoba.begin(), zasoba.begin() + spotrebovano);
    zasobaOd += spotrebovano;
  };

  while (dalsi(zasoba)) {
    if (prubeh) prubeh->nejviceVzorku = std::max<int64_t>(prubeh->nejviceVzorku, static_cast<int64_t>(zasoba.size()));
    if (static_cast<int64_t>(zasoba.size()) >= kZasoba) zpracuj(false);
  }
  if (prubeh) prubeh->nejviceVzorku = std::max<int64_t>(prubeh->nejviceVzorku, static_cast<int64_t>(zasoba.size()));
  zpracuj(true);
  // The last phrase may still be open after the last word; without this call it would be lost.
  if (auto g = skladani.dokonci()) vypis(*g);
  return prepis;
}

// The file decoded to 16 kHz mono, one second at a time, through the engine.
Prepis frazeSouboru(const std::filesystem::path& soubor, MotorZarizeni& motor) {
  media::CteckaZvuku ctecka(soubor, {.stopa = 0, .frekvence_hz = 16000, .kanaly = 1, .kus_snimku = kSekundaZvuku});
  return frazeProudu(
      [&ctecka](std::vector<float>& v) {
        auto kus = ctecka.dalsi();
        if (!kus) return false;
        v.insert(v.end(), kus->vzorky.begin(), kus->vzorky.end());
        return true;
      },
      motor, nullptr);
}

}  // namespace

std::vector<std::string> prepisProudu(const std::function<bool(std::vector<float>&)>& dalsi, MotorZarizeni& motor,
                                      PrubehPrepisu* prubeh) {
  return frazeProudu(dalsi, motor, prubeh).radky();
}

std::string textSouboru(const std::filesystem::path& soubor, Prepisovac& prepisovac) {
  auto motor = prepisovac.pripravParakeet();
  const Prepis prepis = frazeSouboru(soubor, *motor);
  std::string text;
  for (const auto& f : prepis.fraze) {
    // Skipped so that an empty phrase does not leave two blanks in a row.
    if (f.text.empty()) continue;
    if (!text.empty()) text += ' ';
    text += f.text;
  }
  if (!prepis.bezCasu.empty()) text += (text.empty() ? "" : " ") + prepis.bezCasu;
  return text;
}

int prepisSouboruZPrikazoveRadky(const std::filesystem::path& soubor, Prepisovac& prepisovac, std::ostream& ven,
                                 std::ostream& chyby) {
  std::vector<std::string> radky;
  try {
    auto motor = prepisovac.pripravParakeet();
    radky = frazeSouboru(soubor, *motor).radky();
  } catch (const std::exception& e) {
    chyby << "prepis selhal: " << e.what() << '\n' << std::flush;
    return 1;
  }
  for (const auto& r : radky) ven << r << '\n';
  ven << std::flush;
  return 0;
}

int prepisSouboruZPrikazoveRadky(const std::filesystem::path& soubor) {
  Prepisovac prepisovac;
  return prepisSouboruZPrikazoveRadky(soubor, prepisovac, std::cout, std::cerr);
}

}  // namespace tyrka
