/*
 * Drives one recording at a time through start, stop and hand-off. prepni() and zastavPoChybe()
 * both raise prepina_, run the recorder's blocking calls through naPozadi() and lower the flag in
 * poPrepnuti() from the main-thread completion. stop() passes its result to predej(), which offers
 * a short or silent recording for discarding or sends a kept one on to the library, the cleaning
 * queue and the uploads. A timer id of 0 means no timer, so zastavitPozdeji_ also tells whether a
 * stop countdown is pending.
 */
#include "app/RizeniNahravani.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

#include "base/TextChyby.h"
#include "platform/sys/Log.h"

namespace tyrka {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr int kKratka_s = 3;            // a recording shorter than this is too short
constexpr float kPrazdna = 0.25f;       // a meeting whose peak stays below this is empty
constexpr int kZahozeniZa_s = 3;

std::string nazevRezimu(RezimNahravani r) { return r == RezimNahravani::schuzka ? "schuzka" : "video"; }


// The trimmed text of a small side file; nothing when it is missing, unreadable or blank.
std::optional<std::string> prectiOdkaz(const fs::path& soubor) {
  std::ifstream in(soubor, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream s;
  s << in.rdbuf();
  std::string text = s.str();
  const auto prazdne = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && prazdne(text.back())) text.pop_back();
  std::size_t i = 0;
  while (i < text.size() && prazdne(text[i])) ++i;
  text.erase(0, i);
  if (text.empty()) return std::nullopt;
  return text;
}

// Appends to the whole name instead of replacing the extension: "a.mov" with "odkaz" gives
// "a.mov.odkaz". It works for a meeting's folder too.
fs::path sPriponou(const fs::path& soubor, const std::string& pripona) {
  return fs::path(soubor.native() + "." + pripona);
}

}  // namespace

RizeniNahravani::RizeniNahravani(NahravacRizeni& nahravac, OkoliRizeni& okoli, Casovace& casovace,
                                 PanelZprav& panel)
    : nahravac_(nahravac), okoli_(okoli), casovace_(casovace), panel_(panel) {}

// Background work may finish after this object is gone, so its completions check the shared flag
// before they touch a member.
RizeniNahravani::~RizeniNahravani() {
  *zije_ = false;
  for (auto id : {casovac_, zahoditPozdeji_, odpocetZahozeni_, zastavitPozdeji_, odpocetZastaveni_})
    casovace_.zrus(id);
}

std::string RizeniNahravani::textOdpoctu(const std::string& uvod, int zbyva) {
  return uvod + " " + std::to_string(zbyva) + " s…";
}

std::string RizeniNahravani::textZahozeni(const std::string& duvod, int zbyva) {
  return duvod + ", mažu za " + std::to_string(zbyva) + " s…";
}

// ---- start and stop -------------------------------------------------------------------------------------

void RizeniNahravani::prepni(Rezim rezim, uint32_t okno) { prepniTed(rezim, okno); }

// Passing the mode that already runs makes prepni() a plain stop, with no start after it.
void RizeniNahravani::zastavTlacitkem() {
  if (auto bezi = nahravac_.rezim()) prepni(*bezi, 0);
}

// While a switch runs the request is queued, and poPrepnuti() calls this method again. The checks
// below therefore run against the recorder's state at that later moment.
void RizeniNahravani::zastavPoChybe(std::optional<uint64_t> nahravka, std::function<void(bool ulozeno)> potom) {
  if (prepina_) {
    cekajiciZastaveni_.push_back({nahravka, std::move(potom)});
    return;
  }
  const auto bezi = nahravac_.rezim();
  if (!bezi || nahravac_.uklada() || (nahravka && nahravac_.nahravka() != *nahravka)) {
    // Nothing of that recording runs any more (stopped meanwhile, or another one began).
    if (potom) potom(false);
    return;
  }
  zacniPrepnuti();
  // Not the user's choice to end it: the recording is kept however short it came out.
  zastavenoProgramem_ = true;
  // poPrepnuti() comes before potom, so stops that waited for this one are looked at before this
  // caller gets its answer.
  stop(*bezi, [this, potom = std::move(potom)](bool ulozeno) {
    okoli_.aktualizujVelikost();
    poPrepnuti();
    if (potom) potom(ulozeno);
  });
}

void RizeniNahravani::zacniPrepnuti() {
  prepina_ = true;
  // A countdown belongs to the recording it was offered for: any stop or start ends it.
  if (zastavitPozdeji_ != 0) {
    zrusOdpocet();
    panel_.druha = nullptr;
    panel_.skryj();
  }
}

// The queue is swapped out first because zastavPoChybe() may fill it again. With two stops waiting
// after a start, the first begins a new switch and the second is queued once more; when that
// switch ends, it finds nothing running and answers false.
void RizeniNahravani::poPrepnuti() {
  prepina_ = false;
  std::vector<Zastaveni> cekajici;
  cekajici.swap(cekajiciZastaveni_);
  for (auto& z : cekajici) zastavPoChybe(z.nahravka, std::move(z.potom));
}

void RizeniNahravani::prepniTed(Rezim rezim, uint32_t okno) {
  if (prepina_) {
    zapisDoLogu("přepnutí " + nazevRezimu(rezim) + " ignorováno, předchozí ještě běží");
    return;
  }
  zacniPrepnuti();
  const auto bezi = nahravac_.rezim();
  if (!bezi) {
    start(rezim, okno);
    return;
  }
  // Copied now, because the recorder no longer reports this mode once the stop is done.
  const Rezim bezici = *bezi;
  // For a change of mode prepina_ stays set through both the stop and the start. poPrepnuti() then
  // runs once, at the end of start(), so clicks in between are dropped and failure stops wait for
  // the new recording.
  stop(bezici, [this, bezici, rezim, okno](bool) {
    if (bezici == rezim) {
      okoli_.aktualizujVelikost();
      poPrepnuti();
    } else {
      start(rezim, okno);
    }
  });
}

void RizeniNahravani::start(Rezim rezim, uint32_t okno) {
  okoli_.skryjNabidku();
  bezMikrofonu_ = false;
  // Set before spust(), and set to 0 for a meeting, so a window chosen for an earlier video does
  // not carry over.
  nahravac_.nastavJenOkno(rezim == Rezim::video ? okno : 0);
  std::weak_ptr<bool> zije = zije_;
  okoli_.naPozadi([this, rezim] { nahravac_.spust(rezim); },
                  [this, zije, rezim](std::exception_ptr chyba) {
                    if (zije.expired() || !*zije.lock()) return;
                    if (chyba) {
                      // The recorder's text says what is wrong and what to check (a full disk is no
                      // microphone problem).
                      okoli_.upozorneni("Nahrávání se nespustilo", textChyby(chyba));
                      poPrepnuti();
                      return;
                    }
                    const auto slozka = nahravac_.slozka();
                    if (rezim == Rezim::video) {
                      if (slozka) okoli_.spustZive(*slozka, std::nullopt, "/api/video");
                      // The camera bubble belongs to a video of the whole display; a one-window
                      // video goes without it even when the setting is on.
                      if (nahravac_.jenOkno() == 0 && okoli_.kameraVidea()) okoli_.ukazKameru();
                    } else if (auto mov = nahravac_.movSchuzky(); mov && slozka) {
                      okoli_.spustZive(*mov, slozka->filename().string(), "/api/n");
                    }
                    okoli_.nastavAktivni(rezim, true);
                    okoli_.aktualizujVelikost();
                    // The old timer is cancelled first so that just one ticks; stop() and pryc()
                    // cancel it by this id.
                    casovace_.zrus(casovac_);
                    casovac_ = casovace_.opakovane(1s, [this, rezim] {
                      if (okoli_.bublinaViditelna()) okoli_.bublinaStopky(rezim);
                    });
                    // Last, because a waiting failure stop may run from here and must find the
                    // live upload, the highlight and the timer in place to end them.
                    poPrepnuti();
                  });
}

void RizeniNahravani::stop(Rezim rezim, std::function<void(bool ulozeno)> potom) {
  if (nahravac_.pozastaveno()) ukonciPauzu();
  casovace_.zrus(casovac_);
  casovac_ = 0;
  okoli_.nastavAktivni(Rezim::schuzka, false);
  okoli_.nastavAktivni(Rezim::video, false);
  okoli_.skryjKameru();
  // Length, peak and live state are read before zastavZive() and zastav() run, while they still
  // describe the running recording. predej() judges by these values later.
  const int delka = nahravac_.delka();
  const bool zivy = rezim == Rezim::video && okoli_.ziveVideo();
  const bool prazdna = rezim == Rezim::schuzka && nahravac_.spicka() < kPrazdna;
  okoli_.zastavZive();
  // Raised before the background stop begins: the recorder's cleaning request can reach the main
  // thread ahead of predej(), and it has to be held until the fate of the recording is known.
  drzetCisteni_ = true;
  // Both lambdas share these two results: the background one writes them and the completion reads
  // them afterwards. If zastav() throws, vysledek stays empty and the stop counts as nothing
  // saved.
  auto vysledek = std::make_shared<std::optional<Cesta>>();
  auto hodnota = std::make_shared<std::optional<ZaznamNahravky>>();
  std::weak_ptr<bool> zije = zije_;
  okoli_.naPozadi(
      [this, vysledek, hodnota] {
        *vysledek = nahravac_.zastav();
        *hodnota = nahravac_.aktualni();
      },
      [this, zije, vysledek, hodnota, rezim, delka, zivy, prazdna, potom = std::move(potom)](std::exception_ptr) {
        if (zije.expired() || !*zije.lock()) return;
        // The recorder's value is kept only if its path matches what zastav() returned; otherwise
        // zaznam() falls back to a held request or the path.
        if (*vysledek && *hodnota && (*hodnota)->cesta == **vysledek) {
          zastavena_ = **hodnota;
        } else {
          zastavena_.reset();
        }
        // The hand-off goes before potom, since potom may start the next recording at once.
        predej(rezim, *vysledek, delka, zivy, prazdna);
        potom(vysledek->has_value());
      });
}

void RizeniNahravani::predej(Rezim rezim, const std::optional<Cesta>& kde, int delka, bool zivy, bool prazdna) {
  drzetCisteni_ = false;
  // Requests for anything but this recording (none are expected during a stop) go on at once.
  std::vector<Cisteni> drzene;
  // Swapped out because the loop puts this recording's own requests back into the same list.
  drzene.swap(drzeneCisteni_);
  for (const auto& c : drzene) {
    if (kde && c.nahravka.cesta == *kde) {
      drzeneCisteni_.push_back(c);
    } else {
      okoli_.zaradCisteni(c.nahravka, c.prednost);
    }
  }
  // Read and cleared even when nothing was saved, so the mark cannot spill over to the user's next
  // stop.
  const bool programem = std::exchange(zastavenoProgramem_, false);
  if (!kde) return;
  // A recording the program stopped (a failure, the disk watch, a health monitor) was not the user's choice to
  // end: it is kept however short it came out.
  if (!programem && (delka < kKratka_s || prazdna)) {
    // A 2 s recording is offered as too short, a 3 s one is not. A 40 s meeting with a peak of 0.1
    // is offered as empty. When both reasons hold, the short one is shown.
    nabidniZahozeni(*kde, delka < kKratka_s ? "Moc krátká nahrávka" : "Prázdná nahrávka, nikdo nemluvil");
    return;
  }
  if (!okoli_.jenNahravani()) okoli_.ukazVKnihovne(*kde);
  if (rezim == Rezim::video) {
    const auto casti = nahravac_.samostatneCasti();
    okoli_.pripravZvukVidea(*kde);
    for (const auto& c : casti) okoli_.pripravZvukVidea(c);
    if (zivy) odkazPoNahrani(*kde, delka);
    if (!casti.empty()) posliSamostatneCasti(casti, zivy);
  } else {
    predejPonechanou(*kde);
  }
}

// Tries the value of the last stop, then a held cleaning request, then the path. From the path
// alone "a.mov" becomes a video named "a", and any other path a meeting named after its last
// component.
ZaznamNahravky RizeniNahravani::zaznam(const Cesta& kde) const {
  if (zastavena_ && zastavena_->cesta == kde) return *zastavena_;
  for (const auto& c : drzeneCisteni_)
    if (c.nahravka.cesta == kde) return c.nahravka;
  // A recorder that gave no value: the path alone. The uploads then read the recording's organisation side
  // file, as for what a crash left.
  const auto pripona = kde.extension();
  if (pripona == ".mov" || pripona == ".mp4") return {kde, DruhNahravky::video, kde.stem().string(), std::nullopt};
  return {kde, DruhNahravky::schuzka, kde.filename().string(), std::nullopt};
}

void RizeniNahravani::predejPonechanou(const Cesta& kde) {
  // Taken before pustCisteni(), which removes the held request that zaznam() may need to read the
  // value from.
  const ZaznamNahravky nahravka = zaznam(kde);
  pustCisteni(kde);
  // This one recording, not a catch-up over the whole recordings root.
  okoli_.odesliNahravku(nahravka);
}

void RizeniNahravani::cisteniOdNahravace(const ZaznamNahravky& nahravka, bool prednost) {
  // Held in two cases: a stop has not been handed off yet, or this very recording is on offer for
  // discarding. The second covers a request that arrives after predej() has lowered the flag.
  if (drzetCisteni_ || (nabizeno_ && *nabizeno_ == nahravka.cesta)) {
    drzeneCisteni_.push_back({nahravka, prednost});
    return;
  }
  okoli_.zaradCisteni(nahravka, prednost);
}

void RizeniNahravani::pustCisteni(const Cesta& kde) {
  std::vector<Cisteni> zbytek;
  for (const auto& c : drzeneCisteni_) {
    if (c.nahravka.cesta == kde) {
      okoli_.zaradCisteni(c.nahravka, c.prednost);
    } else {
      zbytek.push_back(c);
    }
  }
  drzeneCisteni_.swap(zbytek);
}

void RizeniNahravani::zahodCisteni(const Cesta& kde) {
  std::erase_if(drzeneCisteni_, [&](const Cisteni& c) { return c.nahravka.cesta == kde; });
}

// ---- the discard offer ----------------------------------------------------------------------------------

void RizeniNahravani::zrusZahozeni(bool ponechatStare) {
  casovace_.zrus(zahoditPozdeji_);
  casovace_.zrus(odpocetZahozeni_);
  zahoditPozdeji_ = odpocetZahozeni_ = 0;
  if (ponechatStare && nabizeno_) {
    // A newer offer replaces this one: the earlier recording stays, and is cleaned and uploaded like any
    // other kept recording.
    const Cesta stara = *nabizeno_;
    // Cleared before the hand-off, so a cleaning request that comes in for this path goes to the
    // queue instead of being held for an offer that has ended.
    nabizeno_.reset();
    predejPonechanou(stara);
  }
  nabizeno_.reset();
}

void RizeniNahravani::ponech(const Cesta& kde, bool ukazat) {
  nabizeno_.reset();
  if (ukazat && !okoli_.jenNahravani()) okoli_.ukazVKnihovne(kde);
  predejPonechanou(kde);
}

void RizeniNahravani::nabidniZahozeni(const Cesta& kde, const std::string& duvod) {
  zrusZahozeni(true);
  if (!okoli_.oznameni("ulozeno")) {
    // Without the notice nobody could answer the offer: the recording is kept, never thrown away unasked.
    ponech(kde, true);
    return;
  }
  nabizeno_ = kde;
  auto zbyva = std::make_shared<int>(kZahozeniZa_s);
  panel_.druha = nullptr;
  panel_.ukaz(textZahozeni(duvod, *zbyva), "Ponechat");
  // The panel shows 3 at once, 2 after one second and 1 after two. The third tick only cancels
  // this timer; the discard itself belongs to the one-shot timer below.
  odpocetZahozeni_ = casovace_.opakovane(1s, [this, zbyva, duvod] {
    --*zbyva;
    if (*zbyva <= 0) {
      casovace_.zrus(odpocetZahozeni_);
      odpocetZahozeni_ = 0;
      return;
    }
    panel_.ukaz(textZahozeni(duvod, *zbyva), "Ponechat");
  });
  // The handler stays in the panel after the offer ends, so it first checks that this recording is
  // still the one on offer. A click after the discard does nothing.
  panel_.ponechat = [this, kde] {
    if (!nabizeno_ || *nabizeno_ != kde) return;
    casovace_.zrus(zahoditPozdeji_);
    casovace_.zrus(odpocetZahozeni_);
    zahoditPozdeji_ = odpocetZahozeni_ = 0;
    panel_.skryj();
    ponech(kde, true);
  };
  zahoditPozdeji_ = casovace_.jednou(std::chrono::seconds(kZahozeniZa_s), [this, kde] {
    zahoditPozdeji_ = 0;
    casovace_.zrus(odpocetZahozeni_);
    odpocetZahozeni_ = 0;
    nabizeno_.reset();
    // The held request is dropped before the move, so the cleaning queue is not handed a recording
    // that lies in the Trash.
    zahodCisteni(kde);
    okoli_.doKose(kde);
    std::error_code chyba;
    // The marker lies beside the recording, not inside it, so the move leaves it behind. The error
    // code form keeps a missing marker from throwing.
    fs::remove(sPriponou(kde, "odeslat"), chyba);
    panel_.ukaz("Nahrávka zahozena (je v Koši)");
    casovace_.jednou(1500ms, [this] { panel_.skryj(); });
  });
}

// ---- pause and the stop countdown -----------------------------------------------------------------------

void RizeniNahravani::zrusOdpocet() {
  casovace_.zrus(zastavitPozdeji_);
  casovace_.zrus(odpocetZastaveni_);
  zastavitPozdeji_ = odpocetZastaveni_ = 0;
}

// Clears only the panel. The recorder's own pause is ended by the callers, through pokracuj() or a
// stop.
void RizeniNahravani::ukonciPauzu() {
  panel_.druha = nullptr;
  panel_.skryj();
}

void RizeniNahravani::pozastavNahravani() {
  if (!nahravac_.rezim()) return;
  // A countdown left running would stop the recording the user has just chosen to pause.
  zrusOdpocet();
  nahravac_.pozastav();
  okoli_.poPauze();
  okoli_.nastavPrehrat(true);
  // A dictation in progress keeps the indicator; the pause look is applied only without one.
  if (!okoli_.diktat()) okoli_.indikatorPauza(true);
  ukonciPauzu();
}

void RizeniNahravani::pokracujVNahravani() {
  if (!nahravac_.maPauzuOd()) return;
  ukonciPauzu();
  nahravac_.pokracuj();
  okoli_.nastavPrehrat(false);
  if (!okoli_.diktat()) okoli_.indikatorPauza(false);
}

void RizeniNahravani::nabidniZastaveni(int za_s, const std::optional<std::string>& zprava, bool pozastavit,
                                       bool potichu) {
  const auto bezi = nahravac_.rezim();
  if (!bezi) return;
  // A paused recording is stopped without a countdown.
  if (nahravac_.pozastaveno()) {
    ukonciPauzu();
    prepni(*bezi, 0);
    return;
  }
  // A second request while a countdown is pending means stop now, whatever time is left.
  if (zastavitPozdeji_ != 0) {
    zrusOdpocet();
    panel_.skryj();
    prepni(*bezi, 0);
    return;
  }
  // A negative delay becomes 0, so the stop timer is due at once.
  const auto za = std::chrono::seconds(std::max(0, za_s));
  if (potichu) {
    // The quiet form has no panel and no ticking timer. Its id still marks a pending stop, so a
    // pause or any switch cancels it.
    zastavitPozdeji_ = casovace_.jednou(za, [this] {
      zastavitPozdeji_ = 0;
      if (auto r = nahravac_.rezim()) prepni(*r, 0);
    });
    return;
  }
  const std::string uvod =
      zprava.value_or(std::string("Zastavuji ") + (*bezi == Rezim::video ? "video" : "schůzku") + " za");
  const std::string druhy = pozastavit ? "Pozastavit" : "";
  auto zbyva = std::make_shared<int>(za_s);
  panel_.ukaz(textOdpoctu(uvod, *zbyva), "Pokračovat", druhy);
  odpocetZastaveni_ = casovace_.opakovane(1s, [this, zbyva, uvod, druhy] {
    --*zbyva;
    if (*zbyva <= 0) {
      casovace_.zrus(odpocetZastaveni_);
      odpocetZastaveni_ = 0;
      return;
    }
    panel_.ukaz(textOdpoctu(uvod, *zbyva), "Pokračovat", druhy);
  });
  panel_.ponechat = [this] {
    zrusOdpocet();
    panel_.druha = nullptr;
    panel_.skryj();
  };
  panel_.druha = [this] {
    zrusOdpocet();
    pozastavNahravani();
  };
  // The ids are cleared before prepni(), so zacniPrepnuti() finds no countdown left to cancel. The
  // mode is asked for again here, and nothing happens if the recording has already ended.
  zastavitPozdeji_ = casovace_.jednou(za, [this] {
    casovace_.zrus(odpocetZastaveni_);
    odpocetZastaveni_ = 0;
    zastavitPozdeji_ = 0;
    panel_.druha = nullptr;
    panel_.skryj();
    if (auto r = nahravac_.rezim()) prepni(*r, 0);
  });
}

// ---- the recorder's events ------------------------------------------------------------------------------

void RizeniNahravani::obnoveno() {
  if (nahravac_.pozastaveno()) return;
  if (!okoli_.oznameni("zvuk")) return;
  // With the microphone lost the recording goes on without the user's voice: the notice must not say it
  // simply goes on.
  const std::string text = bezMikrofonu_ ? "Nahrávání se na chvilku přerušilo, pokračuji bez mikrofonu"
                                         : "Nahrávání se na chvilku přerušilo, pokračuji";
  panel_.ukaz(text);
  // Hides the panel only if it still holds this text; a newer message stays.
  casovace_.jednou(3s, [this, text] {
    if (panel_.text() == text) panel_.skryj();
  });
}

// The flag set here chooses the wording in obnoveno(). It is cleared when the microphone returns
// and at every start.
void RizeniNahravani::mikrofonVypadl(const std::optional<std::string>& duvod) {
  if (!nahravac_.rezim()) return;
  if (duvod) {
    bezMikrofonu_ = true;
    okoli_.upozorneni("Mikrofon přestal nahrávat",
                      "Mikrofon se po přerušení nepodařilo znovu připojit: " + *duvod +
                          ".\n\nSchůzka se nahrává dál, ale bez tvého hlasu. Jakmile mikrofon zase půjde, "
                          "nahrávám ho dál.");
    return;
  }
  bezMikrofonu_ = false;
  const std::string text = "Mikrofon zase nahrává";
  panel_.ukaz(text);
  casovace_.jednou(3s, [this, text] {
    if (panel_.text() == text) panel_.skryj();
  });
}

void RizeniNahravani::zapisSelhal() {
  panel_.ukaz("Zápis videa se zadrhl, nahrávám dál do nové části");
  casovace_.jednou(8s, [this] {
    // A pending stop countdown keeps the panel open, since its buttons are needed there.
    if (zastavitPozdeji_ == 0) panel_.skryj();
  });
}

// The recording has already ended by itself, so this resets the bar without calling zastav() or
// predej().
void RizeniNahravani::pryc(const std::string& text) {
  casovace_.zrus(casovac_);
  casovac_ = 0;
  // The recording ended: a countdown for it has nothing left to stop.
  if (zastavitPozdeji_ != 0) {
    zrusOdpocet();
    panel_.druha = nullptr;
    panel_.skryj();
  }
  okoli_.nastavAktivni(Rezim::schuzka, false);
  okoli_.nastavAktivni(Rezim::video, false);
  okoli_.skryjKameru();
  okoli_.aktualizujVelikost();
  okoli_.upozorneni("Nahrávání se přerušilo", text);
}

// ---- screen videos after the stop -----------------------------------------------------------------------

void RizeniNahravani::odkazPoNahrani(const Cesta& video, int delka) {
  static const std::string kPripravuji = "Připravuji odkaz na video…";
  if (okoli_.oznameni("video")) panel_.ukaz(kPripravuji);
  std::weak_ptr<bool> zije = zije_;
  auto potiz = [this, zije](const std::string& text) {
    if (zije.expired() || !*zije.lock()) return;
    // Said whatever the notice switches: the link the user waits for is late.
    panel_.ukaz(text);
    casovace_.jednou(8s, [this, text] {
      if (panel_.text() == text) panel_.skryj();
    });
  };
  okoli_.sdilej(video, "Video", delka, [this, zije](const std::optional<std::string>& chyba) {
    if (zije.expired() || !*zije.lock()) return;
    std::string text;
    bool zapnuto = true;
    if (!chyba) {
      text = "Odkaz na video je ve schránce, vlož ho Ctrl+V";
      zapnuto = okoli_.oznameni("video");
    } else {
      text = "Odkaz se nepovedl: " + *chyba + " Zkus Sdílet odkaz v Knihovně.";
      // A recognised kind of error obeys its own notice switch. An unrecognised one is shown
      // regardless, because zapnuto stays true.
      if (auto druh = okoli_.druhChyby(*chyba)) zapnuto = okoli_.oznameni(*druh);
    }
    if (zapnuto) {
      panel_.ukaz(text);
      casovace_.jednou(8s, [this, text] {
        if (panel_.text() == text) panel_.skryj();
      });
    } else if (panel_.text() == kPripravuji) {
      // With the notice off no result is shown, but the preparing text must still go; any other
      // message is left alone.
      panel_.skryj();
    }
  }, potiz);
}

void RizeniNahravani::posliSamostatneCasti(const std::vector<Cesta>& casti, bool zivy) {
  if (okoli_.oznameni("video")) {
    // The main video counts as part 1: two separate parts give "3 částech", and the uploads below
    // are titled part 2 and part 3.
    okoli_.upozorneni("Video je v " + std::to_string(casti.size() + 1) + " částech",
                      "Části nešly slepit, všechny jsou v Knihovně.");
  }
  if (!zivy || !okoli_.maToken()) return;
  for (std::size_t i = 0; i < casti.size(); ++i) {
    const auto& cast = casti[i];
    // A part without a stored link gets an empty marker file before its upload is handed over. The
    // upload is requested in either case.
    if (!prectiOdkaz(sPriponou(cast, "odkaz"))) {
      std::ofstream(sPriponou(cast, "odeslat"), std::ios::binary | std::ios::trunc);
    }
    okoli_.nahrajCast(cast, "Video (část " + std::to_string(i + 2) + ")");
  }
}

}  // namespace tyrka
