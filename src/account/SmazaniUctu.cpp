/*
 * Deletes the user's account with two calls to one endpoint: the first, without a code, asks for
 * one, and the second sends the six digits back. The steps run from zacni through posliKod and
 * smaz to poSmazani, which closes the flow after a pause and calls odhlas. Calls run on a worker
 * and pracuje_ admits one at a time. zavolej turns each outcome into an Odpoved, with 401 when
 * there is no token and 0 when the service did not answer.
 */
#include "account/SmazaniUctu.h"

#include "account/KodEmailu.h"

#include "account/PrihlaseniAPI.h"
#include "base/Sluzba.h"
#include "platform/sys/Log.h"

#include <QString>
#include <QTimer>

#include <cstdlib>
#include <regex>

namespace tyrka {

namespace {

const char* kNeprihlaseno = "Nepřihlášeno";
const char* kNejdeZastihnout = "Server nejde zastihnout";

// The status alone is not enough: "ok" must be the boolean true, so a 200 with "ok": 1 does not
// count. A wrong yes here would sign the user out of an account that still exists.
bool smazano(const SmazaniUctu::Odpoved& o) {
  const auto ok = o.json.find("ok");
  return o.kod == 200 && ok != o.json.end() && ok->is_boolean() && ok->get<bool>();
}

}  // namespace

SmazaniUctu::SmazaniUctu() : SmazaniUctu(Zavislosti{}) {}

SmazaniUctu::SmazaniUctu(Zavislosti zavislosti, QObject* rodic)
    : QObject(rodic), z_(std::move(zavislosti)), ulohy_("smazání účtu", z_.naPozadi) {
  if (!z_.zavolej)
    z_.zavolej = [sluzba = z_.sluzba](const std::map<std::string, std::string>& telo, std::stop_token stop) {
      return zavolej(sluzba, telo, std::move(stop));
    };
  if (!z_.pozdeji)
    z_.pozdeji = [this](std::chrono::milliseconds za, std::function<void()> co) {
      // With the model as its context, Qt drops the shot when the model is destroyed first.
      QTimer::singleShot(za, this, std::move(co));
    };
  // Setting the variable to any value opens the form at the code step with sample texts, and
  // "chyba" adds an error. The sample code has four digits, so smaz does nothing with it.
  if (const char* nahled = std::getenv(kNahled)) {
    krok_ = Krok::kod;
    email_ = "j***@example.com";
    kod_ = "1234";
    if (std::string_view(nahled) == "chyba") chyba_ = "Kód nesedí nebo vypršel.";
  }
}

SmazaniUctu::~SmazaniUctu() { *zije_ = false; }

std::string SmazaniUctu::jenCislice(const std::string& text) { return cisliceKodu(text); }

void SmazaniUctu::nastavKod(const std::string& kod) {
  const auto cisty = jenCislice(kod);
  // The field shows what it holds now even when the stored value did not change.
  kod_ = cisty;
  emit zmeneno();
}

void SmazaniUctu::nastavKrok(Krok krok) {
  krok_ = krok;
  emit zmeneno();
}

void SmazaniUctu::nastavEmail(std::string email) {
  email_ = std::move(email);
  emit zmeneno();
}

void SmazaniUctu::nastavChybu(std::optional<std::string> chyba) {
  chyba_ = std::move(chyba);
  emit zmeneno();
}

void SmazaniUctu::zacni() {
  chyba_.reset();
  kod_.clear();
  krok_ = Krok::potvrzeni;
  emit zmeneno();
}

void SmazaniUctu::zrus() {
  krok_ = Krok::nic;
  chyba_.reset();
  kod_.clear();
  emit zmeneno();
}

void SmazaniUctu::dialogZavren() {
  // Closing the dialog undoes the confirmation only; if the flow has already gone on to the code
  // step, that step stays.
  if (krok_ != Krok::potvrzeni) return;
  krok_ = Krok::nic;
  emit zmeneno();
}

std::string SmazaniUctu::textChyby(const Odpoved& o) {
  const auto chyba = o.json.find("chyba");
  // The service's own wording comes first. Without it the number has to do, as in "Chyba 502".
  if (chyba != o.json.end() && chyba->is_string()) return chyba->get<std::string>();
  return "Chyba " + std::to_string(o.kod);
}

void SmazaniUctu::posliKod() {
  if (pracuje_) return;
  pracuje_ = true;
  chyba_.reset();
  emit zmeneno();
  // The worker gets its own copy of the function and so never reads z_ from another thread.
  auto volani = z_.zavolej;
  // The empty map is what sets this call apart from the deletion, which sends "kod".
  ulohy_.spust<Odpoved>([volani](std::stop_token stop) { return volani({}, stop); },
                        [this](Odpoved o) {
                          pracuje_ = false;
                          if (o.kod == 200) {
                            const auto e = o.json.find("email");
                            email_ = e != o.json.end() && e->is_string() ? e->get<std::string>() : std::string();
                            kod_.clear();
                            krok_ = Krok::kod;
                          } else {
                            chyba_ = textChyby(o);
                            // A failure opens the code step as well, with no address, since no
                            // code is known to have been sent. A failed repeat from that step
                            // keeps the address and the typed digits.
                            if (krok_ != Krok::kod) {
                              krok_ = Krok::kod;
                              email_.clear();
                            }
                          }
                          emit zmeneno();
                        });
}

std::string SmazaniUctu::radekLogu(const nlohmann::json& odpoved) {
  std::string datum = "?";
  const auto d = odpoved.find("data_smazana_do");
  // Only what plainly is a date or a time goes into the log.
  static const std::regex jenDatum("[0-9][0-9:. TZ+-]{0,39}");
  // The whole value must match: a digit first and at most 40 characters. A line break or any
  // letter but T and Z leaves "?", so the service cannot shape the log line.
  if (d != odpoved.end() && d->is_string() && std::regex_match(d->get<std::string>(), jenDatum))
    datum = d->get<std::string>();
  return "účet smazán na serveru (data do " + datum + ")";
}

void SmazaniUctu::smaz() {
  // Counts characters, not bytes; fewer than six sends nothing.
  if (QString::fromStdString(kod_).toUcs4().size() != 6) return;
  if (pracuje_) return;
  pracuje_ = true;
  chyba_.reset();
  emit zmeneno();
  auto volani = z_.zavolej;
  ulohy_.spust<Odpoved>(
      [volani, kod = kod_](std::stop_token stop) {
        Odpoved o = volani({{"kod", kod}}, stop);
        if (smazano(o)) {
          // The account is gone on the service: the local sign-in goes at once, here, so that no window that
          // closes meanwhile can leave the deleted account signed in.
          zapisDoLogu(radekLogu(o.json));
          PrihlaseniAPI::odhlasMistne();
        }
        return o;
      },
      [this](Odpoved o) {
        pracuje_ = false;
        // The same test as on the worker, so the form reports success exactly when the local
        // sign-in was removed.
        if (smazano(o)) {
          krok_ = Krok::hotovo;
          emit zmeneno();
          poSmazani();
          return;
        }
        // The step and the typed code stay, so the user can correct the code and try again.
        chyba_ = textChyby(o);
        emit zmeneno();
      });
}

void SmazaniUctu::poSmazani() {
  std::weak_ptr<bool> zije = zije_;
  z_.pozdeji(kHotovo, [this, zije] {
    // Needed because a supplied pozdeji, unlike the default one, may know nothing of the model's
    // lifetime.
    if (!zije.lock()) return;
    krok_ = Krok::nic;
    emit zmeneno();
    // Runs last, after the flow is back at its start and the change announced. The token was
    // already removed on the worker.
    if (z_.odhlas) z_.odhlas();
  });
}

SmazaniUctu::Odpoved SmazaniUctu::zavolej(const SluzbaTyrky& sluzba, const std::map<std::string, std::string>& telo,
                                          std::stop_token stop,
                                          double casovyLimit_s) {
  const auto token = sluzba.tokenTed();
  // Shaped like a refusal from the service, so textChyby shows it the same way, and no request is
  // sent.
  if (!token) return {401, nlohmann::json{{"chyba", kNeprihlaseno}}};
  net::Pozadavek p = PrihlaseniAPI::pozadavek(sluzba.adresa, kCesta, telo, token);
  p.casovyLimit_s = casovyLimit_s;
  net::Odpoved odpoved;
  try {
    odpoved = net::proved(p, std::move(stop));
  } catch (const std::exception&) {
    // 0 is no HTTP status, so this cannot be mistaken for an answer, least of all for a success.
    return {0, nlohmann::json{{"chyba", kNejdeZastihnout}}};
  }
  Odpoved o;
  o.kod = odpoved.stav;
  auto j = nlohmann::json::parse(odpoved.telo, nullptr, false);
  // A body that is no JSON object leaves o.json at its default while the status is kept, so the
  // caller can still report the number.
  if (j.is_object()) o.json = std::move(j);
  return o;
}

}  // namespace tyrka
