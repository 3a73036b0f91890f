// "--test-slaby-mikrofon" folder: replays a recorded meeting's "mic.m4a" and "system.m4a" through the
// watches of a live meeting (the weak-microphone and far-side alarms, the computer-sound reconnect schedule)
// and writes at which minutes each would have fired, as one line in the report file. Always status 0.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/HlidaniNahravky.h"
#include "platform/media/CteckaZvuku.h"
#include "recorder/HlidacSlabehoMikrofonu.h"
#include "selftest/Samotest.h"
#include "selftest/ZvukoveTesty.h"

namespace tyrka::samotest {

namespace {

// A file read in chunks of exactly the asked number of frames (fewer only at its end), first channel only,
// in the file's own rate. A read error ends the file: the replay goes on with what the other file holds.
class Kusy {
 public:
  explicit Kusy(const std::filesystem::path& soubor)
      : ctecka_(soubor, {.stopa = 0, .frekvence_hz = 0, .kanaly = 0, .kus_snimku = 4096}),
        kanaly_(std::max(1, ctecka_.kanaly())) {}

  int frekvence_hz() const { return ctecka_.frekvence_hz(); }

  std::vector<float> dalsi(int64_t snimku) {
    while (!konec_ && static_cast<int64_t>(zasoba_.size() - od_) / kanaly_ < snimku) {
      std::optional<media::KusZvuku> kus;
      try {
        kus = ctecka_.dalsi();
      } catch (const std::exception&) {
        kus.reset();
      }
      if (!kus) {
        konec_ = true;
        break;
      }
      zasoba_.erase(zasoba_.begin(), zasoba_.begin() + static_cast<std::ptrdiff_t>(od_));
      od_ = 0;
      zasoba_.insert(zasoba_.end(), kus->vzorky.begin(), kus->vzorky.end());
    }
    const int64_t mame = static_cast<int64_t>(zasoba_.size() - od_) / kanaly_;
    const int64_t n = std::min(snimku, mame);
    std::vector<float> prvni(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) prvni[static_cast<size_t>(i)] = zasoba_[od_ + static_cast<size_t>(i * kanaly_)];
    od_ += static_cast<size_t>(n * kanaly_);
    return prvni;
  }

 private:
  media::CteckaZvuku ctecka_;
  int kanaly_;
  std::vector<float> zasoba_;
  size_t od_ = 0;
  bool konec_ = false;
};

std::string minut(double t) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f min", t / 60.0);
  return text;
}

std::string prehrej(const std::filesystem::path& slozka) {
  Kusy mic(slozka / "mic.m4a");
  Kusy sys(slozka / "system.m4a");
  constexpr int64_t kKus = 4096;
  const int64_t kusSystemu = sys.frekvence_hz() * kKus / mic.frekvence_hz();
  const double krok = static_cast<double>(kKus) / mic.frekvence_hz();

  HlidacSlabehoMikrofonu slaby;  // every field at its start value
  HlidacNapojeni napojeni;
  double t = 0, dalsiKontrola = 1, signalSystemu = 0;
  std::vector<double> poplachy, druhaStrana, napojeniKdy;
  for (;;) {
    const auto m = mic.dalsi(kKus);
    const auto s = sys.dalsi(kusSystemu);
    if (m.empty() && s.empty()) break;
    if (!m.empty()) slaby.mikrofon(rmsVzorku(m.data(), static_cast<int64_t>(m.size())), t);
    if (!s.empty()) {
      const float rms = rmsVzorku(s.data(), static_cast<int64_t>(s.size()));
      slaby.system(rms, t);
      if (rms > 0.000001f) signalSystemu = t;
    }
    t += krok;
    if (t >= dalsiKontrola) {
      dalsiKontrola += 1;
      if (slaby.zkontroluj(t)) poplachy.push_back(t);
      if (slaby.chybiDruhaStrana(t)) druhaStrana.push_back(t);
      const double ticho = t - signalSystemu;
      if (napojeni.napojit(ticho, t - slaby.posledniHlas)) {
        napojeniKdy.push_back(t);
        napojeni.poNapojeni(ticho);
      }
    }
  }
  const std::string delka = std::to_string(static_cast<long long>(std::floor(t / 60))) + " min";
  std::string radek = poplachy.empty() ? "bez poplachu (" + delka + ")"
                                       : "poplach " + std::to_string(poplachy.size()) + "×, první v " +
                                             minut(poplachy.front()) + " (" + delka + ")";
  radek += druhaStrana.empty() ? "; druhá strana bez poplachu"
                               : "; druhá strana poplach " + std::to_string(druhaStrana.size()) + "×, první v " +
                                     minut(druhaStrana.front());
  if (napojeniKdy.empty()) {
    radek += "; bez napojení";
  } else {
    radek += "; napojení " + std::to_string(napojeniKdy.size()) + "×: ";
    for (size_t i = 0; i < napojeniKdy.size(); ++i) radek += (i ? ", " : "") + minut(napojeniKdy[i]);
  }
  return radek;
}

}  // namespace

int testSlabehoMikrofonu(const std::vector<std::string>& argumenty) {
  if (argumenty.empty()) return 0;
  std::string radek;
  try {
    radek = prehrej(argumenty[0]);
  } catch (const std::exception& e) {
    radek = std::string("chyba: ") + e.what();
  }
  zapisZpravu(std::string_view(radek));
  return 0;
}

}  // namespace tyrka::samotest
