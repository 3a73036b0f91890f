#include "recorder/ZapisSystemu.h"

#include "recorder/CasovaOsa.h"

#include "platform/media/PrevodZvuku.h"
#include "platform/media/ZapisZvuku.h"
#include "platform/sys/Fronta.h"
#include "platform/sys/Log.h"

#include <algorithm>

namespace tyrka {

ZapisSystemu::ZapisSystemu(Selhal selhal, std::size_t maxVeFronte)
    : selhal_(std::move(selhal)),
      fronta_(std::make_unique<sys::Fronta>("cz.zubrovnik.tyrka.system", sys::Fronta::Mez{.polozek = maxVeFronte})) {}

ZapisSystemu::~ZapisSystemu() {
  bezi_.store(false);
  fronta_.reset();
  zapisovac_.reset();  // a fragmented file keeps what it has
}

void ZapisSystemu::zastavPrijem() {
  bezi_.store(false);
  fronta_->zastavPrijem();
}

void ZapisSystemu::pozadejZastaveni() { fronta_->pozadejZastaveni(); }

bool ZapisSystemu::pockej(Hodiny::time_point termin) { return fronta_->pockej(termin); }

void ZapisSystemu::zacni(const std::filesystem::path& soubor, std::chrono::nanoseconds t0,
                         std::function<bool()> dosloMisto) {
  fronta_->sync([&] {
    soubor_ = soubor;
    t0_ = t0;
    dosloMisto_ = std::move(dosloMisto);
    zapisovac_.reset();
    dalsi_.reset();
    selhani_.reset();
    selhalo_.store(false);
  });
  bezi_.store(true);
}

bool ZapisSystemu::pridej(const media::ZvukovyBlok& blok) {
  if (!bezi_.load() || selhalo_.load()) return false;
  // A full queue (the disk or the encoder stalled) drops the block; the next block written finds the hole
  // and fills it with silence, so the track keeps the meeting's time.
  if (fronta_->async([this, blok] { zapis(blok); })) return true;
  zahozeno_.fetch_add(1, std::memory_order_relaxed);
  return false;
}

void ZapisSystemu::zapis(const media::ZvukovyBlok& s) {
  if (selhani_ || soubor_.empty()) return;
  try {
    if (!zapisovac_) {
      media::VolbyZapisuZvuku volby;
      volby.format = media::FormatZvukovehoSouboru::aacM4a;
      volby.frekvence_hz = s.frekvence_hz;
      volby.kanaly = s.kanaly;
      volby.bitovyTok_bps = 64000 * s.kanaly;
      volby.fragmenty = true;  // what was recorded survives a crash
      volby.dosloMisto = dosloMisto_;
      zapisovac_ = std::make_unique<media::ZapisZvuku>(soubor_, volby);
      // The file's timeline begins at the meeting's start: the time before the first block is silence.
      dalsi_ = t0_;
    }
    // A stall of the stream or a reconnection becomes silence, so the file keeps the recording's time.
    if (dalsi_) CasovaOsa::dira(s, *dalsi_, [&](media::ZvukovyBlok ticho) { zapisovac_->zapis(ticho); });
    zapisovac_->zapis(s);
    dalsi_ = s.cas + s.delka();
  } catch (const std::exception& e) {
    selhani(e);
  }
}

void ZapisSystemu::selhani(const std::exception& e) {
  selhani_ = SelhaniStopy::z(soubor_.filename().string(), e);
  selhalo_.store(true);
  zapisDoLogu("schůzka " + soubor_.parent_path().filename().string() + ": " + selhani_->text());
  if (selhal_) selhal_(*selhani_);
}

void ZapisSystemu::zapisTicho(std::chrono::nanoseconds konec) {
  constexpr int kHz = 48000;
  const int64_t snimku = std::max<int64_t>(0, (konec - t0_).count()) * kHz / 1'000'000'000;
  try {
    media::VolbyZapisuZvuku volby;
    volby.format = media::FormatZvukovehoSouboru::aacM4a;
    volby.frekvence_hz = kHz;
    volby.kanaly = 1;
    volby.bitovyTok_bps = 64000;
    volby.fragmenty = true;
    volby.dosloMisto = dosloMisto_;
    zapisovac_ = std::make_unique<media::ZapisZvuku>(soubor_, volby);
    zapisovac_->zapisTicho(snimku);
  } catch (const std::exception& e) {
    selhani(e);
  }
}

std::optional<SelhaniStopy> ZapisSystemu::dokonci(std::optional<std::chrono::nanoseconds> konec) {
  bezi_.store(false);
  std::optional<SelhaniStopy> vysledek;
  fronta_->sync([&] {
    if (!zapisovac_ && !selhani_ && !soubor_.empty() && konec) zapisTicho(*konec);
    if (zapisovac_) {
      try {
        zapisovac_->dokonci();
      } catch (const std::exception& e) {
        if (!selhani_) selhani(e);
      }
      zapisovac_.reset();
    }
    vysledek = selhani_;
    soubor_.clear();
  });
  return vysledek;
}

}  // namespace tyrka
