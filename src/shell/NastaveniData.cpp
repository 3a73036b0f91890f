/*
 * Keeps a copy of the stored settings in fields and announces changes through the single signal
 * zmeneno(). nacti() fills the copy, and the bindings write a new value to the store and the field
 * before they signal, so a listener reads the new value. The probe of the summary tool is the one
 * step off the main thread; its result is posted back there before any field is touched.
 */
#include "shell/NastaveniData.h"

#include "platform/sys/HlavniVlakno.h"
#include "platform/sys/UlozisteNastaveni.h"
#include "base/Sluzba.h"

#include <QPointer>

#include "platform/sys/Vlakna.h"

namespace tyrka {

NastaveniData::NastaveniData() : NastaveniData(Zavislosti{}) {}

NastaveniData::NastaveniData(Zavislosti zavislosti, QObject* rodic)
    : QObject(rodic),
      z_(std::move(zavislosti)),
      vlakna_(std::make_unique<sys::Vlakna>("nastavení")),
      klavesa_(diktovaciKlavesa()),
      prepis_(prepisDiktovani()) {}

// Defined here because the header only declares sys::Vlakna, and unique_ptr needs the complete
// type to delete it.
NastaveniData::~NastaveniData() = default;

const char* NastaveniData::textStavuClaude(StavClaude stav) {
  switch (stav) {
    case StavClaude::nalezen: return "Nalezen";
    case StavClaude::nenalezen: return "Nenalezen";
    case StavClaude::neprihlasen: return "Nepřihlášen";
  }
  return "Nenalezen";
}

void NastaveniData::nacti() {
  klavesa_ = diktovaciKlavesa();
  prepis_ = prepisDiktovani();
  cisteni_ = cisteniZvuku();
  samoZastavit_ = samoZastavitPoHovoru();
  uklid_ = automatickyUklid();
  claude_ = shrnutiPresClaude();
  prihlaseno_ = z_.sluzba.prihlaseno();
  // The address is taken only when signed in, so one left from an earlier load is dropped after a
  // sign-out.
  email_ = prihlaseno_ ? ucetEmail() : std::nullopt;
  oznameni_.clear();
  for (Oznameni o : vsechnaOznameni) oznameni_[o] = o.zapnuto();
  // Announces the loaded values before the probe starts; zjistiClaude() then signals again with
  // the searching text.
  emit zmeneno();
  if (claude_) zjistiClaude(false);
}

void NastaveniData::zjistiClaude(bool znovu) {
  if (!claude_) {
    claudeStav_.reset();
    emit zmeneno();
    return;
  }
  claudeStav_ = kHledam;
  emit zmeneno();
  // The job gets its own copy of the function, so the background thread does not read z_.
  auto sonda = z_.sondaClaude;
  if (!sonda) return;
  // The guarded pointer is only carried through the job and is tested on the main thread, where
  // the model lives.
  QPointer<NastaveniData> model(this);
  vlakna_->spust("sonda claude", [sonda = std::move(sonda), znovu, model](std::stop_token) {
    StavClaude stav = StavClaude::nenalezen;
    // A probe that throws leaves the initial value in place and is reported as not found.
    try {
      stav = sonda(znovu);
    } catch (...) {
    }
    sys::naHlavnimVlakne([model, stav] {
      // A model gone meanwhile, or summaries switched off meanwhile: the answer is dropped.
      if (!model || !model->claude_) return;
      model->claudeStav_ = textStavuClaude(stav);
      emit model->zmeneno();
    });
  });
}

Vazba<DiktovaciKlavesa> NastaveniData::bKlavesa() {
  return {[this] { return klavesa_; },
          [this](DiktovaciKlavesa k) {
            nastavDiktovaciKlavesu(k);
            // The field changes before the signal and the callback, so both already find the new
            // key in the model.
            klavesa_ = k;
            emit zmeneno();
            zavolej(z_.poZmeneMotoru);
          }};
}

Vazba<PrepisDiktovani> NastaveniData::bPrepis() {
  return {[this] { return prepis_; },
          [this](PrepisDiktovani p) {
            nastavPrepisDiktovani(p);
            prepis_ = p;
            emit zmeneno();
            zavolej(z_.poZmeneMotoru);
          }};
}

Vazba<bool> NastaveniData::bCisteni() {
  return {[this] { return cisteni_; },
          [this](bool v) {
            nastavCisteniZvuku(v);
            cisteni_ = v;
            emit zmeneno();
            if (z_.poZmeneCisteni) z_.poZmeneCisteni(v);
          }};
}

Vazba<bool> NastaveniData::bSamoZastavit() {
  return {[this] { return samoZastavit_; },
          [this](bool v) {
            nastavSamoZastavitPoHovoru(v);
            samoZastavit_ = v;
            emit zmeneno();
          }};
}

Vazba<bool> NastaveniData::bUklid() {
  return {[this] { return uklid_; },
          [this](bool v) {
            nastavAutomatickyUklid(v);
            uklid_ = v;
            emit zmeneno();
          }};
}

Vazba<bool> NastaveniData::bClaude() {
  return {[this] { return claude_; },
          [this](bool v) {
            // The switch is written to the store here only when no prepinacClaude was given.
            if (z_.prepinacClaude)
              z_.prepinacClaude(v);
            else
              sys::UlozisteNastaveni::sdilene().nastav(std::string(klic::shrnutiPresClaude), v);
            claude_ = v;
            emit zmeneno();
            // Must follow the assignment of claude_, which it reads: switching on starts a fresh
            // probe, switching off clears the state text. Either way zmeneno() is emitted again.
            zjistiClaude(true);
          }};
}

Vazba<bool> NastaveniData::bOznameni(Oznameni druh) {
  return {[this, druh] {
            // find() instead of the index operator, so that reading an unknown kind does not add
            // an entry to the map.
            auto it = oznameni_.find(druh);
            return it != oznameni_.end() ? it->second : druh.zapnuto();
          },
          [this, druh](bool v) {
            druh.nastavZapnuto(v);
            oznameni_[druh] = v;
            emit zmeneno();
          }};
}

void NastaveniData::nastavUklidBezi(bool bezi) {
  uklidBezi_ = bezi;
  emit zmeneno();
}

void NastaveniData::nastavUklidHlasku(std::optional<std::string> hlaska) {
  uklidHlaska_ = std::move(hlaska);
  emit zmeneno();
}

void NastaveniData::nahledClaude(std::string stav) {
  // Lasts only until the next nacti(), which takes the switch from the store again.
  claude_ = true;
  claudeStav_ = std::move(stav);
  emit zmeneno();
}

void NastaveniData::nastavZalozku(int zalozka) {
  zalozka_ = zalozka;
  emit zmeneno();
}

void NastaveniData::nastavClaudeStav(std::optional<std::string> stav) {
  claudeStav_ = std::move(stav);
  emit zmeneno();
}

}  // namespace tyrka
