#pragma once
// The sign-in form's state and its two requests to the service. The user types an e-mail address, the service
// mails a six-digit code (posliKod), and the sixth digit typed starts its check (over); an accepted code's
// token is stored as the login token, the account's address under "ucetEmail", and `hotovo` runs once. The
// other way in is a pasted access code (ulozKodCRM), checked with "api/ja" before it is stored.
//
//   auto data = std::make_shared<PrihlaseniData>(PrihlaseniData::Zavislosti{
//       .naPozadi = spoustec, .hotovo = [] { /* close the form */ }});
//   data->nastavEmail("jana@firma.cz");  data->posliKod();   // … krok() becomes kod
//   data->nastavKod("123456");                               // starts the check
//
// Main thread only. Requests run as background jobs whose results come back on the main thread; a model
// destroyed meanwhile gets none. Every change is followed by `zmeneno`.

#include "base/Sluzba.h"
#include <QObject>

#include <functional>
#include <optional>
#include <stop_token>
#include <string>

#include "platform/net/Http.h"
#include "platform/sys/UlohyNaPozadi.h"

namespace tyrka {

class PrihlaseniData final : public QObject {
  Q_OBJECT

 public:
  enum class Krok { email, kod, kodCRM };

  struct Zavislosti {
    // Where the requests run (the application's owner of background work); the model's own without one.
    sys::UlohyNaPozadi::Spoustec naPozadi{};
    // Sends one request, blocking (a worker thread); net::proved without one.
    std::function<net::Odpoved(const net::Pozadavek&, std::stop_token)> posli{};
    // A self-test's hook: when set, the code check calls it instead of asking the service (and `pracuje`
    // stays on).
    std::function<void()> bezSite{};
    // Runs once after a successful sign-in, after the token was stored.
    std::function<void()> hotovo{};
    // The service the sign-in talks to (only its address: the sign-in brings the token).
    SluzbaTyrky sluzba{};
  };

  // The texts the form shows.
  static constexpr const char* kBezSpojeni = "Nejde se spojit se serverem.";
  static constexpr const char* kPozvankaNeplati = "Pozvánka neplatí.";
  static constexpr const char* kSpatnyKod = "Špatný kód.";
  static constexpr const char* kNeulozeno = "Přihlášení se nepodařilo uložit.";
  static constexpr const char* kNeplatnyKod = "Neplatný kód.";

  // Reads "ucetEmail" into the address.
  PrihlaseniData();
  explicit PrihlaseniData(Zavislosti zavislosti, QObject* rodic = nullptr);
  ~PrihlaseniData() override;
  PrihlaseniData(const PrihlaseniData&) = delete;
  PrihlaseniData& operator=(const PrihlaseniData&) = delete;

  Krok krok() const { return krok_; }
  const std::string& email() const { return email_; }
  const std::string& kod() const { return kod_; }
  const std::string& kodCRM() const { return kodCRM_; }
  bool mamPozvanku() const { return mamPozvanku_; }
  const std::string& pozvanka() const { return pozvanka_; }
  const std::optional<std::string>& chyba() const { return chyba_; }
  bool pracuje() const { return pracuje_; }

  // What the form writes.
  void nastavKrok(Krok k);
  void nastavEmail(std::string email);
  // Every write keeps at most six digits and, at the sixth, starts the check (unless a request runs).
  void nastavKod(std::string kod);
  void nastavKodCRM(std::string kod);
  void nastavMamPozvanku(bool mam);
  void nastavPozvanku(std::string pozvanka);
  void nastavChybu(std::optional<std::string> chyba);

  // The address trimmed and lower-cased.
  std::string normalizovanyEmail() const;
  // The normalised address holds an "@" and a ".".
  bool emailPlatny() const;
  // The pasted code trimmed of spaces and tabs is not empty (the sign-in button's state).
  bool kodCRMVyplnen() const;

  // Asks the service to mail a code (nothing unless the address is valid and no request runs).
  void posliKod();
  // Checks the six-digit code with the service (started by the code's sixth digit).
  void over();
  // Signs in with the pasted access code once "api/ja" accepts it.
  void ulozKodCRM();

 signals:
  void zmeneno();

 private:
  void hlidejKod();
  void poOdeslani(std::optional<net::Odpoved> odpoved);
  void poOvereni(std::optional<net::Odpoved> odpoved);
  void poKontroleKodu(const std::string& kod, std::optional<net::Odpoved> odpoved);
  // Runs the request on a worker; nothing when no answer came.
  void posliNaPozadi(net::Pozadavek p, std::function<void(std::optional<net::Odpoved>)> potom);

  Zavislosti z_;
  Krok krok_ = Krok::email;
  std::string email_;
  std::string kod_;
  std::string kodCRM_;
  bool mamPozvanku_ = false;
  std::string pozvanka_;
  std::optional<std::string> chyba_;
  bool pracuje_ = false;
  sys::UlohyNaPozadi ulohy_;  // last: destroyed first, so no result reaches a half-gone model
};

}  // namespace tyrka
