/*
 * Moves the wizard between its steps and keeps the permission flags current. Each reading goes
 * through zjistiAPak to prijmi, which stores the flags, picks the starting step if one is still
 * wanted, emits, and hands the former flags to the caller's follow-up. spust sets the step, takes
 * a first reading, starts the poll and subscribes to the bus; poll compares former and new flags
 * to notice a fresh grant. zastav ends the poll but keeps the step and the subscriptions for a
 * later spust.
 */
#include "account/PruvodceData.h"

#include <QTimer>

#include "base/AktivniOrg.h"
#include "base/Nastaveni.h"
#include "platform/sys/Proces.h"
#include "platform/sys/UlozisteNastaveni.h"

namespace tyrka {

std::optional<PruvodceKrok> pruvodceKrokZ(std::int64_t cislo) {
  // Compared while still 64 bits wide, so a huge stored number cannot wrap into a valid step.
  if (cislo < 0 || cislo >= kPocetKrokuPruvodce) return std::nullopt;
  return static_cast<PruvodceKrok>(cislo);
}

namespace {

void pozdejiQt(std::chrono::milliseconds za, std::function<void()> prace) {
  QTimer::singleShot(za, std::move(prace));
}

std::function<void()> opakujQt(std::chrono::milliseconds kazdych, std::function<void()> prace) {
  auto casovac = std::make_shared<QTimer>();
  casovac->setInterval(kazdych);
  QObject::connect(casovac.get(), &QTimer::timeout, std::move(prace));
  casovac->start();
  // The returned function is the timer's only owner from here on: the caller has to keep it as
  // long as the work should repeat, and dropping it ends the timer too.
  return [casovac] { casovac->stop(); };
}

}  // namespace

PruvodceData::PruvodceData() : PruvodceData(Zavislosti{}) {}

PruvodceData::PruvodceData(Zavislosti zavislosti, QObject* rodic) : QObject(rodic), z_(std::move(zavislosti)) {
  if (!z_.pozdeji) z_.pozdeji = pozdejiQt;
  if (!z_.opakuj) z_.opakuj = opakujQt;
}

PruvodceData::~PruvodceData() {
  *zije_ = false;
  zastavPoll();
}

namespace {

bool splnenoV(const StavOpravneni& s, PruvodceKrok k) {
  switch (k) {
    case PruvodceKrok::mikrofon:
      return s.mikrofon;
    case PruvodceKrok::zpristupneni:
      return s.zpristupneni;
    case PruvodceKrok::obrazovka:
      return s.obrazovka;
    default:
      return false;
  }
}

}  // namespace

bool PruvodceData::splneno(PruvodceKrok k) const { return splnenoV(stav_, k); }

// Takes the flags from the preview, from the present state when there are no probes, or from the
// probes. The first two run `potom` before this returns, so callers must have their state ready
// beforehand.
void PruvodceData::zjistiAPak(std::function<void(StavOpravneni pred)> potom) {
  if (z_.nahled) {
    const auto& n = *z_.nahled;
    const auto je = [&n](PruvodceKrok k) {
      const auto it = n.find(k);
      return it != n.end() && it->second;
    };
    prijmi({je(PruvodceKrok::mikrofon), je(PruvodceKrok::zpristupneni), je(PruvodceKrok::obrazovka)}, potom);
    return;
  }
  if (!z_.opravneni) {
    // The unchanged flags still go through prijmi, so that the starting step is chosen, the signal
    // sent and the follow-up run.
    prijmi(stav_, potom);
    return;
  }
  std::weak_ptr<bool> zije = zije_;
  z_.opravneni->zjisti([this, zije, potom = std::move(potom)](StavOpravneni s) {
    if (zije.lock()) prijmi(s, potom);
  });
}

void PruvodceData::prijmi(StavOpravneni s, const std::function<void(StavOpravneni pred)>& potom) {
  // Kept for the follow-up, which could not otherwise tell a new grant from an old one.
  const StavOpravneni pred = stav_;
  stav_ = s;
  if (hledatPrvni_) {
    // Cleared at once, so that later readings from the poll do not pull the user off the step
    // being shown.
    hledatPrvni_ = false;
    PruvodceKrok prvni = PruvodceKrok::klavesa;
    // With the microphone granted and accessibility not, the loop stops at zpristupneni; with all
    // three granted the key step stands.
    for (auto k : {PruvodceKrok::mikrofon, PruvodceKrok::zpristupneni, PruvodceKrok::obrazovka}) {
      if (!splneno(k)) {
        prvni = k;
        break;
      }
    }
    krok_ = prvni;
    // krok_ was written directly, not through nastavKrok, so the capture flag has to be brought in
    // line here.
    hlidejDiktat();
  }
  emit zmeneno();
  if (potom) potom(pred);
}

void PruvodceData::zjisti() { zjistiAPak({}); }

void PruvodceData::spustOd(std::optional<std::int64_t> od) {
  spust(od ? pruvodceKrokZ(*od) : std::nullopt);
}

void PruvodceData::spust(std::optional<PruvodceKrok> od) {
  sys::UlozisteNastaveni::sdilene().nastav(std::string(klic::pruvodceUkazan), true);
  diktat_.reset();
  hlaska_.reset();
  if (od) {
    hledatPrvni_ = false;
    krok_ = *od;
  } else {
    // Chosen when the probes answer (at once with a fake or a preview); the first step until then.
    hledatPrvni_ = true;
    krok_ = PruvodceKrok::mikrofon;
  }
  // Must follow the choice above: a preview answers inside this call, and prijmi then reads
  // hledatPrvni_.
  zjisti();
  if (z_.nactiOrganizace) z_.nactiOrganizace();
  // A restart ends the former poll first, so two never run side by side.
  zastavPoll();
  if (!z_.nahled) {
    std::weak_ptr<bool> zije = zije_;
    zrusPoll_ = z_.opakuj(kPoll, [this, zije] {
      if (zije.lock()) poll();
    });
  }
  sys::Sbernice& sbernice = z_.sbernice ? *z_.sbernice : sys::Sbernice::sdilena();
  // A subscription from an earlier start is still active here, since zastav does not end it, and
  // is used again.
  if (!pozorovatel_.aktivni()) {
    pozorovatel_ = sbernice.prihlas(std::string(diktatHotov), [this](const nlohmann::json& data) {
      diktat_ = data.is_string() ? std::optional(data.get<std::string>()) : std::nullopt;
      emit zmeneno();
    });
  }
  if (!volbaOrganizace_.aktivni()) {
    // The chooser keeps the former organisation's connector address until it loads the chosen one.
    volbaOrganizace_ = sbernice.prihlas(std::string(AktivniOrg::zmena), [this](const nlohmann::json&) {
      // The subscription outlives zastav, so bezi_ keeps a choice made outside the wizard from
      // reloading the list.
      if (bezi_ && z_.nactiOrganizace) z_.nactiOrganizace();
    });
  }
  bezi_ = true;
  hlidejDiktat();
  emit zmeneno();
}

void PruvodceData::poll() {
  // Remembered now because the probes may answer after the user has moved to another step.
  const PruvodceKrok krok = krok_;
  zjistiAPak([this, krok](StavOpravneni pred) {
    // Goes on only if this reading turned the step's flag from off to on. A user who steps back to
    // a permission granted earlier is therefore not pushed forward again.
    if (splnenoV(pred, krok) || !splneno(krok) || krok_ != krok) return;
    // Granted while its step shows: move on a moment later, unless the user already left the step.
    std::weak_ptr<bool> zije = zije_;
    z_.pozdeji(kPosun, [this, zije, krok] {
      if (zije.lock() && krok_ == krok) dalsi();
    });
  });
}

void PruvodceData::nastavKrok(PruvodceKrok k) {
  krok_ = k;
  hlaska_.reset();
  hlidejDiktat();
  emit zmeneno();
}

void PruvodceData::zavri() {
  if (z_.zavri) z_.zavri();
}

void PruvodceData::dalsi() {
  if (krok_ == PruvodceKrok::hotovo) {
    zavri();
    return;
  }
  // Relies on the steps having consecutive values: obrazovka (2) leads to klavesa (3). The last
  // step returned above, so the sum stays within 6.
  nastavKrok(static_cast<PruvodceKrok>(static_cast<int>(krok_) + 1));
}

void PruvodceData::zpet() {
  if (krok_ == PruvodceKrok::mikrofon) return;
  nastavKrok(static_cast<PruvodceKrok>(static_cast<int>(krok_) - 1));
}

// Has to run after every change of krok_. Leaving the key step also throws away the text of the
// test dictation.
void PruvodceData::hlidejDiktat() {
  zachytavaDiktat_ = krok_ == PruvodceKrok::klavesa;
  if (!zachytavaDiktat_) diktat_.reset();
}

void PruvodceData::povolMikrofon() {
  if (z_.opravneni) z_.opravneni->pozadejMikrofon();
  // The answer to the request may come later than this reading; the poll then picks up the grant.
  zjisti();
}

void PruvodceData::povolZpristupneni() {
  if (!z_.opravneni) return;
  hlaska_.reset();
  emit zmeneno();
  std::weak_ptr<bool> zije = zije_;
  const PruvodceKrok krok = krok_;
  z_.opravneni->pozadejZpristupneni([this, zije, krok](bool zapnuto) {
    // The message belongs to the step it was asked from, so a late failure is dropped once another
    // step shows.
    if (!zije.lock() || zapnuto || krok_ != krok) return;
    nastavHlasku(std::string(kZpristupneniNejde));
  });
}

std::optional<std::string> PruvodceData::procSeNeotevrelo(const sys::VysledekProcesu& v) {
  // The order matters: success, a stopped run, a time-out and a signal are ruled out before v.kod
  // is read, so the switch sees only codes xdg-open ended with.
  if (v.uspech() || v.zruseno) return std::nullopt;
  if (v.vyprselo) return "prohlížeč neodpověděl do 20 s.";
  if (v.signal != 0) return "pomocník xdg-open spadl (signál " + std::to_string(v.signal) + ").";
  // Could not be started at all: the reason is the system's.
  if (v.kod == -1) return "chybí program xdg-open (balík xdg-utils).";
  // xdg-open's own codes.
  switch (v.kod) {
    case 1: return "xdg-open nerozumí adrese.";
    case 2: return "xdg-open nenašel, co otevřít.";
    case 3: return "není nastavený žádný prohlížeč (xdg-settings set default-web-browser …).";
    case 4: return "prohlížeč se nepodařilo spustit.";
    default: return "xdg-open skončil s kódem " + std::to_string(v.kod) + ".";
  }
}

void PruvodceData::nastavHlasku(std::optional<std::string> text) {
  if (hlaska_ == text) return;
  hlaska_ = std::move(text);
  emit zmeneno();
}

// Sends no request to the desktop. It reads the flags and, two seconds later, offers the restart
// if the screen is still not readable, judging by whatever the poll has stored by then.
void PruvodceData::povolObrazovku() {
  zjisti();
  std::weak_ptr<bool> zije = zije_;
  z_.pozdeji(kNabidkaRestartu, [this, zije] {
    if (!zije.lock()) return;
    obrazovkaRestart_ = !stav_.obrazovka;
    emit zmeneno();
  });
}

void PruvodceData::restartuj() {
  // Written before the restart, because the new instance reads it and a successful restart ends
  // this one.
  nastavPruvodcePokracovat(static_cast<std::int64_t>(krok_));
  // Left in place after a failure, the number would make an ordinary later launch resume the
  // wizard.
  if (!z_.restartuj || !z_.restartuj()) nastavPruvodcePokracovat(std::nullopt);
}

void PruvodceData::zastavPoll() {
  if (zrusPoll_) zrusPoll_();
  // Makes a second call do nothing, and releases the default timer, which the function owns.
  zrusPoll_ = nullptr;
}

void PruvodceData::zastav() {
  bezi_ = false;
  zastavPoll();
  // Set directly: krok_ may still be the key step, and hlidejDiktat would switch the capture on
  // again.
  zachytavaDiktat_ = false;
  emit zmeneno();
}

void PruvodceData::nastavDiktat(std::optional<std::string> text) {
  diktat_ = std::move(text);
  emit zmeneno();
}

void PruvodceData::nastavObrazovkaRestart(bool ano) {
  obrazovkaRestart_ = ano;
  emit zmeneno();
}

}  // namespace tyrka
