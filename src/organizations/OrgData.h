#pragma once
// The state behind the organisation page of the settings: what "/api/org" reports about the active
// organisation (the organisation, the user's own membership, the members, the user's organisations, the
// connector address), one error line, the add-member field and a busy flag. It loads that state and makes the
// four changes the page offers (add a member by e-mail, change a role, remove a member, share with the admins);
// the service answers every change with the whole new state, which replaces the old one.
//
//   OrgData org;                       // the settings window, for as long as it lives
//   connect(&org, &OrgData::zmeneno, …);
//   org.nacti();                       // when the organisation page is shown
//   org.nastavNovyEmail(" a@b.cz "); org.pridej();   // POST "/api/org/clenove" {"email": "a@b.cz"}
//
// Main thread only. Requests run as background jobs and their outcomes are applied on the main thread.
// Requests are numbered: an outcome never replaces the outcome of a request started after it, and after the
// active organisation changed ("aktivniOrgZmena": state and error cleared, a new load) nothing that was sent
// for the former organisation is applied. `pracuje` stays on while any change runs. Nothing is logged.

#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/OrgApi.h"
#include "base/StavOrg.h"
#include "platform/sys/Sbernice.h"
#include "platform/sys/UlohyNaPozadi.h"

namespace tyrka {

class OrgData final : public QObject {
  Q_OBJECT

 public:
  // One organisation request; blocking, called on a worker thread.
  using Volani = std::function<OrgApi::Vysledek(net::Metoda metoda, const std::vector<std::string>& cesta,
                                                const std::optional<nlohmann::json>& telo, std::stop_token stop)>;

  // Seams; each empty member takes its default.
  struct Zavislosti {
    Volani zavolej;                      // OrgApi::zavolej with `sluzba` (token, client and organisation headers, 20 s)
    sys::Sbernice* sbernice = nullptr;   // the program's bus ("aktivniOrgZmena")
    sys::UlohyNaPozadi::Spoustec naPozadi;  // the application's owner of background work; own threads without
    SluzbaTyrky sluzba;                  // the service the default `zavolej` asks
  };

  static constexpr std::string_view kNecitelna = "Nečitelná odpověď";

  OrgData();
  explicit OrgData(Zavislosti zavislosti, QObject* rodic = nullptr);
  ~OrgData() override;
  OrgData(const OrgData&) = delete;
  OrgData& operator=(const OrgData&) = delete;

  // ---- published; `zmeneno` follows every change ----
  const std::optional<StavOrg>& stav() const { return stav_; }
  const std::optional<std::string>& chyba() const { return chyba_; }
  const std::string& novyEmail() const { return novyEmail_; }
  void nastavNovyEmail(std::string email);
  bool pracuje() const { return zmenBezi_ > 0; }
  // The own role is "vlastnik" or "admin" (false without a state).
  bool spravce() const;
  bool jsemVlastnik() const;

  // ---- operations; each returns at once ----
  // GET "/api/org".
  void nacti();
  // POST "/api/org/clenove" {"email": the field trimmed}; a blank field sends nothing. Success empties the field.
  void pridej();
  // PATCH "/api/org/clenove/<id>" {"role"}; the member's current role sends nothing.
  void nastavRoli(const Clen& clen, const std::string& role);
  // DELETE "/api/org/clenove/<id>" (asks nothing: the page confirms).
  void odeber(const Clen& clen);
  // POST "/api/org/sdilet-s-adminy" {"sdilet"}.
  void nastavSdileni(bool sdilet);

 signals:
  void zmeneno();

 private:
  void zmena(net::Metoda metoda, std::vector<std::string> cesta, std::optional<nlohmann::json> telo,
             std::function<void()> poUspechu = {});
  void poSmeneOrg();
  // Whether an outcome of request `cislo` of epoch `epocha` may still be applied (and marks it applied).
  bool platne(std::uint64_t epocha, std::uint64_t cislo);

  Zavislosti z_;
  std::optional<StavOrg> stav_;
  std::optional<std::string> chyba_;
  std::string novyEmail_;
  int zmenBezi_ = 0;
  std::uint64_t epocha_ = 0;        // moves with every change of the active organisation
  std::uint64_t cislo_ = 0;         // the newest request sent
  std::uint64_t pouzito_ = 0;       // the newest request whose outcome was applied
  sys::Odber odber_;
  sys::UlohyNaPozadi ulohy_;  // last: destroyed first, so no outcome reaches a half-gone model
};

}  // namespace tyrka
