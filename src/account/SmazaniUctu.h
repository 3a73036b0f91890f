#pragma once
// Deleting the account on the service, in two safe steps: the user confirms in a dialog, the service e-mails a
// six-digit code, and only that code typed back deletes the account. The object holds the flow (its step, the
// address the code went to, the code being typed, the error text, the busy flag) and makes both calls to
// "api/ucet/smazat". After a confirmed deletion it clears the local sign-in itself (token, "ucetEmail",
// recording-only mode), shows "hotovo" for 1.8 s and then calls `odhlas` for the windows; nothing local is
// touched before the service confirmed.
//
//   SmazaniUctu s;                 // the settings window, for as long as it lives
//   s.zacni();  s.posliKod();  s.nastavKod("123456");  s.smaz();
//
// Main thread only; the requests run as background jobs, their outcomes are applied on the main thread. The
// token and the code never reach the log: the one line after a deletion holds only the service's date.

#include "base/Sluzba.h"
#include <QObject>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/sys/UlohyNaPozadi.h"

namespace tyrka {

class SmazaniUctu final : public QObject {
  Q_OBJECT

 public:
  enum class Krok { nic, potvrzeni, kod, hotovo };

  // A reply: the HTTP status (0: no answer) and the body when it is a JSON object (else an empty object).
  struct Odpoved {
    int kod = 0;
    nlohmann::json json = nlohmann::json::object();
  };
  // One request with a body; blocking, called on a worker thread.
  using Volani = std::function<Odpoved(const std::map<std::string, std::string>& telo, std::stop_token stop)>;
  // Runs `co` on the main thread after `za` (the wait after a deletion).
  using Pozdeji = std::function<void(std::chrono::milliseconds za, std::function<void()> co)>;

  struct Zavislosti {
    Volani zavolej{};                        // zavolej() below with the 30 s limit
    Pozdeji pozdeji{};                       // a Qt single-shot timer
    sys::UlohyNaPozadi::Spoustec naPozadi{};  // the application's owner of background work; own threads without
    std::function<void()> odhlas{};          // runs once the deletion is complete (the windows sign out)
    SluzbaTyrky sluzba{};                    // the service the default `zavolej` asks
  };

  static constexpr double kCasovyLimit_s = 30.0;
  static constexpr std::chrono::milliseconds kHotovo{1800};
  static constexpr std::string_view kCesta = "api/ucet/smazat";
  // The environment variable that starts the object in a preview of its code step ("chyba": with an error).
  static constexpr const char* kNahled = "ZRM_NAHLED_SMAZANI";

  SmazaniUctu();
  explicit SmazaniUctu(Zavislosti zavislosti, QObject* rodic = nullptr);
  ~SmazaniUctu() override;
  SmazaniUctu(const SmazaniUctu&) = delete;
  SmazaniUctu& operator=(const SmazaniUctu&) = delete;

  // ---- published; `zmeneno` follows every change ----
  Krok krok() const { return krok_; }
  const std::string& email() const { return email_; }
  const std::string& kod() const { return kod_; }
  const std::optional<std::string>& chyba() const { return chyba_; }
  bool pracuje() const { return pracuje_; }

  // The code as typed: only numeric characters are kept, at most six of them.
  void nastavKod(const std::string& kod);
  // For pictures: the step, the address and the error set directly.
  void nastavKrok(Krok krok);
  void nastavEmail(std::string email);
  void nastavChybu(std::optional<std::string> chyba);

  // The confirmation dialog opens (nothing is sent).
  void zacni();
  // Cancels: the step goes to `nic`; a request already sent still applies its reply.
  void zrus();
  // The dialog closed without zrus(): from `potvrzeni` back to `nic`.
  void dialogZavren();
  // Asks the service to e-mail a code ({}); ignored while a request runs.
  void posliKod();
  // Sends the six-digit code ({"kod"}); ignored with fewer digits or while a request runs.
  void smaz();

  // The request itself, to `sluzba`: none without a token (401 {"chyba": "Nepřihlášeno"}); no answer gives 0
  // {"chyba": "Server nejde zastihnout"}. Blocking: a worker thread. Any other thread.
  static Odpoved zavolej(const SluzbaTyrky& sluzba, const std::map<std::string, std::string>& telo,
                         std::stop_token stop = {},
                         double casovyLimit_s = kCasovyLimit_s);
  // The code input rule.
  static std::string jenCislice(const std::string& text);
  // The log line after a deletion; a date that is not plainly a date shows as "?".
  static std::string radekLogu(const nlohmann::json& odpoved);

 signals:
  void zmeneno();

 private:
  static std::string textChyby(const Odpoved& o);
  void poSmazani();

  Zavislosti z_;
  Krok krok_ = Krok::nic;
  std::string email_;
  std::string kod_;
  std::optional<std::string> chyba_;
  bool pracuje_ = false;
  std::shared_ptr<bool> zije_ = std::make_shared<bool>(true);
  sys::UlohyNaPozadi ulohy_;  // last: destroyed first
};

}  // namespace tyrka
