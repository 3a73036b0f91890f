#pragma once
// The web library host: the service's web application in one embedded browser view inside the main window.
// It owns a persistent browser profile of its own (its folders 0700; a fresh one for each signed-in account, the
// last account's removed once the engine let it go), the "uxotyrka" media scheme, the bridge
// (a web channel in an isolated script world, reached by a small relay in the page's main frame that gives
// the page window.uxoTyrka with app "mac", its build number and zavolej(akce, data) returning a promise),
// the page's connection state (nacita, ok, offline) from which the view chooses between the page and the
// native library, the page's events ("org", "fronta"), the navigations that stay inside, the page's dialogs
// and the sign-out of the page.
//
//   WebKnihovna web(mistni, mostSousede, {.sbernice = …});
//   web.nacti(false);          // the view does it each time it is shown
//
// Main thread only.

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/sys/Sbernice.h"
#include "platform/sys/Zivotnost.h"
#include "web-library/MostKnihovny.h"

class QWebEngineProfile;
class QWebChannel;
class QWebEngineLoadingInfo;

namespace tyrka {

class MistniNahravky;
class StrankaKnihovny;
class SouboryKnihovny;

// What the bridge's transport object offers the isolated script world.
class ProstrednikMostu final : public QObject {
  Q_OBJECT

 public:
  explicit ProstrednikMostu(std::function<void(int, QString, QString)> volani, QObject* rodic = nullptr)
      : QObject(rodic), volani_(std::move(volani)) {}

 public slots:
  // One call from the page: its number, the action and its arguments as JSON text.
  void zavolej(int cislo, const QString& akce, const QString& data) { volani_(cislo, akce, data); }

 signals:
  // The one answer to call `cislo`: a value as JSON text (ok) or an error text.
  void odpoved(int cislo, bool ok, const QString& hodnota);

 private:
  std::function<void(int, QString, QString)> volani_;
};

class WebKnihovna final : public QObject {
  Q_OBJECT

 public:
  enum class Stav { nacita, ok, offline };

  struct Moznosti {
    QUrl adresa;                        // empty: adresaKnihovny()
    std::filesystem::path slozkaProfilu;  // empty: "~/.local/share/zrm-tyrka/web-knihovna"
    sys::Sbernice* sbernice = nullptr;  // nullptr: the program's
    std::chrono::milliseconds limitNacteni{20'000};
    std::chrono::milliseconds krokFronty{5'000};
    // The longest the page waits for its sign-out request to finish before it is cleared.
    std::chrono::milliseconds odhlaseniPo{5'000};
    // After a sign-out, how long the engine gets to close the last account's storage before its folder goes.
    std::chrono::milliseconds uklidPo{2'000};
    // Opens an address leaving the page (https, http, mailto) on the desktop; empty: QDesktopServices.
    std::function<void(const QUrl&)> otevriVen;
  };

  WebKnihovna(MistniNahravky& mistni, MostKnihovny::Sousede most);
  WebKnihovna(MistniNahravky& mistni, MostKnihovny::Sousede most, Moznosti moznosti, QObject* rodic = nullptr);
  ~WebKnihovna() override;

  Stav stav() const { return stav_; }
  static const char* nazevStavu(Stav s);
  QWebEngineView* web() const { return web_; }
  MostKnihovny& most() { return *most_; }
  const QUrl& adresa() const { return adresa_; }
  // The owner of the host's threads for the shutdown: the media scheme's reading thread.
  sys::VlastnikVlaken& vlastnikVlaken();
  // The right edge of the page's side menu (the dictionary overlay starts there).
  double sirkaMenu() const { return sirkaMenu_; }

  // Loads the page when signed in: the first time, again from offline, always with `znovu`.
  void nacti(bool znovu);
  // The browser view just came into sight (main thread). The engine does not draw again by itself a page it
  // finished while the view was hidden (behind the wizard, or while offline): the view stays empty. So its drawing
  // area is made a point narrower until the page has been laid out at that width, then given its width back, which
  // the engine has to draw.
  void probud();
  // Sends the page one event (only while it is usable).
  void udalost(const nlohmann::json& data);
  // The queue watcher's step (every 5 s): "fronta" when the local recordings changed while shown.
  void hlidejFrontu();
  // After the login token changed: load afresh with one, log the page out without.
  void zmenaPrihlaseni();

  // ---- what the main window asks (the application hands these to its state) ----
  // The page is loaded and usable.
  bool ok() const { return stav_ == Stav::ok; }
  // Marks the page as showing settings (true exactly while the dictionary screen is open).
  void oznacNastaveni(bool zobrazeno);
  // Asks the page to show its own settings.
  void ukazNastaveni();
  // Asks the page to open a recording (reacts only once the page is loaded).
  void ukaz(const std::filesystem::path& nahravka);

 signals:
  void zmeneno();

 private:
  friend class StrankaKnihovny;
  void nastavStav(Stav s);
  void poNacteni(const QWebEngineLoadingInfo& info);
  void volani(int cislo, const QString& akce, const QString& data);
  void skript(const QString& kod);
  void odhlasStranku();
  // A profile with its page over the account folder `jmeno` (empty: the profile folder itself); the view shows
  // its page.
  void postavProfil(const std::string& jmeno);
  // The folder of the account folder `jmeno`'s storage.
  std::filesystem::path slozkaUctu(const std::string& jmeno) const;
  void cekejNaOdhlaseni(unsigned odhlaseni, std::chrono::steady_clock::time_point limit);
  void zuzPlochu();
  void overZuzeni();
  void vratPlochu();

  MistniNahravky& mistni_;
  Moznosti m_;
  std::filesystem::path slozkaProfilu_;  // holds one account folder (named in "aktualni") at a time
  std::string ucet_;                     // the account folder in use: "ucet-<n>", or empty (the first one)
  unsigned cisloUctu_ = 0;
  QUrl adresa_;
  SluzbaTyrky sluzba_;  // the bridge's: whether to load (signed in), and the page's default address
  std::unique_ptr<MostKnihovny> most_;
  QWebEngineProfile* profil_ = nullptr;
  StrankaKnihovny* stranka_ = nullptr;
  QPointer<QWebEngineView> web_;
  QWebChannel* kanal_ = nullptr;
  ProstrednikMostu* prostrednik_ = nullptr;
  SouboryKnihovny* soubory_ = nullptr;
  Stav stav_ = Stav::nacita;
  double sirkaMenu_ = 201.0;
  bool nastaveniOtevreno_ = false;
  bool nacteno_ = false;
  unsigned odhlaseni_ = 0;  // which sign-out the page waits for; a newer change of account ends the wait
  QTimer casovac_;
  QTimer limit_;
  QTimer zuzeni_;          // narrows the drawing area once the view's show has been laid out
  QTimer overeni_;         // asks the page whether it was laid out at the narrow width yet
  int zuzenaSirka_ = 0;    // the narrow width (0: not narrowed)
  int zbyvaOvereni_ = 0;
  std::vector<sys::Odber> odbery_;
};

}  // namespace tyrka
