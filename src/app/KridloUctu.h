#pragma once
// The account wing: the sign-in form, the onboarding wizard with the desktop's permission probes, the user's
// organisations, the settings model of the settings screens and the sign-out, with the account's watchers
// and the settings writer of the screen. What it needs of the other wings comes through `Zavislosti`. Main
// thread only, except where a member says otherwise.
//
//   KridloUctu ucet({.ulohy = &ulohy, .casovace = &casovace, .pripravMotor = …, …});
//   ucet.nastaveni().nacti();

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Sluzba.h"
#include "platform/sys/HlavniVlakno.h"
#include "platform/sys/Sbernice.h"

namespace tyrka {

class Casovace;
class NastaveniData;
class OpravneniSystemu;
class OrgVyber;
class PrihlaseniData;
class PruvodceData;
class ZastaveniPrace;
namespace sys {
class Fronta;
class Vlakna;
}  // namespace sys

class KridloUctu final {
 public:
  struct Zavislosti {
    sys::Vlakna* ulohy = nullptr;      // the core's owner of background work
    Casovace* casovace = nullptr;
    // The dictation: the engine prepared again after the settings changed it.
    std::function<void()> pripravMotor{};
    // The recording wing: the cleaning catch-up (the switch went on), a cleanup run the user asked for, and
    // whether a recording or dictation runs now (the wizard's restart waits for it).
    std::function<void()> dohonCisteni{};
    std::function<void()> uvolniMisto{};
    std::function<bool()> zaneprazdneno{};
    // The library wing: the recordings folder, the dictionary screen, the wizard in the main window, the main
    // window on the library (the wizard closed), the login form, and the window after a sign-out.
    std::function<void()> otevriNahravky{};
    std::function<void()> otevriSlovnik{};
    std::function<void()> otevriPruvodce{};
    std::function<void()> zavriPruvodce{};
    std::function<void()> nabidniPrihlaseni{};
    std::function<void()> poOdhlaseni{};
    // The core: an alert, a fresh instance (false: it did not start), the ordered quit.
    std::function<void(const std::string&, const std::string&)> upozorneni{};
    std::function<bool()> spustNovouInstanci{};
    std::function<void()> ukonci{};
    // The service the wing's components talk to (composed once by the core).
    SluzbaTyrky sluzba{};
  };

  explicit KridloUctu(Zavislosti z);
  ~KridloUctu();
  KridloUctu(const KridloUctu&) = delete;
  KridloUctu& operator=(const KridloUctu&) = delete;

  OrgVyber& orgVyber() { return *orgVyber_; }
  NastaveniData& nastaveni() { return *nastaveni_; }
  // The onboarding wizard's state with the desktop's permission probes, made on first use.
  PruvodceData& pruvodce();
  PruvodceData* pruvodceJeLiUz() { return pruvodce_.get(); }
  // The running sign-in's form (a fresh one for every sign-in the main window starts); nullptr before the
  // first.
  const std::shared_ptr<PrihlaseniData>& prihlaseni() const { return prihlaseni_; }
  void novePrihlaseni(std::function<void()> hotovo);

  // The sign-out as a job (the local state goes at once, then the service is told), then the settings model
  // reloaded and `poOdhlaseni`.
  void odhlas();
  // The wizard's restart: refused (with an alert) while a recording or a dictation runs; otherwise a new
  // instance starts, waits for this one's lock, and this one shuts down in order.
  bool restartuj();
  // The active organisation chosen in the web library (empty: none).
  void zmenOrg(const std::string& id);
  // The program became the active one: the account status is refreshed.
  void aktivovano();
  // Stores the bar's frame (its saved text) on the settings writer; returns at once. A frame handed over
  // after the shutdown started is not written (the screen saves its frame before the shutdown starts).
  void ulozRamecListy(std::string ramec);
  // The wing's owners of threads for the shutdown: the settings writer, which takes nothing once the shutdown
  // starts, writes what it holds and ends within the shutdown's deadline.
  void pridejVlastniky(ZastaveniPrace& konec);
  // Launch steps 14, 17 and 18.
  void nactiOrganizace();
  void pozorujUcet();
  void overUcet();

 private:
  Zavislosti z_;
  std::unique_ptr<OrgVyber> orgVyber_;
  std::unique_ptr<NastaveniData> nastaveni_;
  std::unique_ptr<OpravneniSystemu> opravneni_;
  std::unique_ptr<PruvodceData> pruvodce_;
  std::shared_ptr<PrihlaseniData> prihlaseni_;
  std::vector<sys::Odber> odbery_;
  // Settings written for the screen (the bar's frame), in order and off the main thread; what is queued at
  // quit is written within the shutdown's deadline (or, without an ordered shutdown, when the wing goes).
  std::unique_ptr<sys::Fronta> zapisNastaveni_;
  sys::Zije zije_ = sys::novaZivost();
};

}  // namespace tyrka
