/*
 * Carries a sign-in from typed text to a stored token. Each setter writes one field and emits; the
 * setter of the mailed code also runs hlidejKod, which cleans the text and starts the check at six
 * digits. Requests leave through posliNaPozadi, and a handler of the answer sets either chyba_ or
 * the next state. Both ways in share pracuje_: while it is on, posliKod and ulozKodCRM do nothing
 * and hlidejKod starts no check. On success the token is stored first, then the account's address,
 * and hotovo runs after both.
 */
#include "account/PrihlaseniData.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <map>
#include <memory>

#include "account/AdresyUctu.h"
#include "account/KodEmailu.h"
#include "account/PrihlaseniAPI.h"
#include "base/Nastaveni.h"
#include "base/Sluzba.h"
#include "platform/sys/Log.h"

namespace tyrka {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Trimmed of spaces and tabs only (the address line and the pasted code's button).
std::string bezMezerNaKrajich(const std::string& s) {
  const auto zacatek = s.find_first_not_of(" \t");
  // A text of blanks alone has no character to start from, and substr throws when given npos as
  // its start.
  if (zacatek == std::string::npos) return {};
  // For "  ab " the first kept index is 2 and the last is 3, so 3 - 2 + 1 = 2 characters are
  // copied.
  return s.substr(zacatek, s.find_last_not_of(" \t") - zacatek + 1);
}

// A missing key and a value of another type both give nothing, so callers can fall back with
// value_or.
std::optional<std::string> textZ(const nlohmann::json& j, const char* klic) {
  const auto it = j.find(klic);
  if (it == j.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// A JSON object, or nothing.
std::optional<nlohmann::json> objekt(const std::string& telo) {
  // With exceptions switched off, a malformed body comes back as a discarded value instead of
  // throwing into the handler.
  auto j = nlohmann::json::parse(telo, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  return j;
}

// An access code the service could have issued: visible ASCII only, so no blank, line end or control
// character reaches the token file or the "Authorization" header.
bool platnyKodCRM(const std::string& kod) {
  if (kod.empty()) return false;
  // Read as unsigned, the bytes of a non-ASCII character count as 0x80 and above and fail the
  // upper bound.
  for (const unsigned char c : kod)
    if (c < 0x21 || c > 0x7E) return false;
  return true;
}

}  // namespace

PrihlaseniData::PrihlaseniData() : PrihlaseniData(Zavislosti{}) {}

// z_ is declared before ulohy_, so the moved-in dependencies are in place when ulohy_ reads
// naPozadi.
PrihlaseniData::PrihlaseniData(Zavislosti zavislosti, QObject* rodic)
    : QObject(rodic), z_(std::move(zavislosti)), ulohy_("prihlaseni", z_.naPozadi) {
  if (!z_.posli) z_.posli = [](const net::Pozadavek& p, std::stop_token st) { return net::proved(p, st); };
  email_ = ucetEmail().value_or("");
}

PrihlaseniData::~PrihlaseniData() = default;

void PrihlaseniData::nastavKrok(Krok k) {
  krok_ = k;
  emit zmeneno();
}

void PrihlaseniData::nastavEmail(std::string email) {
  email_ = std::move(email);
  emit zmeneno();
}

// Emits before the text is looked at, and hlidejKod may call back in here with the cleaned text,
// so one write can emit more than once.
void PrihlaseniData::nastavKod(std::string kod) {
  kod_ = std::move(kod);
  emit zmeneno();
  hlidejKod();
}

void PrihlaseniData::nastavKodCRM(std::string kod) {
  kodCRM_ = std::move(kod);
  emit zmeneno();
}

void PrihlaseniData::nastavMamPozvanku(bool mam) {
  mamPozvanku_ = mam;
  emit zmeneno();
}

void PrihlaseniData::nastavPozvanku(std::string pozvanka) {
  pozvanka_ = std::move(pozvanka);
  emit zmeneno();
}

void PrihlaseniData::nastavChybu(std::optional<std::string> chyba) {
  chyba_ = std::move(chyba);
  emit zmeneno();
}

std::string PrihlaseniData::normalizovanyEmail() const { return q(email_).trimmed().toLower().toStdString(); }

// A check of form only: "a@b" fails for want of a dot, while the order of the two characters is
// not looked at.
bool PrihlaseniData::emailPlatny() const {
  const std::string e = normalizovanyEmail();
  return e.find('@') != std::string::npos && e.find('.') != std::string::npos;
}

bool PrihlaseniData::kodCRMVyplnen() const { return !bezMezerNaKrajich(kodCRM_).empty(); }

// The job owns the request and a copy of the sender, so the worker touches no member of the model.
// A std::exception from the sender is logged and becomes an empty result, which the handlers show
// as a lost connection.
void PrihlaseniData::posliNaPozadi(net::Pozadavek p, std::function<void(std::optional<net::Odpoved>)> potom) {
  ulohy_.spust<std::optional<net::Odpoved>>(
      [posli = z_.posli, p = std::move(p)](std::stop_token st) -> std::optional<net::Odpoved> {
        try {
          return posli(p, st);
        } catch (const std::exception& e) {
          zapisDoLogu(std::string("přihlášení: bez odpovědi serveru: ") + e.what());
          return std::nullopt;
        }
      },
      std::move(potom));
}

void PrihlaseniData::posliKod() {
  if (!emailPlatny() || pracuje_) return;
  pracuje_ = true;
  chyba_.reset();
  emit zmeneno();
  std::map<std::string, std::string> telo{{"email", normalizovanyEmail()}};
  const std::string pozvanka = q(pozvanka_).trimmed().toStdString();
  // An invitation typed earlier stays in its field but is sent only while mamPozvanku_ is on.
  if (mamPozvanku_ && !pozvanka.empty()) telo["pozvanka"] = pozvanka;
  posliNaPozadi(PrihlaseniAPI::pozadavek(z_.sluzba.adresa, "api/prihlaseni/kod", telo),
                [this](std::optional<net::Odpoved> o) { poOdeslani(std::move(o)); });
}

void PrihlaseniData::poOdeslani(std::optional<net::Odpoved> odpoved) {
  pracuje_ = false;
  if (!odpoved) {
    chyba_ = kBezSpojeni;
    emit zmeneno();
    return;
  }
  // Parsed before the status is judged, because a refusal carries its wording in the body too.
  const auto j = objekt(odpoved->telo);
  if (odpoved->stav != 200) {
    // A refusal that says why (too many codes asked, an unknown address) is shown as the service words it.
    chyba_ = j ? textZ(*j, "chyba").value_or(kBezSpojeni) : kBezSpojeni;
    emit zmeneno();
    return;
  }
  // A 200 can still turn the invitation down; the step and the typed invitation then stay, so it
  // can be corrected.
  if (j && textZ(*j, "pozvanka") == std::optional<std::string>("neplatna")) {
    chyba_ = kPozvankaNeplati;
    emit zmeneno();
    return;
  }
  // The invitation has served its purpose, so asking for another code later goes out without it.
  mamPozvanku_ = false;
  pozvanka_.clear();
  emit zmeneno();
  // Emptied before the step changes, so the code step does not open with digits left from an
  // earlier attempt.
  nastavKod("");
  nastavKrok(Krok::kod);
}

void PrihlaseniData::hlidejKod() {
  const std::string cislice = cisliceKodu(kod_);
  // Writing the cleaned text back leads here again through nastavKod. The second pass finds
  // nothing to change and goes on to the count, so this relies on cleaned text cleaning to itself.
  if (cislice != kod_) {
    nastavKod(cislice);
    return;
  }
  const auto pocet = q(cislice).toUcs4().size();
  if (pocet == 6 && !pracuje_) {
    over();
    return;
  }
  // The first digit of a new attempt clears the old error. An empty field leaves it alone, which
  // lets poOvereni empty the code and keep its message.
  if (pocet > 0 && chyba_) {
    chyba_.reset();
    emit zmeneno();
  }
}

void PrihlaseniData::over() {
  if (q(kod_).toUcs4().size() != 6) return;
  pracuje_ = true;
  chyba_.reset();
  emit zmeneno();
  if (z_.bezSite) {
    z_.bezSite();
    return;
  }
  posliNaPozadi(PrihlaseniAPI::pozadavek(z_.sluzba.adresa, "api/prihlaseni/over", {{"email", normalizovanyEmail()}, {"kod", kod_}}),
                [this](std::optional<net::Odpoved> o) { poOvereni(std::move(o)); });
}

void PrihlaseniData::poOvereni(std::optional<net::Odpoved> odpoved) {
  // Unlike in poOdeslani, a body that is no JSON object counts as a lost connection whatever its
  // status. Past this check odpoved is known to hold a value.
  const auto j = odpoved ? objekt(odpoved->telo) : std::nullopt;
  if (!j) {
    chyba_ = kBezSpojeni;
    pracuje_ = false;
    emit zmeneno();
    return;
  }
  const auto token = textZ(*j, "token");
  const auto predpona = AdresyUctu::predponaTokenu();
  // The prefix alone is not accepted, something must follow it. A 200 without such a token falls
  // through to the error below.
  if (odpoved->stav == 200 && token && token->size() > predpona.size() && token->starts_with(predpona)) {
    if (!ulozTokenTyrky(*token)) {
      // The user would seem signed in only until the next launch: say so and keep the form.
      chyba_ = kNeulozeno;
      pracuje_ = false;
      emit zmeneno();
      return;
    }
    nastavUcetEmail(textZ(*j, "email").value_or(normalizovanyEmail()));
    zapisDoLogu("přihlášení: přihlášeno e-mailovým kódem");
    // pracuje_ is still on while hotovo runs, and the lines after it use the model, so hotovo must
    // not destroy the model directly.
    if (z_.hotovo) z_.hotovo();
    pracuje_ = false;
    emit zmeneno();
    return;
  }
  chyba_ = textZ(*j, "chyba").value_or(kSpatnyKod);
  emit zmeneno();
  // The empty text passes through hlidejKod without touching chyba_, so the message set above
  // stays visible.
  nastavKod("");
  pracuje_ = false;
  emit zmeneno();
}

void PrihlaseniData::ulozKodCRM() {
  // QString's trimmed also drops the line ends a paste brings along, which bezMezerNaKrajich would
  // keep.
  const std::string kod = q(kodCRM_).trimmed().toStdString();
  if (kod.empty() || pracuje_) return;
  if (!platnyKodCRM(kod)) {
    chyba_ = kNeplatnyKod;
    emit zmeneno();
    return;
  }
  pracuje_ = true;
  chyba_.reset();
  emit zmeneno();
  net::Pozadavek p = pozadavekTyrky(net::pripojCestu(z_.sluzba.adresa, "api/ja"), PrihlaseniAPI::kCasovyLimit_s);
  // The pasted code itself is the bearer, so the service judges exactly the text that would be
  // stored.
  p.hlavicky.push_back({"Authorization", "Bearer " + kod});
  // The code travels with its request; an edit of the field meanwhile does not change what gets
  // stored.
  posliNaPozadi(std::move(p), [this, kod](std::optional<net::Odpoved> o) { poKontroleKodu(kod, std::move(o)); });
}

void PrihlaseniData::poKontroleKodu(const std::string& kod, std::optional<net::Odpoved> odpoved) {
  pracuje_ = false;
  // 401 and 403 are a verdict on the code. Another status, such as 500, says nothing about it and
  // is shown as a lost connection.
  if (!odpoved || (odpoved->stav != 200 && odpoved->stav != 401 && odpoved->stav != 403)) {
    chyba_ = kBezSpojeni;
    emit zmeneno();
    return;
  }
  if (odpoved->stav != 200) {
    chyba_ = kNeplatnyKod;
    emit zmeneno();
    return;
  }
  if (!ulozTokenTyrky(kod)) {
    chyba_ = kNeulozeno;
    emit zmeneno();
    return;
  }
  // The account's address is not known this way.
  nastavUcetEmail(std::nullopt);
  zapisDoLogu("přihlášení: přihlášeno vloženým kódem");
  emit zmeneno();
  // Comes last, with pracuje_ off and the change announced, so no line here uses the model
  // afterwards.
  if (z_.hotovo) z_.hotovo();
}

}  // namespace tyrka
