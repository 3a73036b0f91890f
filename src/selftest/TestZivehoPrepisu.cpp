// "--test-zivy-prepis" and "--test-zive": a recorded meeting replayed through the live transcript.

#include "platform/media/CteckaZvuku.h"
#include "selftest/Samotest.h"
#include "selftest/ZivyPrepisTesty.h"
#include "speech/Prepisovac.h"
#include "speech/Text.h"
#include "speech/ZivyPrepis.h"

#include <atomic>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

#include <sys/resource.h>

namespace tyrka::samotest {

namespace {

namespace fs = std::filesystem;
using std::chrono::system_clock;

constexpr int64_t kKrok = 480;  // 10 ms at 48 kHz

// A decimal number, or `vychozi` when the word does not read as one.
double cislo(const std::vector<std::string>& a, std::size_t i, double vychozi) {
  if (i >= a.size()) return vychozi;
  std::istringstream s(a[i]);
  s.imbue(std::locale::classic());
  double x = 0;
  if (!(s >> x) || !s.eof() || !std::isfinite(x)) return vychozi;
  return x;
}

double cpu() {
  rusage r{};
  ::getrusage(RUSAGE_SELF, &r);
  return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
         static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

std::string format(const char* f, auto... hodnoty) {
  char s[512];
  std::snprintf(s, sizeof s, f, hodnoty...);
  return s;
}

// One track read 480 samples at a time; silence once the file is exhausted.
class Stopa final {
 public:
  explicit Stopa(const fs::path& soubor)
      : ctecka_(soubor, {.stopa = 0, .frekvence_hz = 48000, .kanaly = 1, .kus_snimku = 48000}) {}
  int64_t odhad() const { return ctecka_.odhadSnimku(); }
  const float* dalsich(int64_t n) {
    while (static_cast<int64_t>(zasoba_.size()) - pozice_ < n && !konec_) {
      zasoba_.erase(zasoba_.begin(), zasoba_.begin() + pozice_);
      pozice_ = 0;
      auto kus = ctecka_.dalsi();
      if (!kus) {
        konec_ = true;
        break;
      }
      zasoba_.insert(zasoba_.end(), kus->vzorky.begin(), kus->vzorky.end());
    }
    if (static_cast<int64_t>(zasoba_.size()) - pozice_ < n) zasoba_.resize(static_cast<std::size_t>(pozice_ + n), 0.0f);
    const float* v = zasoba_.data() + pozice_;
    pozice_ += n;
    return v;
  }

 private:
  media::CteckaZvuku ctecka_;
  std::vector<float> zasoba_;
  int64_t pozice_ = 0;
  bool konec_ = false;
};

}  // namespace

int samotestZivehoPrepisu(const std::vector<std::string>& a, bool sledovat) {
  const fs::path vstup = a.size() > 0 ? a[0] : "";
  const fs::path vystup = a.size() > 1 ? a[1] : "";
  const double minut = cislo(a, 2, 4);
  const double kolo = cislo(a, 3, 60);
  std::vector<std::string> radky;

  std::error_code ec;
  fs::create_directories(vystup, ec);
  ZivyPrepis::nastavInterval(kolo);
  auto prepisovac = std::make_shared<Prepisovac>();
  ZivyPrepis::nastavPrepisovac(prepisovac);
  try {
    prepisovac->pripravParakeet();
  } catch (const std::exception& e) {
    // The run goes on (nothing will be transcribed); the reader sees why.
    radky.push_back(std::string("motor pro přepis chybí: ") + e.what());
  }

  auto prepis = std::make_shared<ZivyPrepis>(vystup / "prepis-zivy.md", vystup);
  const auto start = system_clock::now();
  if (sledovat) {
    // The live delivery to the service is not part of this build: the live part fails.
    radky.push_back("živě: doručování na server v tomto sestavení chybí");
  }
  auto odmitnuto = std::make_shared<std::atomic<int>>(0);
  ZivyPrepis::nastavSmiTed([start, kolo, odmitnuto] {
    const double e = std::chrono::duration<double>(system_clock::now() - start).count();
    if (1.9 * kolo <= e && e < 2.3 * kolo) {
      ++*odmitnuto;
      return false;
    }
    return true;
  });

  std::unique_ptr<Stopa> stopy[2];
  for (int i = 0; i < 2; ++i) {
    const fs::path soubor = vstup / (i == 0 ? "mic.m4a" : "system.m4a");
    try {
      stopy[i] = std::make_unique<Stopa>(soubor);
    } catch (const std::exception& e) {
      vypis("nejde otevřít " + soubor.string() + ": " + e.what());
      return 1;
    }
  }
  const int64_t strop = static_cast<int64_t>(minut * 60 * 48000);
  const int64_t n = std::min(std::max(stopy[0]->odhad(), stopy[1]->odhad()), strop);

  const double cpu0 = cpu();
  prepis->spust();
  std::thread krmeni([&] {
    for (int64_t k = 0; k < n; k += kKrok) {
      const auto kdy = start + std::chrono::duration_cast<system_clock::duration>(
                                   std::chrono::duration<double>(static_cast<double>(k) / 48000.0));
      if (kdy > system_clock::now()) std::this_thread::sleep_until(kdy);
      for (int i = 0; i < 2; ++i) {
        try {
          prepis->pridej(i, static_cast<double>(k) / 48000.0, stopy[i]->dalsich(kKrok), kKrok);
        } catch (const std::exception&) {
          // A track that cannot be read further goes on as silence.
        }
      }
    }
  });
  krmeni.join();
  const double cpuNahravani = cpu() - cpu0;
  const auto stop = system_clock::now();
  prepis->dokonci();
  while (!prepis->konec()) std::this_thread::sleep_for(std::chrono::milliseconds(200));

  const double trvani = std::chrono::duration<double>(stop - start).count();
  radky.push_back(format("nahráno %.0f s za %.0f s, procesor appky během nahrávání %.1f s (%.1f %% jednoho jádra)",
                         static_cast<double>(n) / 48000.0, trvani, cpuNahravani,
                         trvani > 0 ? cpuNahravani * 100 / trvani : 0.0));
  int cislo_kola = 0;
  for (const auto& m : prepis->mereni()) {
    const double zpozdeni = std::chrono::duration<double>(m.kdy - start).count() - m.hotovoDo;
    radky.push_back(format("kolo %d: zvuk %.1f s, výpočet %.2f s, procesor %.2f s, přepsáno do %.0f s, zpoždění %.1f s%s",
                           ++cislo_kola, m.zvuk, m.vypocet, m.cpu, m.hotovoDo, zpozdeni,
                           m.kdy > stop ? " (po stopce)" : ""));
  }
  radky.push_back("odloženo kvůli diktování: " + std::to_string(odmitnuto->load()) + " dotazů");

  std::string text;
  {
    std::ifstream f(vystup / "prepis-zivy.md", std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    text = s.str();
  }
  int pocet = 0;
  for (std::size_t p = text.find("**["); p != std::string::npos; p = text.find("**[", p + 3)) ++pocet;
  radky.push_back("řádků přepisu: " + std::to_string(pocet) + ", soubor " + (vystup / "prepis-zivy.md").string());

  for (const auto& r : radky) vypis(r);
  const bool ok = pocet > 0 && odmitnuto->load() >= 1 && !sledovat;
  return ok ? 0 : 1;
}

}  // namespace tyrka::samotest
