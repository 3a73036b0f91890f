#pragma once
// The organisation chooser: the one object that knows the user's organisations, which one is active, the
// organisation's connector address and where each of the user's own recordings sits on the service. It
// loads this from the service, makes another organisation active at the user's choice, and moves a
// recording to another organisation. The application core owns the one instance and hands it to the bar's
// menu, the library, the web library, the settings window and the first-run wizard.
//
//   OrgVyber vyber;                       // the application core, for the life of the program
//   vyber.nacti(true);                    // at launch when signed in
//   vyber.nacti(false);                   // each time a menu or view that shows them is built
//   connect(&vyber, &OrgVyber::zmeneno, …);
//   vyber.vyber(vyber.organizace()[1]);   // stores "aktivniOrg", posts "aktivniOrgZmena"
//
// Everything here is main thread only. Requests run as background jobs (sys::UlohyNaPozadi, on the
// application's owner of background work) and their results are applied on the main thread. Loads are numbered: a reply that arrives after a newer
// load started, or after the user chose an organisation, changes nothing. Destroying the chooser stops the
// requests in flight.

#include <QObject>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/OrgApi.h"
#include "base/KliceNahravky.h"
#include "base/StavOrg.h"
#include "platform/sys/UlohyNaPozadi.h"

namespace tyrka {

namespace sys {
class Sbernice;
}

class OrgVyber final : public QObject {
  Q_OBJECT

 public:
  using Hodiny = std::function<std::chrono::steady_clock::time_point()>;
  // One organisation request; blocking, called on a worker thread.
  using Volani = std::function<OrgApi::Vysledek(net::Metoda metoda, const std::vector<std::string>& cesta,
                                                const std::optional<nlohmann::json>& telo, std::stop_token stop)>;

  // Seams for tests; each empty member takes its default.
  struct Zavislosti {
    Volani zavolej;                      // OrgApi::zavolej with `sluzba`
    Hodiny hodiny;                       // the steady clock: a clock set back never silences the throttle
    sys::Sbernice* sbernice = nullptr;   // the program's bus ("aktivniOrgZmena", "orgPresunuto")
    // Where the requests run: the application's owner of background work, so its shutdown stops them; a
    // thread owner of the chooser's own without one.
    sys::UlohyNaPozadi::Spoustec naPozadi;
    // The service the default `zavolej` asks; the views that act beside the chooser (team list, sharing) ask it too.
    SluzbaTyrky sluzba;
  };

  // Posted with no data after a recording was moved.
  static constexpr std::string_view presunuto = "orgPresunuto";
  // Loads that are not forced come at most this often.
  static constexpr std::chrono::seconds kStraz{60};

  OrgVyber();
  explicit OrgVyber(Zavislosti zavislosti);
  ~OrgVyber() override;
  OrgVyber(const OrgVyber&) = delete;
  OrgVyber& operator=(const OrgVyber&) = delete;

  // ---- published state; `zmeneno` follows every change ----
  // The service it was given. Any thread.
  const SluzbaTyrky& sluzba() const { return z_.sluzba; }
  const std::vector<OrgPolozka>& organizace() const { return organizace_; }  // the service's order
  // The organisation that is current: the one the last load reported, or the one chosen since. It stays
  // absent until then, even when "aktivniOrg" names one.
  const std::optional<std::string>& aktivni() const { return aktivni_; }
  bool otevreno() const { return otevreno_; }  // the picker's list is open
  void nastavOtevreno(bool otevreno);
  const std::optional<std::string>& mcp() const { return mcp_; }
  // The organisation the last load gave `mcp` for; after a choice it names the former one until the next
  // load answers.
  const std::optional<std::string>& mcpOrganizace() const { return mcpOrg_; }
  // A choice or a load is not answered yet: what was published may still belong to the former organisation.
  bool nacita() const { return odpovezeno_ != cisloNacteni_; }
  // Organisation id by recording key ("nahravka/<id>", "video/<id>") for the user's own recordings.
  const std::map<std::string, std::string>& moje() const { return moje_; }

  // The self-tests' pictures: the lists as given; loads in flight are outdated.
  void nastavNahled(std::vector<OrgPolozka> organizace, std::optional<std::string> aktivni,
                    std::map<std::string, std::string> moje);

  // The web library's bridge, when the page switched the organisation (it stores "aktivniOrg" and posts
  // the notice itself): takes the page's choice as current. Like a choice, it outdates loads in flight.
  void nastavAktivni(std::optional<std::string> id);
  // The same bridge moves the throttle's last load.
  void nastavPosledni(std::chrono::steady_clock::time_point kdy) { posledni_ = kdy; }

  // Starts a load of the organisations, unless `hned` is false and the last one started at most 60 s ago.
  // A refused stored organisation (403) is dropped ("aktivniOrg" removed) and the load repeated once for the
  // service's default, then "aktivniOrgZmena" is posted whatever that gives. With more than one organisation
  // the user's own recordings follow ("/api/org/moje"). Failures change nothing and show nothing.
  void nacti(bool hned);

  // The item of `organizace` whose id is `aktivni`; nothing when there is none.
  std::optional<OrgPolozka> aktivniPolozka() const;

  // The user's choice: closes the list; another organisation than the current one is stored under
  // "aktivniOrg", becomes current and "aktivniOrgZmena" is posted.
  void vyber(const OrgPolozka& polozka);

  // Moves the recording known under `klic` ("typ/id") to the organisation `org` on the service. `hotovo` gets
  // nothing on success (after `moje` was updated and "orgPresunuto" posted), else the Czech message: "Špatná
  // nahrávka" for a key that is not a type, a slash and an id (without a request), or the request's message.
  void presun(const std::string& klic, const std::string& org,
              std::function<void(const std::optional<std::string>& chyba)> hotovo);

  // The keys of one of the library's recordings (a meeting folder, or a screen video's movie), in the order
  // to look them up in `moje`. Any thread.
  static std::vector<std::string> klice(const std::filesystem::path& nahravka, bool video) {
    return kliceNahravky(video, nahravka);
  }

  // A key split into its type and id: the type is the first non-empty piece before a "/", the id everything
  // after the "/" that ends it ("a/b/c" gives "a" and "b/c"); nothing when either is empty, "." or "..".
  // Any thread.
  static std::optional<std::pair<std::string, std::string>> rozdelKlic(std::string_view klic);

 signals:
  // After any published value changed.
  void zmeneno();

 private:
  void posliNacteni(std::uint64_t cislo, bool poOdmitnuti);
  void poNacteni(std::uint64_t cislo, bool poOdmitnuti, OrgApi::Vysledek vysledek);
  void nactiMoje(std::uint64_t cislo);
  void odpovez(std::uint64_t cislo);
  void posliZmenu();
  std::chrono::steady_clock::time_point ted() const;

  Zavislosti z_;
  std::vector<OrgPolozka> organizace_;
  std::optional<std::string> aktivni_;
  bool otevreno_ = false;
  std::optional<std::string> mcp_;
  std::optional<std::string> mcpOrg_;
  std::map<std::string, std::string> moje_;
  std::optional<std::chrono::steady_clock::time_point> posledni_;  // none: the first load is never throttled
  std::uint64_t cisloNacteni_ = 0;  // the newest load; a choice moves it too
  std::uint64_t odpovezeno_ = 0;    // the newest load whose answer came (or the preview's)
  sys::UlohyNaPozadi ulohy_;  // last: destroyed first, so no result reaches a half-gone chooser
};

}  // namespace tyrka
