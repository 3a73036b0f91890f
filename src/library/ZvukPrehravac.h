#pragma once
// The library's player of one recording: a meeting's audio file, a screen video's movie or the address of a video
// known only by its share link, played through a
// media engine (MotorPrehravace). It publishes position, length, playing state, chosen speed and waveform to the
// views, seeks exactly, toggles playback, loads the waveform through the waveform queue, and for a screen video
// switches to the video's levelled sound once that file exists, at the same position and playing state.
//
//   auto p = std::make_shared<ZvukPrehravac>(std::make_unique<MotorQt>(url), url, okoli);
//   p->nactiVlnu(/*video=*/true);
//   p->pouzijZvuk(ZvukVidea::hotovy(film));
//   p->prepni();                                  // the play button, a click on the video, the space key
//
// Held by shared_ptr: the pane that shows it owns it, the main window holds it strongly as its full-window video
// and weakly as the player its keys drive. Main thread only, unless a member says otherwise.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include <QObject>
#include <QString>
#include <QUrl>

#include "library/MotorPrehravace.h"
#include "base/OvladanyPrehravac.h"
#include "library/Vlna.h"

namespace tyrka {

// The player's neighbours, filled by the application (app/Jadro: its waveform queue and the video's levelled
// sound). An empty member turns its feature off.
struct OkoliPrehravace {
  using Cesta = std::filesystem::path;
  // Queues the waveform of a recording and answers on the main thread (FrontaVln::ziskej). Empty: no waveform.
  std::function<void(Cesta audio, bool video, std::function<void(std::optional<Vlna>)> hotovo)> vlna;
  // The movie with another sound for the engine (ZvukVidea::polozka): blocking, run on the player's own thread,
  // which asks it to stop when the player goes. Empty: a video keeps its own sound.
  std::function<std::optional<Cesta>(const Cesta& video, const Cesta& zvuk, std::stop_token stop)> polozka;
  // Removes a file that `polozka` made once the player no longer plays it (ZvukVidea::odstranPolozku).
  std::function<void(const Cesta&)> odstranPolozku;
  // Runs work on the main thread (a finished swap). Empty: sys::naHlavnimVlakne.
  std::function<void(std::function<void()>)> naHlavnim;

  // The picture self-tests' poses; the program leaves them empty.
  // A start fraction: the player goes to this fraction of its length once the length is known.
  std::optional<double> nahledPozice;
  // Called on the main thread after every finished waveform load, with or without a waveform.
  std::function<void()> poVlne;
  // A video pane opens its player full-window when it first shows (with a main window).
  bool nahledRozbalit = false;
};

class ZvukPrehravac final : public QObject, public OvladanyPrehravac {
  Q_OBJECT

 public:
  using Cesta = std::filesystem::path;

  // The speeds of the speed menu, in order.
  static constexpr float rychlosti[] = {0.75f, 1.0f, 1.25f, 1.5f, 1.75f, 2.0f};
  // Plays `url` (a local file or an http(s) address) through `motor`, an engine already opened on it. Main thread.
  ZvukPrehravac(std::unique_ptr<MotorPrehravace> motor, QUrl url, OkoliPrehravace okoli = {});
  // Pauses, stops and joins a running swap, removes the swapped file.
  ~ZvukPrehravac() override;
  ZvukPrehravac(const ZvukPrehravac&) = delete;
  ZvukPrehravac& operator=(const ZvukPrehravac&) = delete;

  // ---- the published state (zmeneno() after each change) ----
  const QUrl& url() const { return url_; }
  const OkoliPrehravace& okoli() const { return okoli_; }
  double cas() const override { return cas_; }  // position in seconds
  double delka() const { return delka_; }      // length in seconds; 0 until known
  bool hraje() const { return hraje_; }
  float rychlost() const { return rychlost_; }  // the chosen speed
  const std::optional<Vlna>& vlna() const { return vlna_; }
  bool tahne() const { return tahne_; }        // the user drags on the waveform
  MotorPrehravace& motor() { return *motor_; }

  // ---- operations ----
  // Pauses when playing; otherwise starts at `rychlost`, first going back to 0 within 0.5 s of the end. While
  // a video's switch to its levelled sound is being made, a start waits for it (shown as playing), so the sound
  // is there from the first moment: the movie alone plays only its first sound track.
  void prepni() override;
  // Moves to `t` seconds, limited to 0 … `delka` (only to 0 while the length is unknown); NaN goes to 0.
  void skoc(double t) override;
  // The speed menu: takes effect at once while playing, at the next start while paused.
  void nastavRychlost(float rychlost);
  // Asks the waveform queue for this file's waveform and publishes it when it differs from the one shown (an
  // address that is no local file has none).
  void nactiVlnu(bool video);
  // Switches a screen video to its levelled sound `zvuk` (none, or the same file as last time: nothing; a player
  // of an address that is no local file keeps its sound).
  void pouzijZvuk(const std::optional<Cesta>& zvuk);
  // Dragging on the waveform: `zlomek` of the length (limited to 0 … 1). While dragging only the shown time
  // moves; the end of the drag seeks once.
  void tahni(double zlomek);
  void pustTah(double zlomek);

  // The periodic update (the engine's 0.25 s tick).
  void aktualizuj();

  // "0:05", "59:59", "1:02:05"; a value that is not finite, negative or too large for whole seconds: "0:00".
  static std::string formatCasu(double s);
  // "0,75×", "1×", "1,25×".
  static QString popisRychlosti(float rychlost);

 signals:
  // One or more published fields changed.
  void zmeneno();

 private:
  void nastavCas(double cas);
  void nastavDelku(double delka);
  void nastavHraje(bool hraje);
  void hotovaPolozka(const Cesta& zvuk, std::optional<Cesta> polozka);
  void odstran(const Cesta& polozka);

  std::unique_ptr<MotorPrehravace> motor_;
  QUrl url_;
  OkoliPrehravace okoli_;
  double cas_ = 0;
  double delka_ = 0;
  bool hraje_ = false;
  float rychlost_ = 1.0f;
  std::optional<Vlna> vlna_;
  bool tahne_ = false;
  std::optional<Cesta> zvukVidea_;     // the side file last accepted by pouzijZvuk
  std::optional<Cesta> polozka_;       // the swapped file the engine plays now
  bool chystaSeZvuk_ = false;          // the switch to the side file's sound is being made
  bool hratPoVymene_ = false;          // play was asked meanwhile: it starts once the switch is done
  std::vector<std::jthread> vymeny_;   // the swaps being made (joined here)
  // Callbacks that come back later (waveform, swap) check that the player still lives through this.
  std::shared_ptr<int> zivot_ = std::make_shared<int>(0);
};

}  // namespace tyrka
