#include "recorder/Smichani.h"
#include "base/ZapisSouctu.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/media/CteckaZvuku.h"
#include "platform/media/Prevzorkovac.h"
#include "platform/media/ZapisZvuku.h"
#include "platform/media/ZvukovyBlok.h"
#include "platform/sys/Log.h"
#include "platform/sys/Vlakna.h"
#include "recorder/HlidacSlabehoMikrofonu.h"
#include "base/VyrovnaniMikrofonu.h"

namespace tyrka {

namespace {

namespace fs = std::filesystem;

constexpr int kRate = 48000;
constexpr int64_t kBlok = 48000;

// "+3", "-12", "+0" (truncated toward zero; an absent gain is +0).
std::string celeDb(std::optional<float> g) {
  long long v = 0;
  if (g && std::isfinite(*g)) v = static_cast<long long>(std::trunc(*g));
  char text[32];
  std::snprintf(text, sizeof text, "%+lld", v);
  return text;
}

// One source of the mix: 48 kHz mono from its start on, made on a thread of its own a few blocks ahead of the
// sum (bounded: kVPredu blocks; the thread waits when the sum falls behind). A read error is handed to the
// sum, which throws it.
class Zdroj final {
 public:
  // The unlevelled track, read at 48 kHz mono and placed at its own start time.
  static std::unique_ptr<Zdroj> surovy(const fs::path& soubor) {
    media::VolbyCteniZvuku v;
    v.stopa = 0;
    v.frekvence_hz = kRate;
    v.kanaly = 1;
    v.kus_snimku = kBlok;
    auto ctecka = std::make_shared<media::CteckaZvuku>(soubor, v);
    auto kus = std::make_shared<media::KusZvuku>();
    return std::make_unique<Zdroj>(predstihZ(ctecka->zacatek_s()), [ctecka, kus](std::vector<float>& blok) {
      std::swap(kus->vzorky, blok);  // the block's buffer, reused
      if (!ctecka->dalsi(*kus)) return false;
      std::swap(kus->vzorky, blok);
      blok.resize(static_cast<size_t>(kus->snimku));
      return true;
    });
  }

  // The track levelled as it is read (VyrovnaniMikrofonu::Proud at its own rate, then brought to 48 kHz);
  // it starts at 0, as a levelled copy written from its first sample does. `zesileni` receives the mean gain
  // in dB when the track has been read to its end. A track without samples is left to surovy().
  static std::unique_ptr<Zdroj> vyrovnany(const fs::path& soubor, std::shared_ptr<std::optional<float>> zesileni) {
    auto proud = std::make_shared<VyrovnaniMikrofonu::Proud>(soubor);
    auto prvni = std::make_shared<std::vector<float>>();
    if (!proud->dalsi(*prvni)) return nullptr;
    std::shared_ptr<media::Prevzorkovac> prevod;
    if (proud->frekvence_hz() != kRate) prevod = std::make_shared<media::Prevzorkovac>(media::VolbyPrevzorkovani{kRate, 1});
    auto x = std::make_shared<std::vector<float>>();
    auto konec = std::make_shared<bool>(false);
    return std::make_unique<Zdroj>(0, [proud, prvni, prevod, x, konec, zesileni](std::vector<float>& blok) {
      for (;;) {
        if (*konec) return false;
        if (!prvni->empty()) {
          std::swap(*x, *prvni);
          prvni->clear();
        } else if (!proud->dalsi(*x)) {
          *konec = true;
          *zesileni = proud->prumerneZesileniDb();
          blok.clear();
          if (prevod) prevod->dokonci(blok);
          return !blok.empty();
        }
        if (!prevod) {
          std::swap(blok, *x);
          return true;
        }
        blok.clear();
        prevod->preved(media::ZvukovyBlok::monoFloat(*x, proud->frekvence_hz(), {}), blok);
        if (!blok.empty()) return true;
      }
    });
  }

  // `vyroba` fills the next block and says false at the end; it runs on this source's thread.
  Zdroj(int64_t predstih, std::function<bool(std::vector<float>&)> vyroba)
      : predstih_(predstih), vlakno_([this, vyroba = std::move(vyroba)](std::stop_token stop) { vyrabej(stop, vyroba); }) {}

  // The mix's owner asks to stop: the thread ends, and the sum sees this source end.
  void zastav() { vlakno_.request_stop(); }

  // Stops and joins the thread.
  ~Zdroj() = default;

  // Adds up to `n` next frames onto `mix`; returns how many frames this source still had (0 at its end).
  // Throws what the reading threw.
  int64_t pricti(float* mix, int64_t n) {
    int64_t hotovo = 0;
    while (hotovo < n) {
      if (predstih_ > 0) {  // the track starts later: its leading silence adds nothing
        const int64_t kus = std::min(predstih_, n - hotovo);
        predstih_ -= kus;
        hotovo += kus;
        continue;
      }
      if (pozice_ >= static_cast<int64_t>(zasoba_.size())) {
        if (!vezmi()) break;
        continue;
      }
      const int64_t k = std::min<int64_t>(n - hotovo, static_cast<int64_t>(zasoba_.size()) - pozice_);
      const float* x = zasoba_.data() + pozice_;
      for (int64_t i = 0; i < k; ++i) mix[hotovo + i] += x[i];
      pozice_ += k;
      hotovo += k;
    }
    return hotovo;
  }

 private:
  static constexpr size_t kVPredu = 4;

  static int64_t predstihZ(double zacatek_s) {
    return zacatek_s > 0 ? static_cast<int64_t>(std::llround(zacatek_s * kRate)) : 0;
  }

  void vyrabej(std::stop_token stop, const std::function<bool(std::vector<float>&)>& vyroba) {
    // Asked to stop: the sum waiting for a block sees the end instead.
    std::stop_callback konec(stop, [this] {
      std::lock_guard l(m_);
      konec_ = true;
      pripraveno_.notify_all();
    });
    try {
      std::vector<float> blok;
      while (!stop.stop_requested()) {
        {
          std::unique_lock l(m_);
          if (!cekani_.wait(l, stop, [&] { return hotove_.size() < kVPredu; })) return;
          if (!volne_.empty()) {  // a block the sum has finished with
            blok = std::move(volne_.back());
            volne_.pop_back();
          }
        }
        const bool dalsi = vyroba(blok);
        std::lock_guard l(m_);
        if (dalsi) hotove_.push_back(std::move(blok));
        else konec_ = true;
        pripraveno_.notify_all();
        if (!dalsi) return;
      }
    } catch (...) {
      std::lock_guard l(m_);
      chyba_ = std::current_exception();
      pripraveno_.notify_all();
    }
  }

  // The next block from the thread into zasoba_; false at the end.
  bool vezmi() {
    std::unique_lock l(m_);
    pripraveno_.wait(l, [&] { return !hotove_.empty() || konec_ || chyba_; });
    if (!hotove_.empty()) {
      if (!zasoba_.empty() || zasoba_.capacity() > 0) volne_.push_back(std::move(zasoba_));
      zasoba_ = std::move(hotove_.front());
      hotove_.pop_front();
      pozice_ = 0;
      cekani_.notify_all();
      return true;
    }
    if (chyba_) std::rethrow_exception(chyba_);
    return false;
  }

  int64_t predstih_ = 0;
  std::vector<float> zasoba_;
  int64_t pozice_ = 0;

  std::mutex m_;
  std::condition_variable_any cekani_;      // the thread waits for room
  std::condition_variable pripraveno_;      // the sum waits for a block
  std::deque<std::vector<float>> hotove_;   // made, not yet summed
  std::vector<std::vector<float>> volne_;   // summed, for reuse
  bool konec_ = false;
  std::exception_ptr chyba_;
  std::jthread vlakno_;  // last: joined before the rest goes
};

}  // namespace

bool smichej(const fs::path& slozka) { return smichej(slozka, sys::aktualniZastaveni()); }

bool smichej(const fs::path& slozka, std::stop_token stop) {
  const fs::path mic = slozka / "mic.m4a";
  const fs::path system = slozka / "system.m4a";
  const fs::path docasny = slozka / "smichano.tmp.m4a";
  const fs::path smichano = slozka / "smichano.m4a";

  // Each track levelled while it is read, on its own thread, straight into the sum: no levelled copies on
  // disk. A track that cannot be levelled goes in as it is.
  auto zesileniMic = std::make_shared<std::optional<float>>();
  auto zesileniSys = std::make_shared<std::optional<float>>();
  std::vector<std::unique_ptr<Zdroj>> zdroje;
  // Computer sound first, then the microphone.
  for (const auto& [soubor, zesileni] : {std::pair{system, zesileniSys}, std::pair{mic, zesileniMic}}) {
    std::unique_ptr<Zdroj> z;
    try {
      z = Zdroj::vyrovnany(soubor, zesileni);
    } catch (const std::exception&) {
      // Not levelled: the track goes in as it is, as far as it can be read.
    }
    try {
      zdroje.push_back(z ? std::move(z) : Zdroj::surovy(soubor));
    } catch (const std::exception&) {
      // Unreadable or without sound: left out of the mix.
    }
  }

  std::error_code chyba;
  const bool smichat = !zdroje.empty();
  bool hotovo = false;
  std::string proc;
  if (smichat) {
    fs::remove(docasny, chyba);  // left by an earlier mix that was interrupted
    {
      // A request to stop reaches the reading threads, which end their sources; the sum then stops too.
      std::stop_callback zastavit(stop, [&zdroje] {
        for (auto& z : zdroje) z->zastav();
      });
      try {
        // The tracks themselves are 64 kbit/s mono; a mix of them gains nothing from more.
        zapisSoucet(zdroje, docasny, kRate, 64000, kBlok, stop);
        hotovo = !stop.stop_requested();
      } catch (const std::exception& e) {
        proc = e.what();
      }
    }
    zdroje.clear();  // the reading threads end here
  }
  if (stop.stop_requested()) {
    // Cut short: neither a partial mix nor the gains of partly read tracks; the recovery mixes it again.
    fs::remove(docasny, chyba);
    fs::remove(slozka / "mic-vyrovnany.caf", chyba);
    fs::remove(slozka / "system-vyrovnany.caf", chyba);
    zapisDoLogu("schůzka " + slozka.filename().string() + ": smíchání přerušeno, program končí");
    return false;
  }

  // The mean gains of the tracks; a track the mix did not read to its end is measured on its own.
  const auto prumer = [](const std::optional<float>& g, const fs::path& soubor) -> std::optional<float> {
    if (g) return g;
    const auto krivka = VyrovnaniMikrofonu::zesileniRamcu(soubor);
    return krivka ? std::optional<float>(VyrovnaniMikrofonu::prumerDb(krivka->g)) : std::nullopt;
  };
  const std::optional<float> gMic = prumer(*zesileniMic, mic);
  const std::optional<float> gSys = prumer(*zesileniSys, system);
  if (gMic || gSys) {
    zapisDoLogu("schůzka " + slozka.filename().string() + ": vyrovnáno, průměrně mikrofon " + celeDb(gMic) +
                " dB, zvuk počítače " + celeDb(gSys) + " dB");
  }
  if (smichat && !hotovo) {
    zapisDoLogu("schůzka " + slozka.filename().string() + ": smíchání selhalo (" + proc + ")");
    fs::remove(docasny, chyba);
  } else if (hotovo) {
    // rename(2) replaces the earlier mix in one step: there is never a moment without a complete file.
    fs::rename(docasny, smichano, chyba);
    if (chyba) fs::remove(docasny, chyba);
  }
  // Levelled copies left by a mix of an earlier version that was interrupted.
  fs::remove(slozka / "mic-vyrovnany.caf", chyba);
  fs::remove(slozka / "system-vyrovnany.caf", chyba);
  return true;
}

std::optional<float> rmsKousku(const media::ZvukovyBlok& blok) {
  if (blok.roviny.empty() || blok.roviny[0].empty() || blok.format != media::FormatVzorku::float32) {
    return std::nullopt;
  }
  return rmsVzorku(blok.floaty(0), static_cast<int64_t>(blok.roviny[0].size() / sizeof(float)));
}

}  // namespace tyrka
