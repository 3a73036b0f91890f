#include "recorder/MicNahravac.h"

#include "recorder/CasovaOsa.h"
#include "base/Cas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "platform/media/Prevzorkovac.h"
#include "platform/media/ZapisZvuku.h"
#include "platform/sys/Fronta.h"
#include "platform/sys/Log.h"
#include "recorder/HlidacSlabehoMikrofonu.h"
#include "recorder/Spektrum.h"
#include "recorder/UrovneZvuku.h"
#include "recorder/VstupniZarizeni.h"
#include "recorder/ZesileniMikrofonu.h"

namespace tyrka {

namespace {

using std::chrono::steady_clock;
using std::chrono::system_clock;

// The clock alignment leaves a deficit up to this; silence is written in blocks of at most one second.
constexpr int64_t kTolerance = MicNahravac::kFrekvence_hz / 2;
constexpr int64_t kBlokTicha = MicNahravac::kFrekvence_hz;


}  // namespace

MicNahravac::MicNahravac(ZarizeniZvuku& zarizeni) : MicNahravac(zarizeni, Volby{}) {}

MicNahravac::MicNahravac(ZarizeniZvuku& zarizeni, Volby volby)
    : zarizeni_(zarizeni),
      volby_(std::move(volby)),
      spektrum_(volby_.spektrum ? volby_.spektrum : &Spektrum::sdilene()),
      zesileni_(volby_.zesileni ? volby_.zesileni : &ZesileniMikrofonu::sdilene()),
      motor_(zarizeni, volby_.parametry),
      fronta_(std::make_unique<sys::Fronta>("cz.zubrovnik.tyrka.mic")) {
  if (!volby_.hodiny.host) volby_.hodiny.host = &steady_clock::now;
  if (!volby_.hodiny.datum) volby_.hodiny.datum = &system_clock::now;
}

MicNahravac::~MicNahravac() {
  sledovani_.reset();
  // A closed queue ran its last work already: the recording was closed before it was.
  if (!fronta_->jeZavrena()) fronta_->sync([this] { zastavNaFronte(); });
}

void MicNahravac::zastavPrijem() {
  sledovani_.reset();
  fronta_->zastavPrijem();
}

void MicNahravac::pozadejZastaveni() { fronta_->pozadejZastaveni(); }

bool MicNahravac::pockej(sys::VlastnikVlaken::Hodiny::time_point termin) { return fronta_->pockej(termin); }

void MicNahravac::spust(const std::filesystem::path& soubor, system_clock::time_point od) {
  sledovani_.reset();
  fronta_->sync([&] {
    if (soubor_) zastavNaFronte();  // a recording still open is finished first, never overwritten
    media::VolbyZapisuZvuku v;
    v.format = media::FormatZvukovehoSouboru::aacM4a;
    v.frekvence_hz = kFrekvence_hz;
    v.kanaly = 1;
    v.bitovyTok_bps = kBitovyTok_bps;
    v.fragmenty = true;
    v.dosloMisto = dosloMisto;
    soubor_ = std::make_unique<media::ZapisZvuku>(soubor, v);  // the file's error reaches the caller
    cesta_ = soubor;
    // The start as a date, placed on the host clock: the timeline is immune to wall-clock steps.
    start_ = volby_.hodiny.host() -
             std::chrono::duration_cast<steady_clock::duration>(volby_.hodiny.datum() - od);
    zapsano_ = 0;
    vynutitVestaveny_ = false;
    vychoziPriVynuceni_.reset();
    naRms_ = naRms;
    naZvuk_ = naZvuk;
    naSelhani_ = naSelhani;
    naVypadek_ = naVypadek;
    selhani_.reset();
    obnova_.reset();
    pozastaveno_ = false;
    try {
      napoj();
    } catch (...) {
      // Nothing was recorded: leave no empty track behind and go back to idle.
      motor_.zastav();
      soubor_.reset();
      std::error_code ec;
      std::filesystem::remove(cesta_, ec);
      throw;
    }
  });
  // The engine's configuration-change notice: the devices' watch, for as long as this recording runs.
  try {
    sledovani_ = zarizeni_.sledujZmeny([this] { fronta_->async([this] { naZmenuVstupu(); }); });
  } catch (const std::exception& e) {
    zapisDoLogu(std::string("mikrofon: změny vstupů nejde sledovat (") + e.what() + ")");
  }
}

void MicNahravac::zastav() {
  sledovani_.reset();
  // The meeting ends now; the sound captured until now still reaches the file. The capture is drained on
  // this thread while the queue writes the blocks it hands over; the file is finished behind them.
  std::unique_ptr<audio::ZdrojZvuku> dobiha;
  std::optional<steady_clock::time_point> konec;
  fronta_->sync([&] {
    if (!soubor_) return;
    konci_ = true;
    if (kontrola_) kontrola_->zrus();
    kontrola_.reset();
    if (obnova_ && obnova_->dalsi) obnova_->dalsi->zrus();
    konec = pozastaveno_ ? pauzaOd_ : volby_.hodiny.host();
    dobiha = motor_.odeber();
  });
  if (dobiha) dobiha->dokonci();
  dobiha.reset();
  fronta_->sync([&] { zastavNaFronte(konec); });
  uroven_.store(0.0f, std::memory_order_relaxed);
  zesileni_->vrat();
}

void MicNahravac::zastavNaFronte(std::optional<steady_clock::time_point> konecZastaveni) {
  if (kontrola_) kontrola_->zrus();
  kontrola_.reset();
  if (obnova_ && obnova_->dalsi) obnova_->dalsi->zrus();
  obnova_.reset();
  const auto konec = konecZastaveni ? *konecZastaveni : pozastaveno_ ? pauzaOd_ : volby_.hodiny.host();
  motor_.zastav();
  if (soubor_) {
    // The track ends where the recording did, also when the input delivered less than the clock (it started
    // late, or its deficit stayed within the half second the alignment leaves while recording): the
    // meeting's last moments keep their place instead of the track coming out short.
    int64_t deficit =
        CasovaOsa::doplnek(std::chrono::duration_cast<std::chrono::nanoseconds>(konec - start_), zapsano_, kFrekvence_hz);
    while (deficit > 0 && zapisuje()) {
      const int64_t kus = std::min(deficit, kBlokTicha);
      try {
        soubor_->zapisTicho(kus);
      } catch (const std::exception& e) {
        selhalZapis(e);
        break;
      }
      zapsano_ += kus;
      deficit -= kus;
    }
    try {
      soubor_->dokonci();
    } catch (const std::exception& e) {
      // The fragments written so far stay readable.
      if (!selhani_) selhalZapis(e);
    }
    soubor_.reset();
  }
  prevodnik_.reset();
  pozastaveno_ = false;
  konci_ = false;
}

void MicNahravac::pozastav() {
  fronta_->sync([this] {
    if (!soubor_ || pozastaveno_ || konci_) return;
    pozastaveno_ = true;
    pauzaOd_ = volby_.hodiny.host();
    if (kontrola_) kontrola_->zrus();
    if (obnova_ && obnova_->dalsi) obnova_->dalsi->zrus();
    motor_.zastav();
  });
}

void MicNahravac::pokracuj() {
  fronta_->sync([this] {
    if (!soubor_ || !pozastaveno_ || konci_) return;
    start_ += volby_.hodiny.host() - pauzaOd_;  // the pause adds no silence
    pozastaveno_ = false;
    pripojNeboObnov();
  });
}

bool MicNahravac::prepniKvuliSlabemu() {
  return fronta_->syncVrat([this] {
    if (!muzeNapojit()) return false;
    const auto vestaveny = vestavenyMikrofon(zarizeni_);
    if (!vestaveny || motor_.aktualniZarizeni() == vestaveny) return false;
    vynutVestaveny();
    pripojNeboObnov();
    return true;
  });
}

bool MicNahravac::nahrava() {
  return fronta_->syncVrat([this] { return soubor_ != nullptr; });
}

int64_t MicNahravac::zapsano() {
  return fronta_->syncVrat([this] { return zapsano_; });
}

int MicNahravac::napojeni() {
  return fronta_->syncVrat([this] { return napojeni_; });
}

bool MicNahravac::pripojeno() {
  return fronta_->syncVrat([this] { return soubor_ != nullptr && !pozastaveno_ && motor_.bezi(); });
}

void MicNahravac::vynutVestaveny() {
  vynutitVestaveny_ = true;
  try {
    vychoziPriVynuceni_ = zarizeni_.vychoziVstup();
  } catch (const std::exception&) {
    vychoziPriVynuceni_.reset();
  }
  motor_.zastav();
}

void MicNahravac::napoj() {
  motor_.zastav();
  if (kontrola_) kontrola_->zrus();
  kontrola_.reset();

  std::optional<std::string> zarizeni;
  std::optional<std::string> vychozi;
  bool vychoziZnamy = true;
  try {
    vychozi = zarizeni_.vychoziVstup();
  } catch (const std::exception&) {
    vychoziZnamy = false;
  }
  if (vynutitVestaveny_) {
    if (vychoziZnamy && vychozi == vychoziPriVynuceni_) {
      zarizeni = vestavenyMikrofon(zarizeni_);
    } else {
      vynutitVestaveny_ = false;  // the user has chosen another input since
    }
  }
  nastavVstup(motor_, zarizeni);

  vzorkuOdNapojeni_ = 0;
  spickaOdNapojeni_ = 0;
  hlidat_ = !vynutitVestaveny_;
  prevodnik_.reset();
  const uint64_t pokus = ++pokus_;

  // No input at all: nothing to record from until the devices change; the meeting goes on.
  if (!motor_.zvoleneZarizeni() && vychoziZnamy && !vychozi) return;

  auto naBlok = [this, pokus](media::ZvukovyBlok blok) {
    if (veFronte_.fetch_add(1, std::memory_order_relaxed) >= volby_.maxVeFronte) {
      veFronte_.fetch_sub(1, std::memory_order_relaxed);
      return;
    }
    // A block the capture handed over late (its thread was held up, the server kept the sound meanwhile) is
    // placed as if it had come when its last frame was captured: a held-up delivery is no stall, and
    // silence for it would put a hole into the sound and move the rest later. A source that stalled stamps
    // its next block late itself, and that block still counts as late in arriving.
    auto prijato = volby_.hodiny.host();
    if (blok.cas.count() > 0 && blok.frekvence_hz > 0) {
      const auto konecBloku = blok.cas + std::chrono::nanoseconds(blok.snimku * 1'000'000'000LL / blok.frekvence_hz);
      const auto zpozdeni = steady_clock::now().time_since_epoch() - konecBloku;
      if (zpozdeni.count() > 0) prijato -= std::chrono::duration_cast<steady_clock::duration>(zpozdeni);
    }
    fronta_->async([this, pokus, prijato, b = std::move(blok)] {
      veFronte_.fetch_sub(1, std::memory_order_relaxed);
      prijmi(pokus, b, prijato);
    });
  };
  // The capture ended on its own (the input went away, the server restarted): connect again.
  auto naChybu = [this, pokus](const std::string& text) {
    fronta_->async([this, pokus, text] {
      if (pokus != pokus_ || !muzeNapojit()) return;
      obnovVstup(text);
    });
  };

  try {
    motor_.spust(naBlok, naChybu);
  } catch (const std::exception&) {
    if (vynutitVestaveny_ || !vestavenyMikrofon(zarizeni_)) throw;
    // The built-in microphone takes over; when it cannot start either, the input is reconnected like a lost
    // one (and reported when it does not come back).
    vynutVestaveny();
    pripojNeboObnov();
    return;
  }

  ++napojeni_;
  if (!vynutitVestaveny_) {
    const int cislo = napojeni_;
    kontrola_ = fronta_->asyncPo(volby_.kontrolaVstupu, [this, cislo] {
      if (!muzeNapojit() || napojeni_ != cislo || vzorkuOdNapojeni_ > 0 || vynutitVestaveny_) return;
      if (!vestavenyMikrofon(zarizeni_)) return;
      vynutVestaveny();
      pripojNeboObnov();
    });
  }
}

void MicNahravac::naZmenuVstupu() {
  if (!muzeNapojit() || !vynutitVestaveny_) return;
  try {
    if (zarizeni_.vychoziVstup() == vychoziPriVynuceni_) return;
  } catch (const std::exception&) {
    return;  // the server cannot say: the next connection decides
  }
  pripojNeboObnov();  // ends the forcing and records the default input
}

void MicNahravac::prijmi(uint64_t pokus, const media::ZvukovyBlok& blok, steady_clock::time_point prijato) {
  if (!soubor_ || pozastaveno_ || blok.snimku <= 0) return;
  const media::ZvukovyBlok mono = naMono(blok, &vyberKanalu_);
  if (mono.kanaly == 1 && mono.format == media::FormatVzorku::float32 && mono.frekvence_hz == kFrekvence_hz &&
      !mono.roviny.empty() && mono.roviny[0].size() >= static_cast<size_t>(mono.snimku) * 4) {
    zapis(pokus, mono.floaty(), mono.snimku, prijato);
    return;
  }
  std::vector<float> vystup;
  try {
    if (!prevodnik_) {
      prevodnik_ = std::make_unique<media::Prevzorkovac>(media::VolbyPrevzorkovani{kFrekvence_hz, 1});
    }
    prevodnik_->preved(mono, vystup);
  } catch (const std::exception&) {
    return;  // a block that does not describe itself
  }
  if (!vystup.empty()) zapis(pokus, vystup.data(), static_cast<int64_t>(vystup.size()), prijato);
}

void MicNahravac::zapis(uint64_t pokus, const float* vzorky, int64_t pocet, steady_clock::time_point prijato) {
  if (!soubor_ || pocet <= 0 || pozastaveno_) return;

  // Clock alignment: where the file should be when the block arrived, and silence for a stall of more than
  // half a second. The arrival is taken on the capture's thread (less what the capture says the delivery was
  // late), so neither a busy queue nor a held-up capture thread passes for a stall.
  int64_t deficit = CasovaOsa::doplnek(std::chrono::duration_cast<std::chrono::nanoseconds>(prijato - start_),
                                       zapsano_ + pocet, kFrekvence_hz);
  while (deficit > kTolerance) {
    const int64_t kus = std::min(deficit, kBlokTicha);
    if (zapisuje()) {
      try {
        soubor_->zapisTicho(kus);
      } catch (const std::exception& e) {
        selhalZapis(e);
      }
    }
    // The timeline stays on the clock even when the file cannot take it.
    zapsano_ += kus;
    deficit -= kus;
  }

  const float rms = rmsVzorku(vzorky, pocet);
  uroven_.store(urovenZRms(rms), std::memory_order_relaxed);
  if (naRms_) naRms_(rms);

  spektrum_->zapis(0, vzorky, pocet, 1, kFrekvence_hz, sekundOd1970(volby_.hodiny.datum()));

  if (hlidat_ && pokus == pokus_) hlidejTicho(vzorky, pocet);

  if (naZvuk_) naZvuk_(static_cast<double>(zapsano_) / kFrekvence_hz, vzorky, pocet);

  if (zapisuje()) {
    try {
      soubor_->zapis(std::span<const float>(vzorky, static_cast<size_t>(pocet)));
    } catch (const std::exception& e) {
      selhalZapis(e);
    }
  }
  zapsano_ += pocet;
}

void MicNahravac::selhalZapis(const std::exception& e) {
  if (selhani_) return;
  selhani_ = SelhaniStopy::z(cesta_.filename().string(), e);
  zapisDoLogu("mikrofon: " + selhani_->text());
  if (naSelhani_) naSelhani_(*selhani_);
}

std::optional<SelhaniStopy> MicNahravac::selhani() {
  return fronta_->syncVrat([this] { return selhani_; });
}

void MicNahravac::hlidejTicho(const float* vzorky, int64_t pocet) {
  for (int64_t i = 0; i < pocet; ++i) spickaOdNapojeni_ = std::max(spickaOdNapojeni_, std::fabs(vzorky[i]));
  vzorkuOdNapojeni_ += pocet;
  if (vzorkuOdNapojeni_ < volby_.hlidaneSnimky) return;
  hlidat_ = false;
  if (!(spickaOdNapojeni_ < volby_.prahTicha) || !vestavenyMikrofon(zarizeni_)) return;
  // A silent input: the built-in microphone takes over.
  fronta_->async([this] {
    if (!muzeNapojit()) return;
    vynutVestaveny();
    pripojNeboObnov();
  });
}

// ---- a lost input ----------------------------------------------------------------------------------------

bool MicNahravac::napojAOver(std::string& duvod) {
  try {
    napoj();
  } catch (const std::exception& e) {
    duvod = e.what();
    return false;
  }
  if (motor_.bezi()) return true;
  if (duvod.empty()) duvod = "žádný vstup zvuku";
  return false;
}

void MicNahravac::pripojNeboObnov() {
  if (obnova_) {
    // Attempts run already: this connection is one more of them (inside an attempt, that attempt decides).
    if (!obnova_->probiha) pokusObnovy();
    return;
  }
  std::string duvod;
  if (!napojAOver(duvod)) obnovVstup(duvod);
}

void MicNahravac::obnovVstup(const std::string& duvod) {
  if (!muzeNapojit()) return;
  if (obnova_) {
    obnova_->duvod = duvod;
    return;
  }
  obnova_ = Obnova{};
  obnova_->od = volby_.hodiny.host();
  obnova_->duvod = duvod;
  zapisDoLogu("mikrofon: vstup vypadl (" + duvod + "), připojuji znovu");
  if (kontrola_) kontrola_->zrus();
  kontrola_.reset();
  motor_.zastav();
  // The first attempt after a pause too: a server that has just gone is not back at once.
  obnova_->dalsi = fronta_->asyncPo(volby_.pauzaObnovy, [this] { pokusObnovy(); });
}

void MicNahravac::pokusObnovy() {
  if (!obnova_) return;
  if (obnova_->dalsi) obnova_->dalsi->zrus();
  obnova_->dalsi.reset();
  if (!muzeNapojit()) return;  // paused: the resume connects; stopped: nothing more to do
  ++obnova_->pokusu;
  std::string duvod;
  obnova_->probiha = true;
  const bool pripojil = napojAOver(duvod);
  if (!obnova_) return;
  obnova_->probiha = false;
  if (pripojil) {
    const auto trvalo = std::chrono::duration<double>(volby_.hodiny.host() - obnova_->od).count();
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", trvalo);
    zapisDoLogu(std::string("mikrofon: znovu připojen po ") + text + " s, díra bude v nahrávce ticho");
    const bool ohlaseno = obnova_->ohlaseno;
    obnova_.reset();
    if (ohlaseno && naVypadek_) naVypadek_(std::nullopt);
    return;
  }
  obnova_->duvod = duvod;
  if (!obnova_->ohlaseno && obnova_->pokusu >= std::max(1, volby_.pokusuObnovy)) {
    obnova_->ohlaseno = true;
    zapisDoLogu("mikrofon: nejde znovu připojit po " + std::to_string(obnova_->pokusu) + " pokusech (" + duvod +
                "), nahrávám dál bez něj a zkouším to dál");
    if (naVypadek_) naVypadek_(duvod);
  }
  const auto pauza = obnova_->ohlaseno ? volby_.pauzaPoVzdani : volby_.pauzaObnovy;
  obnova_->dalsi = fronta_->asyncPo(pauza, [this] { pokusObnovy(); });
}

}  // namespace tyrka
