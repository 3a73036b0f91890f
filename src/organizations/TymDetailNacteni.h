#pragma once
// The load behind the detail of one shared recording: asks "/api/org/nahravka/<typ>/<kdo>/<id>" for the
// recording shown and publishes the reply or the error. Each load is keyed by what it shows (typ/kdo/id) and
// numbered: a reply for a recording no longer shown is dropped, so choosing another recording while one loads
// never shows the first one's reply. Main thread only; destroying it stops the request in flight.

#include <QObject>

#include <optional>
#include <string>

#include "organizations/TymNahravka.h"
#include "organizations/VolaniOrg.h"
#include "platform/sys/UlohyNaPozadi.h"

namespace tyrka {

class TymDetailNacteni final : public QObject {
  Q_OBJECT

 public:
  // Without `zavolej`, the requests go to `sluzba`.
  explicit TymDetailNacteni(VolaniOrg zavolej = {}, sys::UlohyNaPozadi::Spoustec naPozadi = {},
                            SluzbaTyrky sluzba = {});
  ~TymDetailNacteni() override;

  // Loads the detail of `n`: the preview data when given (the self-tests' pictures), else from the service.
  // Typ, kdo or id that is empty, "." or ".." can name no recording: "Nečitelná odpověď" without a request.
  void nacti(const TymNahravka& n, const std::optional<TymDetailData>& nahled = std::nullopt);

  const std::optional<TymDetailData>& detail() const { return detail_; }
  const std::optional<std::string>& chyba() const { return chyba_; }
  // The key of the recording the state belongs to.
  const std::string& klic() const { return klic_; }

 signals:
  void zmeneno();

 private:
  VolaniOrg zavolej_;
  std::optional<TymDetailData> detail_;
  std::optional<std::string> chyba_;
  std::string klic_;
  std::uint64_t cislo_ = 0;
  sys::UlohyNaPozadi ulohy_;
};

// Who one recording is shared with, and changes of it ("/api/org/sdileni"). Keyed by typ/kdo/id and the
// active organisation: a new key drops the state (the control hides) and reads it again; an answer for an old
// key is dropped. One change at a time: `pracuje` while it is sent; the state changes only with the reply.
// Main thread only.
class SdileniNahravky final : public QObject {
  Q_OBJECT

 public:
  struct Zavislosti {
    VolaniOrg zavolej{};
    std::function<bool()> prihlaseno{};                        // `sluzba` has a login token
    std::function<std::optional<std::string>()> aktivniOrg{};  // AktivniOrg::id
    sys::UlohyNaPozadi::Spoustec naPozadi{};
    SluzbaTyrky sluzba{};                                      // what the defaults of `zavolej`, `prihlaseno` ask
  };

  SdileniNahravky();
  explicit SdileniNahravky(Zavislosti z);
  ~SdileniNahravky() override;

  // The recording: its type and id on the service, the owner as the team list gives it (none for a local
  // recording), and the organisation the requests act for: a local recording's own (its side file; empty
  // text: no organisation header), nothing for the active one. Reads again when the key changed.
  void nastav(std::string typ, std::string id, std::optional<std::string> kdo, std::optional<std::string> org);
  // The active organisation may have changed: reads again when the key did.
  void overKlic();

  const std::optional<SdileniStav>& stav() const { return stav_; }
  const std::optional<std::string>& chyba() const { return chyba_; }
  bool pracuje() const { return pracuje_; }

  // Sends the list with the member's box toggled against the state shown. Nothing while a change is sent.
  void prepni(const std::string& clen);

 signals:
  void zmeneno();

 private:
  std::string klicTed() const;
  void nacti();

  Zavislosti z_;
  std::string typ_, id_;
  std::optional<std::string> kdo_, org_;
  std::string klic_;
  std::uint64_t cislo_ = 0;
  std::optional<SdileniStav> stav_;
  std::optional<std::string> chyba_;
  bool pracuje_ = false;
  sys::UlohyNaPozadi ulohy_;
};

}  // namespace tyrka
